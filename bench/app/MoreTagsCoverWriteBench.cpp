// Setting a 300 KB front cover on 500 selected files from the window (the
// "More Tags" panel's "Picture...", then "Write ID3 Tag"), driving the real
// window offscreen, against trackmill-tag --picture over the same files (one
// process, every file an argument), alternately in one run; each round sets
// a new picture, so every file is written by both. Each file has an ID3v2.3
// tag and an ID3v1 block. Prints the medians and the ratio.
// Usage: app_more_tags_cover_write_bench [path/to/trackmill-tag] [rounds]
#include "app/MoreTags.h"
#include "app/Selection.h"
#include "id3v2/ID3v2Tag.h"
#include "platform/Pump.h"
#include "RecordingLink.h"
#include "FakePeakSource.h"

#include "ScriptedDialogs.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// 40 frames at 128 kbit/s and an ID3v1 block; with `v2`, an ID3v2.3 tag
// with a title and an artist in front (about 17 KB).
std::string Mp3Bytes(int n, bool v2)
{
    std::string audio(40 * 417, '\0');
    for (std::size_t at = 0; at + 4 <= audio.size(); at += 417)
        audio.replace(at, 4, "\xFF\xFB\x90\x64");
    auto field = [](std::string text, std::size_t size) {
        text.resize(size, '\0');
        return text;
    };
    const std::string title = "Title " + std::to_string(n);
    std::string v1 = "TAG" + field(title, 30) + field("Artist", 30) + field("Album", 30) + "2001" +
                     field("", 30) + '\x11';
    std::string head;
    if (v2) {
        auto frame = [](const std::string& id, const std::string& text) {
            const std::size_t size = text.size() + 1;
            std::string bytes = id;
            for (int shift = 24; shift >= 0; shift -= 8)
                bytes += static_cast<char>((size >> shift) & 0xFF);
            return bytes + std::string(2, '\0') + '\0' + text;
        };
        const std::string body = frame("TIT2", title) + frame("TPE1", "Artist") + std::string(256, '\0');
        const std::size_t size = body.size();
        head = std::string("ID3\x03\x00\x00", 6);
        for (int shift = 21; shift >= 0; shift -= 7)
            head += static_cast<char>((size >> shift) & 0x7F);
        head += body;
    }
    return head + audio + v1;
}

int RunTagger(const std::string& program, const std::string& picture, const std::vector<std::string>& files)
{
    std::vector<std::string> args{program, "--picture", picture};
    args.insert(args.end(), files.begin(), files.end());
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) {
        std::perror("posix_spawn");
        std::exit(1);
    }
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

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
    form.show();
    QCoreApplication::processEvents();
    form.MoreTags1->trigger();
    form.ListBox1->Assign(files);

    std::vector<double> own, peer;
    int failures = 0;
    for (int round = 0; round < rounds; ++round) {
        const fs::path windowPicture = root / ("window-" + std::to_string(round) + ".jpg");
        const fs::path taggerPicture = root / ("tagger-" + std::to_string(round) + ".jpg");
        Write(windowPicture, Picture(2 * round));
        Write(taggerPicture, Picture(2 * round + 1));
        // A new selection, read to its end by both panels.
        form.ListBox1->setItemIndex(0);
        form.ListBox1->SelectRows([&] {
            std::vector<int> all(files.size());
            for (std::size_t i = 0; i < all.size(); ++i)
                all[i] = static_cast<int>(i);
            return all;
        }(), 0);
        form.ListBox1Click(form.ListBox1);
        while (form.Selection->Reading() || form.MoreTags->Reading())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);

        // Which writer goes first alternates: the first after the other's
        // renames pays for the file system's freeing of the old files.
        const auto window = [&] {
            dialogs.Replies = {platform::mrYes};
            const auto t0 = Clock::now();
            form.MoreTags->SetCoverFromFile(windowPicture.string());
            form.WriteID->click();
            own.push_back(Seconds(Clock::now() - t0));
            std::vector<id3v2::TPicture> pictures;
            if (!id3v2::ReadPictures(files[1], pictures).empty() || pictures.size() != 1 ||
                pictures[0].Data != Picture(2 * round))
                ++failures;
            while (form.MoreTags->Reading())
                QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        };
        int status = 0;
        const auto taggerRun = [&] {
            const auto t0 = Clock::now();
            status = RunTagger(tagger, taggerPicture.string(), files);
            peer.push_back(Seconds(Clock::now() - t0));
        };
        if (round % 2 == 0) {
            window();
            taggerRun();
        } else {
            taggerRun();
            // The window's files as the tagger left them.
            form.ListBox1Click(form.ListBox1);
            while (form.Selection->Reading() || form.MoreTags->Reading())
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
