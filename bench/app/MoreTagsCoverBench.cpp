// Selecting a file with a 600 KB, 1080-pixel JPEG front cover until the
// "More Tags" panel has painted its thumbnail, against decoding the same
// JPEG scaled with QImageReader alone plus the panel's fill of the same file
// without a picture; offscreen, run by hand (see README.md). Five rounds,
// each measuring the three in turn (best of 5 runs of 20 each); the ranges
// over the rounds are printed. Exits with 3 when the best round's ratio is
// over the goal.
#include "BestOf.h"
#include "app/MoreTags.h"
#include "Form1Parts.h"
#include "app/Unit1.h"
#include "RecordingLink.h"
#include "FakePeakSource.h"

#include "ScriptedDialogs.h"
#include "TempDir.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QLabel>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>

namespace {

constexpr int kRepeats = 20;
constexpr int kRounds = 5;
constexpr double kGoal = 1.3;

// Most significant byte first: 600000 is 0x000927C0 and gives 00 09 27 C0. ID3v2.3 frame sizes use
// this plain form, the tag's own size does not.
std::string BigEndian(std::uint32_t v)
{
    return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}

// Seven bits to a byte with the top bit clear, so the size can't look like an MPEG sync: 1024
// gives 00 00 08 00. Bits from 2^28 up are lost.
std::string Synchsafe(std::uint32_t v)
{
    return {static_cast<char>((v >> 21) & 0x7F), static_cast<char>((v >> 14) & 0x7F),
            static_cast<char>((v >> 7) & 0x7F), static_cast<char>(v & 0x7F)};
}

std::string Frame(const char* id, const std::string& payload)
{
    // The size counts the payload only, not the ten header bytes; the two zero bytes are the
    // frame's flags. `id` must have four characters.
    return id + BigEndian(static_cast<std::uint32_t>(payload.size())) + std::string(2, '\0') + payload;
}

// A 1080 x 1080 JPEG of about 600 KB: smooth colours with some noise.
std::string Cover()
{
    QImage image(1080, 1080, QImage::Format_RGB32);
    // The fixed seed repeats the same noise sequence from run to run.
    std::mt19937 random(5);
    // The mask wraps sums over 255: at x = 1079 red is at most 269 + 39 = 308, which becomes 52.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb((x / 4 + static_cast<int>(random() % 40)) & 255, (y / 4 + static_cast<int>(random() % 40)) & 255,
                                      ((x + y) / 8 + static_cast<int>(random() % 40)) & 255));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "jpeg", 92);
    return bytes.toStdString();
}

// An ID3v2.3 tag with the usual text frames and, when given, the picture;
// 3 minutes of 128 kbit/s audio.
std::string FileBytes(const std::string& picture)
{
    // The leading zero byte of each text frame names its encoding, ISO-8859-1.
    std::string frames = Frame("TIT2", std::string(1, '\0') + "A Title") + Frame("TPE1", std::string(1, '\0') + "An Artist") +
                         Frame("TRCK", std::string(1, '\0') + "3/12");
    // The length 14 is given because the literal holds zero bytes: encoding (1), MIME type with
    // its end (11), picture type 3 for the front cover (1), empty description (1).
    if (!picture.empty())
        frames += Frame("APIC", std::string("\0image/jpeg\0\x03\0", 14) + picture);
    // Padding, added before the size is taken because the tag size includes it.
    frames += std::string(1024, '\0');
    std::string audio(180 * 128000 / 8, '\0');
    // A frame header every 417 bytes, 144 * 128000 / 44100 rounded down. Only whole frames get
    // one: 6906 fit into the 2880000 bytes, and the last 198 stay zero.
    for (std::size_t at = 0; at + 417 <= audio.size(); at += 417) {
        audio[at] = '\xFF';
        audio[at + 1] = '\xFB';
        audio[at + 2] = '\x90';
        audio[at + 3] = '\x64';
    }
    return "ID3\x03" + std::string(2, '\0') + Synchsafe(static_cast<std::uint32_t>(frames.size())) + frames + audio;
}

// The start values lie outside the times expected, so the first Add sets both ends.
struct TRange {
    double Low = 1e30, High = 0;
    void Add(double v) { Low = std::min(Low, v), High = std::max(High, v); }
};

} // namespace

