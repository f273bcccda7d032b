// Selecting a file whose ID3v2 tag holds a 600 KB picture against the same
// file without the picture: the tag panel's fill (the analyser's load, the
// ID3v2 tag, the tag kind, the boxes), offscreen; run by hand (see
// README.md). Each figure is the best of 7 runs of 200 selections (each
// loads its file anew).
// Exits with 3 when the picture's file takes more than twice the time.
#include "BestOf.h"
#include "app/Unit1.h"
#include "Form1Parts.h"
#include "RecordingLink.h"
#include "FakePeakSource.h"

#include "ScriptedDialogs.h"
#include "TempDir.h"

#include <QApplication>
#include <QLineEdit>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <random>
#include <string>

using Clock = std::chrono::steady_clock;

namespace {

constexpr int kSelections = 200;
constexpr double kGoal = 2.0;

using benchsupport::Best;

std::string BigEndian(std::uint32_t v)
{
    return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}

std::string Synchsafe(std::uint32_t v)
{
    return {static_cast<char>((v >> 21) & 0x7F), static_cast<char>((v >> 14) & 0x7F),
            static_cast<char>((v >> 7) & 0x7F), static_cast<char>(v & 0x7F)};
}

std::string Frame(const char* id, const std::string& payload)
{
    return id + BigEndian(static_cast<std::uint32_t>(payload.size())) + std::string(2, '\0') + payload;
}

std::string Text(const std::string& latin1) { return std::string(1, '\0') + latin1; }

// An ID3v2.3 tag with the usual text frames and, when asked, a JPEG-like
// picture of `picture` random bytes; 3 minutes of 128 kbit/s audio; an ID3v1
// block.
std::string FileBytes(std::size_t picture)
{
    std::string frames = Frame("TIT2", Text("A Title of Some Length")) + Frame("TPE1", Text("An Artist")) +
                         Frame("TALB", Text("An Album")) + Frame("TYER", Text("2001")) +
                         Frame("TCON", Text("(17)")) + Frame("TRCK", Text("3/12"));
    if (picture) {
        std::string data("\xFF\xD8\xFF\xE0", 4);
        std::mt19937 random(7);
        while (data.size() < picture)
            data += static_cast<char>(random());
        frames += Frame("APIC", std::string("\0image/jpeg\0\x03\0", 14) + data);
    }
    frames += std::string(1024, '\0'); // padding
    std::string file = "ID3\x03" + std::string(2, '\0') + Synchsafe(static_cast<std::uint32_t>(frames.size())) + frames;
    std::string audio(180 * 128000 / 8, '\0');
    for (std::size_t at = 0; at + 417 <= audio.size(); at += 417) {
        audio[at] = '\xFF';
        audio[at + 1] = '\xFB';
        audio[at + 2] = '\x90';
        audio[at + 3] = '\x64';
    }
    std::string v1 = "TAG" + std::string(125, '\0');
    v1.replace(3, 7, "A Title");
    return file + audio + v1;
}

} // namespace

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    testsupport::ScriptedDialogs dialogs;
    SetScreenMetricsHook([] { return TScreenMetrics{800, 600, 96}; });
    TForm1 form(std::make_unique<TRecordingLink>(), std::make_unique<vumeter::FakePeakSource>());
    TForm1Parts parts(form);
    form.show();
    QCoreApplication::processEvents();

    testsupport::TempDir dir;
    const std::string withPicture = dir / "picture.mp3", without = dir / "plain.mp3";
    testsupport::WriteFile(withPicture, FileBytes(600 * 1024));
    testsupport::WriteFile(without, FileBytes(0));
    parts.ListBox1->Assign({withPicture, without});

    // Each run of the handler loads the file anew, as a click does.
    const auto selections = [&](int row) {
        parts.ListBox1->setItemIndex(row);
        return Best(7, [&] {
            for (int i = 0; i < kSelections; ++i)
                parts.ListBox1Click(parts.ListBox1);
        });
    };
    const double pictureTime = selections(0);
    const double plainTime = selections(1);
    if (parts.TitleEdit->text() != QStringLiteral("A Title of Some Length")) {
        std::fprintf(stderr, "the panel did not show the file's ID3v2 title\n");
        return 1;
    }

    const double perSelection = 1e6 / kSelections;
    std::printf("selecting a file: the tag panel's fill, per selection\n");
    std::printf("  ID3v2 tag without picture        %8.1f us\n", plainTime * perSelection);
    std::printf("  ID3v2 tag with a 600 KB picture  %8.1f us   %.2fx without (goal <= %.1f)\n",
                pictureTime * perSelection, pictureTime / plainTime, kGoal);
    parts.ListBox1->Clear();
    return pictureTime / plainTime <= kGoal ? 0 : 3;
}
