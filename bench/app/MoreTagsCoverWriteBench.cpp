// Setting a 300 KB front cover on 500 selected files from the window (the
// "More Tags" panel's "Picture...", then "Write ID3 Tag"), driving the real
// window offscreen, against trackmill-tag --picture over the same files (one
// process, every file an argument), alternately in one run; each round sets
// a new picture, so every file is written by both. Each file has an ID3v2.3
// tag and an ID3v1 block. Prints the medians and the ratio.
// Usage: app_more_tags_cover_write_bench [path/to/trackmill-tag] [rounds]
#include "app/MoreTags.h"
#include "Form1Parts.h"
#include "app/Selection.h"
#include "id3v2/ID3v2Tag.h"
#include "platform/Pump.h"
#include "RecordingLink.h"
#include "FakePeakSource.h"

#include "ScriptedDialogs.h"
#include "BatchBench.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using namespace batchbench;

// A JPEG-like picture of 300 KB, its bytes differing by `seed`.
std::string Picture(int seed)
{
    std::string data("\xFF\xD8\xFF\xE0", 4);
    unsigned x = static_cast<unsigned>(seed) * 2654435761u + 1;
    while (data.size() < 300 * 1024) {
        x = x * 1103515245u + 12345u;
        data += static_cast<char>(x >> 16);
    }
    return data;
}

void Write(const fs::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

} // namespace

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const std::string tagger = argc > 1 ? argv[1] : TRACKMILL_TAG;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 3;
    const fs::path root = fs::temp_directory_path() / ("trackmill-cover-bench-" + std::to_string(getpid()));
    fs::create_directories(root / "music");

    std::vector<std::string> files;
    for (int i = 0; i < 500; ++i) {
        const fs::path path = root / "music" / ("track " + std::to_string(i) + ".mp3");
        Write(path, Mp3Bytes(i, true));
        files.push_back(path.string());
    }

    testsupport::ScriptedDialogs dialogs;
    platform::SetPumpHook([] { QCoreApplication::processEvents(); });
    TForm1::MoreTagsScreenHook = [](const QWidget&) { return QRect(0, 0, 1920, 1080); };
    TForm1 form(std::make_unique<TRecordingLink>(), std::make_unique<vumeter::FakePeakSource>());
    TForm1Parts parts(form);
    form.show();
    QCoreApplication::processEvents();
    parts.MoreTags1->trigger();
    parts.ListBox1->Assign(files);

    std::vector<double> own, peer;
    int failures = 0;
    for (int round = 0; round < rounds; ++round) {
        const fs::path windowPicture = root / ("window-" + std::to_string(round) + ".jpg");
        const fs::path taggerPicture = root / ("tagger-" + std::to_string(round) + ".jpg");
        Write(windowPicture, Picture(2 * round));
        Write(taggerPicture, Picture(2 * round + 1));
        // A new selection, read to its end by both panels.
        parts.ListBox1->setItemIndex(0);
        parts.ListBox1->SelectRows([&] {
            std::vector<int> all(files.size());
            for (std::size_t i = 0; i < all.size(); ++i)
                all[i] = static_cast<int>(i);
            return all;
        }(), 0);
        parts.ListBox1Click(parts.ListBox1);
        while (parts.Selection->Reading() || parts.MoreTags->Reading())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);

        // Which writer goes first alternates: the first after the other's
        // renames pays for the file system's freeing of the old files.
        const auto window = [&] {
            dialogs.Replies = {platform::mrYes};
            const auto t0 = Clock::now();
            parts.MoreTags->SetCoverFromFile(windowPicture.string());
            parts.WriteID->click();
            own.push_back(Seconds(Clock::now() - t0));
            std::vector<id3v2::TPicture> pictures;
            if (!id3v2::ReadPictures(files[1], pictures).empty() || pictures.size() != 1 ||
                pictures[0].Data != Picture(2 * round))
                ++failures;
            while (parts.MoreTags->Reading())
                QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        };
        int status = 0;
        const auto taggerRun = [&] {
            const auto t0 = Clock::now();
            status = RunTagger(tagger, "--picture", taggerPicture.string(), files);
            peer.push_back(Seconds(Clock::now() - t0));
        };
        if (round % 2 == 0) {
            window();
            taggerRun();
        } else {
            taggerRun();
            // The window's files as the tagger left them.
            parts.ListBox1Click(parts.ListBox1);
            while (parts.Selection->Reading() || parts.MoreTags->Reading())
                QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            window();
        }
        failures += status != 0;
    }
    for (const auto& box : dialogs.Boxes)
        if (box.Type == platform::TMsgDlgType::mtWarning)
            ++failures;
    const double mOwn = Median(own), mPeer = Median(peer);
    std::printf("a 300 KB front cover on 500 files: the window median %.3f s (range %.3f to %.3f); "
                "trackmill-tag --picture median %.3f s (range %.3f to %.3f)\n",
                mOwn, *std::min_element(own.begin(), own.end()), *std::max_element(own.begin(), own.end()), mPeer,
                *std::min_element(peer.begin(), peer.end()), *std::max_element(peer.begin(), peer.end()));
    std::printf("ratio %.2f (goal at most 1.2)%s\n", mOwn / mPeer, failures ? "; FAILURES" : "");
    fs::remove_all(root);
    return failures ? 1 : 0;
}