int main(int argc, char* argv[])
{
    // Must come before the QApplication, which picks its platform plugin when constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    testsupport::ScriptedDialogs dialogs;
    SetScreenMetricsHook([] { return TScreenMetrics{800, 600, 96}; });
    TForm1::MoreTagsScreenHook = [](const QWidget&) { return QRect(0, 0, 1920, 1080); };
    TForm1 form(std::make_unique<TRecordingLink>(), std::make_unique<vumeter::FakePeakSource>());
    TForm1Parts parts(form);
    form.show();
    QCoreApplication::processEvents();
    parts.MoreTags1->trigger();

    const std::string cover = Cover();
    testsupport::TempDir dir;
    const std::string withPicture = dir / "picture.mp3", without = dir / "plain.mp3";
    testsupport::WriteFile(withPicture, FileBytes(cover));
    testsupport::WriteFile(without, FileBytes({}));
    parts.ListBox1->Assign({withPicture, without});
    // The reference decode scales to this same width, so both sides produce a thumbnail of equal
    // size.
    const int side = parts.MoreTags->CoverImage->width();

    // Row 0 is the file with the picture, row 1 the plain one, as assigned above. The result is
    // the time of a whole run, not of one selection.
    const auto select = [&](int row) {
        parts.ListBox1->setItemIndex(row);
        return benchsupport::Best(5, [&] {
            for (int i = 0; i < kRepeats; ++i) {
                // The row stays the same, so the handler is called directly to make each pass fill
                // the panel again.
                parts.ListBox1Click(parts.ListBox1);
                while (parts.MoreTags->Reading())
                    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
                // repaint() paints at once, where update() would leave the painting to a later
                // event outside the timed work.
                parts.MoreTags->CoverImage->repaint();
            }
        });
    };
    const auto decode = [&] {
        return benchsupport::Best(5, [&] {
            for (int i = 0; i < kRepeats; ++i) {
                // Wraps the bytes without copying them, so `cover` must outlive the buffer.
                QByteArray bytes = QByteArray::fromRawData(cover.data(), static_cast<qsizetype>(cover.size()));
                QBuffer buffer(&bytes);
                buffer.open(QIODevice::ReadOnly);
                QImageReader reader(&buffer, "jpeg");
                // Set before read(), so that the reader can scale while it decodes instead of
                // producing the full picture first.
                reader.setScaledSize(reader.size().scaled(side, side, Qt::KeepAspectRatio));
                if (reader.read().isNull())
                    std::abort();
            }
        });
    };
    TRange decodeTimes, plainTimes, pictureTimes, ratios;
    for (int round = 0; round < kRounds; ++round) {
        const double d = decode(), plain = select(1), picture = select(0);
        decodeTimes.Add(d);
        plainTimes.Add(plain);
        pictureTimes.Add(picture);
        // With 6 ms to decode, 2 ms for the plain fill and 10 ms for the picture, the ratio is 10
        // / 8 = 1.25, within the goal.
        ratios.Add(picture / (d + plain));
    }
    // Each round ends with select(0), so the label should still hold the cover here; measuring the
    // plain file last would defeat this check.
    if (parts.MoreTags->CoverImage->pixmap().isNull()) {
        std::fprintf(stderr, "the panel painted no thumbnail\n");
        return 1;
    }
    // Turns the seconds of a run into milliseconds per selection: a run of 0.2 s prints as 10 ms.
    const double ms = 1e3 / kRepeats;
    std::printf("the front cover (%zu bytes, 1080 x 1080 JPEG) in the More Tags panel, per selection\n", cover.size());
    std::printf("  QImageReader alone, scaled          %6.2f to %6.2f ms\n", decodeTimes.Low * ms, decodeTimes.High * ms);
    std::printf("  panel fill, file without picture    %6.2f to %6.2f ms\n", plainTimes.Low * ms, plainTimes.High * ms);
    std::printf("  selection until thumbnail painted   %6.2f to %6.2f ms\n", pictureTimes.Low * ms, pictureTimes.High * ms);
    std::printf("  ratio to the two together           %6.2f to %6.2f (goal <= %.1f)\n", ratios.Low, ratios.High, kGoal);
    parts.ListBox1->Clear();
    return ratios.Low <= kGoal ? 0 : 3;
}
