// "Write ID3 Tag" with 2,000 entries selected and the artist box edited,
// driving the real window offscreen, against trackmill-tag --artist over the
// same files (one process, every file an argument), alternately in one run;
// each round writes a new artist, so every file is written by both. Half the
// files have an ID3v2.3 tag (the whole file written anew and synced), half
// only an ID3v1 block (written in place). Prints the medians and the ratio.
// Usage: app_batch_write_bench [path/to/trackmill-tag] [rounds]
#include "app/Selection.h"
#include "Form1Parts.h"
#include "id3v2/ID3v2Tag.h"
#include "platform/Pump.h"
#include "RecordingLink.h"
#include "FakePeakSource.h"

#include "ScriptedDialogs.h"
#include "BatchBench.h"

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

using namespace batchbench;

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const std::string tagger = argc > 1 ? argv[1] : TRACKMILL_TAG;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 3;
    const fs::path root = fs::temp_directory_path() / ("trackmill-batch-bench-" + std::to_string(getpid()));
    fs::create_directories(root);

    std::vector<std::string> files;
    for (int i = 0; i < 2000; ++i) {
        const fs::path path = root / ("track " + std::to_string(i) + ".mp3");
        const std::string bytes = Mp3Bytes(i, i % 2 == 0);
        std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        files.push_back(path.string());
    }

    testsupport::ScriptedDialogs dialogs;
    platform::SetPumpHook([] { QCoreApplication::processEvents(); });
    TForm1 form(std::make_unique<TRecordingLink>(), std::make_unique<vumeter::FakePeakSource>());
    TForm1Parts parts(form);
    form.show();
    parts.ListBox1->Assign(files);

    std::vector<double> own, peer;
    int failures = 0;
    for (int round = 0; round < rounds; ++round) {
        // A new selection, read to its end, then the artist box edited.
        parts.ListBox1->setItemIndex(0);
        parts.ListBox1->SelectRows([&] {
            std::vector<int> all(files.size());
            for (std::size_t i = 0; i < all.size(); ++i)
                all[i] = static_cast<int>(i);
            return all;
        }(), 0);
        parts.ListBox1Click(parts.ListBox1);
        while (parts.Selection->Reading())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        const QString artist = QStringLiteral("Window artist %1").arg(round);
        parts.ArtistEdit->setText(artist);
        emit parts.ArtistEdit->textEdited(artist);

        dialogs.Replies = {platform::mrYes};
        const auto t0 = Clock::now();
        parts.WriteID->click();
        const auto t1 = Clock::now();
        // Both kinds of files took the window's artist.
        id3v2::TID3v2Tag tag;
        std::ifstream last(files[1], std::ios::binary);
        std::string v1((std::istreambuf_iterator<char>(last)), {});
        if (!id3v2::ReadID3v2(files[0], tag).empty() || tag.Artist != artist.toStdString() ||
            v1.compare(v1.size() - 95, artist.size(), artist.toStdString()) != 0)
            ++failures;
        const int status = RunTagger(tagger, "--artist", "Tagger artist " + std::to_string(round), files);
        const auto t2 = Clock::now();
        own.push_back(Seconds(t1 - t0));
        peer.push_back(Seconds(t2 - t1));
        failures += status != 0;
    }
    for (const auto& box : dialogs.Boxes)
        if (box.Type == platform::TMsgDlgType::mtWarning)
            ++failures;
    const double mOwn = Median(own), mPeer = Median(peer);
    std::printf("batch write of the artist, 2,000 files: median %.3f s; trackmill-tag --artist: median %.3f s\n",
                mOwn, mPeer);
    std::printf("ratio %.2f (goal at most 1.5)%s\n", mOwn / mPeer, failures ? "; FAILURES" : "");
    fs::remove_all(root);
    return failures ? 1 : 0;
}
