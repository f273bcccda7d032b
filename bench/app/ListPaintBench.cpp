// Painting the window's file list with very long entries against short ones,
// offscreen; run by hand (see README.md). The list holds 20 entries and shows
// the same rows with the same visible text in each case: short entries (each the part of a long
// entry that its row shows whole), 20 entries of 1 MB, and one entry of
// 10 MB among 19 short ones. Each figure is the best of 5 runs of 50
// synchronous repaints of the list. Exits with 3 when a long case takes more
// than 1.2 times the short one.
#include "BestOf.h"
#include "app/Unit1.h"
#include "Form1Parts.h"
#include "RecordingLink.h"
#include "FakePeakSource.h"

#include "ScriptedDialogs.h"

#include <QApplication>
#include <QFontMetrics>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

using Clock = std::chrono::steady_clock;

namespace {

constexpr int kRows = 20;
constexpr int kRepaints = 50;
constexpr double kGoal = 1.2;

using benchsupport::Best;

std::string Path(int i)
{
    return "/home/user/Music/Some Artist/Some Album/" + std::to_string(i) + " - Some Title.mp3";
}

// A long entry as a playlist line may hold it: a path followed by text.
std::string LongEntry(int i, std::size_t bytes)
{
    std::string entry = Path(i);
    while (entry.size() < bytes)
        entry += " and more of the same line";
    entry.resize(bytes);
    return entry;
}

} // namespace

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    testsupport::ScriptedDialogs dialogs;
    // The design screen, so the list has its stored size and font.
    SetScreenMetricsHook([] { return TScreenMetrics{800, 600, 96}; });
    TForm1 form(std::make_unique<TRecordingLink>(), std::make_unique<vumeter::FakePeakSource>());
    TForm1Parts parts(form);
    form.show();
    QCoreApplication::processEvents();

    const auto paint = [&](std::vector<std::string> entries) {
        parts.ListBox1->Assign(std::move(entries));
        parts.ListBox1->setItemIndex(0);
        QCoreApplication::processEvents();
        return Best(5, [&] {
            for (int i = 0; i < kRepaints; ++i)
                parts.ListBox1->viewport()->repaint();
        });
    };

    // The part of an entry that a row shows whole, a few pixels to spare.
    const QFontMetrics metrics(parts.ListBox1->font());
    const int rowWidth = parts.ListBox1->viewport()->width() - 10;
    const auto fitting = [&](const std::string& entry) {
        std::size_t length = 0;
        while (length < entry.size() &&
               metrics.horizontalAdvance(QString::fromStdString(entry.substr(0, length + 1))) <= rowWidth)
            ++length;
        return entry.substr(0, length);
    };
    std::vector<std::string> shortEntries, megabyteEntries, tenMegabytes;
    for (int i = 0; i < kRows; ++i) {
        megabyteEntries.push_back(LongEntry(i, 1 << 20));
        shortEntries.push_back(fitting(megabyteEntries.back()));
        tenMegabytes.push_back(i == 0 ? LongEntry(i, 10 << 20) : shortEntries.back());
    }
    const double shortTime = paint(shortEntries);
    const double megabyteTime = paint(megabyteEntries);
    const double tenTime = paint(tenMegabytes);

    const double perRepaint = 1000.0 / kRepaints;
    std::printf("painting the list (%d entries, %d rows shown), per repaint\n", kRows,
                (parts.ListBox1->viewport()->height() + parts.ListBox1->ItemHeight() - 1) / parts.ListBox1->ItemHeight());
    std::printf("  20 short entries          %8.3f ms   (%zu to %zu characters each)\n", shortTime * perRepaint,
                shortEntries.front().size(), shortEntries.back().size());
    std::printf("  20 entries of 1 MB        %8.3f ms   %.2fx short (goal <= %.1f)\n", megabyteTime * perRepaint,
                megabyteTime / shortTime, kGoal);
    std::printf("  one 10 MB entry, 19 short %8.3f ms   %.2fx short (goal <= %.1f)\n", tenTime * perRepaint,
                tenTime / shortTime, kGoal);
    parts.ListBox1->Clear();
    return megabyteTime / shortTime <= kGoal && tenTime / shortTime <= kGoal ? 0 : 3;
}
