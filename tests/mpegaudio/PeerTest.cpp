// Files made at test time by real encoders (lame for Layer III, twolame for
// Layer II) must decode to what the encoder was asked for, with the channel
// mode an independent decoder (mpg123) reports; a tag written by WriteTag
// must read back identically with an independent reader (mutagen).
#include "mpegaudio/MPEGAudio.h"
#include "platform/Charset.h"

#include "Spawn.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <regex>

using namespace mpegaudio;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;
using testsupport::RunProgram;
using testsupport::RunResult;

namespace {

// Half a second of 16-bit stereo PCM, two different tones.
std::string Pcm(int rate)
{
    std::string s;
    // At 44100 Hz this is 22050 sample pairs, or 88200 bytes.
    const int n = rate / 2;
    for (int i = 0; i < n; ++i) {
        const auto l = static_cast<std::int16_t>(9000 * std::sin(i * 2 * M_PI * 440.0 / rate));
        const auto r = static_cast<std::int16_t>(7000 * std::sin(i * 2 * M_PI * 660.0 / rate));
        // Left comes before right, low byte first, which is the raw layout Encode describes to
        // lame with --signed and --little-endian.
        for (auto v : {l, r}) {
            s += static_cast<char>(v & 0xFF);
            s += static_cast<char>((v >> 8) & 0xFF);
        }
    }
    return s;
}

// The mode starts at -1, which matches no channel mode, so a report that was not filled in cannot
// pass for stereo, which is 0.
struct StreamReport {
    std::string version, layer;
    int rate = 0;
    int mode = -1;
};

// What mpg123 reports of the stream: "MPEG 2.5 L III cbr32 8000 j-s".
StreamReport Mpg123(const TempDir& dir, const std::string& file)
{
    // With -t nothing is played, and -n 1 stops after one frame, which is enough for the stream
    // line.
    const RunResult r = RunProgram({"mpg123", "-t", "-n", "1", file}, dir / "mpg123.out");
    StreamReport report;
    std::smatch m;
    // The captures are version, layer, sample rate and mode. The word between layer and rate, such
    // as cbr32, is matched but not captured, since the bit rate is checked against the encoder's
    // setting instead.
    const std::regex line(R"(MPEG (\S+) L (\S+) \S+ (\d+) (\S+))");
    if (r.status != 0 || !std::regex_search(r.output, m, line)) {
        // The failure is recorded without ending the test; the empty report returned here then
        // fails the caller's comparisons too.
        ADD_FAILURE() << "mpg123: " << r.output;
        return report;
    }
    report.version = m[1];
    report.layer = m[2];
    report.rate = std::stoi(m[3]);
    // The numbers are those of Info.Mode, so both sides can be compared directly.
    const std::map<std::string, int> modes = {{"stereo", 0}, {"j-s", 1}, {"dual", 2}, {"mono", 3}};
    // An unknown mode word leaves -1 in place and shows up as a mismatch in the caller.
    if (auto it = modes.find(m[4]); it != modes.end())
        report.mode = it->second;
    return report;
}

struct EncoderCase {
    const char* name;
    bool lame;          // lame (Layer III) or twolame (Layer II)
    int rate;           // Hz
    const char* mode;   // the encoder's letter
    int bitRate;        // kbit/s; 0 for variable bit rate
    // Also the index into VersionNames, so 3 means MPEG-2.5.
    int version;
    int layer;
};

// The tag test encodes the first row, so that row should stay a plain file. Only lame rows may
// have bit rate 0, because the twolame branch of Encode passes the number on as it is.
const EncoderCase kEncoderCases[] = {
    {"lame MPEG-1 44.1 kHz joint 128k", true, 44100, "j", 128, 1, 3},
    {"lame MPEG-1 48 kHz stereo 320k", true, 48000, "s", 320, 1, 3},
    {"lame MPEG-1 32 kHz mono 64k", true, 32000, "m", 64, 1, 3},
    {"lame MPEG-1 44.1 kHz VBR", true, 44100, "j", 0, 1, 3},
    {"lame MPEG-2 22.05 kHz joint 64k", true, 22050, "j", 64, 2, 3},
    {"lame MPEG-2 24 kHz dual 96k", true, 24000, "d", 96, 2, 3},
    {"lame MPEG-2 16 kHz mono 32k", true, 16000, "m", 32, 2, 3},
    {"lame MPEG-2.5 11.025 kHz stereo 32k", true, 11025, "s", 32, 3, 3},
    {"lame MPEG-2.5 12 kHz joint 48k", true, 12000, "j", 48, 3, 3},
    {"lame MPEG-2.5 8 kHz mono 8k", true, 8000, "m", 8, 3, 3},
    {"twolame MPEG-1 44.1 kHz stereo 192k", false, 44100, "s", 192, 1, 2},
    {"twolame MPEG-1 48 kHz joint 256k", false, 48000, "j", 256, 1, 2},
    {"twolame MPEG-1 32 kHz dual 128k", false, 32000, "d", 128, 1, 2},
    {"twolame MPEG-2 22.05 kHz mono 64k", false, 22050, "m", 64, 2, 2},
    {"twolame MPEG-2 16 kHz stereo 96k", false, 16000, "s", 96, 2, 2},
};

// Writes the tone to in.raw and has the chosen encoder turn it into out.mp3. Both names are fixed,
// so a second call with the same folder replaces the first result. A failing encoder is reported
// with EXPECT because ASSERT cannot be used in a function that returns a value.
std::string Encode(const TempDir& dir, const EncoderCase& c)
{
    const std::string raw = dir / "in.raw", out = dir / "out.mp3";
    WriteFile(raw, Pcm(c.rate));
    std::vector<std::string> argv;
    if (c.lame) {
        char khz[16];
        // lame takes the rate in kHz, and %g drops trailing zeros: 11025 becomes 11.025 and 8000
        // becomes 8. twolame gets plain Hz below.
        std::snprintf(khz, sizeof khz, "%g", c.rate / 1000.0);
        argv = {"lame", "--quiet", "-r", "-s", khz, "--bitwidth", "16", "--signed", "--little-endian", "-m", c.mode};
        if (c.bitRate)
            argv.insert(argv.end(), {"-b", std::to_string(c.bitRate), "--cbr"});
        else
            argv.insert(argv.end(), {"-V", "2"});
    } else {
        // The input always has two channels, hence -N 2 even for the mono row; -m sets the output
        // mode.
        argv = {"twolame", "--quiet", "-r", "-s", std::to_string(c.rate), "-N", "2", "-m", c.mode,
                "-b", std::to_string(c.bitRate)};
    }
    argv.insert(argv.end(), {raw, out});
    const RunResult r = RunProgram(argv, dir / "encoder.out");
    EXPECT_EQ(r.status, 0) << r.output;
    return out;
}

} // namespace

TEST(Peers, EncodedFilesDecodeAsAsked)
{
    for (const auto& c : kEncoderCases) {
        SCOPED_TRACE(c.name);
        // A new folder for each row keeps one encoder's output from being taken for another's.
        TempDir dir;
        const std::string file = Encode(dir, c);
        TMPEGAudio a;
        ASSERT_EQ(a.setFileName(file), 0);
        ASSERT_TRUE(a.IsValid());
        // No tag options were given to the encoder, so the audio starts at the first byte.
        EXPECT_EQ(a.FirstFramePos, 0);
        EXPECT_EQ(a.Info.Version, c.version);
        EXPECT_EQ(a.Info.Layer, c.layer);
        EXPECT_EQ(a.Info.SampleRate, c.rate);
        // A variable-rate row has no single requested rate to compare with.
        if (c.bitRate) {
            EXPECT_EQ(a.Info.BitRate, c.bitRate);
        }
        // The first checks compare with what was asked for, these with what another decoder sees,
        // so an encoder that ignored an option can be told from a wrong decode.
        const StreamReport peer = Mpg123(dir, file);
        EXPECT_EQ(peer.version, VersionNames[a.Info.Version]);
        EXPECT_EQ(peer.layer, LayerNames[a.Info.Layer]);
        EXPECT_EQ(peer.rate, a.Info.SampleRate);
        EXPECT_EQ(peer.mode, a.Info.Mode);
    }
}

TEST(Peers, WrittenTagReadsBackWithMutagen)
{
    TempDir dir;
    const std::string file = Encode(dir, kEncoderCases[0]);
    // Taken before any tag is written, as the reference for the audio bytes.
    const std::string original = ReadFile(file);

    struct TagCase { const char* name; std::string title, artist, album, year, comment; int track, genre; };
    // The tag strings are single-byte Latin text, so \xE9 is one character of the field. Track 0
    // means no track number.
    const TagCase cases[] = {
        {"plain", "A title", "An artist", "An album", "1999", "A comment", 0, 17},
        {"track and Latin letters", "Caf\xE9 del Mar", "Bj\xF6rk", "\xC0 la carte", "2026", "No. 5", 5, 79},
        // A 30-character comment keeps 29: byte 126 is the track byte.
        {"full-length fields", std::string(30, 'T'), std::string(30, 'A'), std::string(30, 'L'), "0042",
         std::string(30, 'C'), 0, 0},
    };
    // The rows share one file, so each later row starts from the tag the row before it wrote.
    // Every field is therefore set again, even where the new value is zero.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TMPEGAudio a;
        ASSERT_EQ(a.setFileName(file), 0);
        a.Info.Title = c.title;
        a.SetArtist(c.artist);
        a.SetAlbum(c.album);
        a.SetYear(c.year);
        a.SetComment(c.comment);
        a.SetGenre(static_cast<std::uint8_t>(c.genre));
        a.Info.Track = static_cast<std::uint8_t>(c.track);
        ASSERT_EQ(a.WriteTag(), 0);
        // The tag goes after the audio, so the file must still begin with the untouched encoder
        // output.
        EXPECT_EQ(ReadFile(file).substr(0, original.size()), original);

        // Prints seven lines in a fixed order: title, artist, album, year, track, comment, genre.
        // A missing frame prints an empty line, so the later lines keep their places. Comment keys
        // carry a language and description after COMM, hence the search by prefix.
        const RunResult r = RunProgram({"/usr/bin/python3", "-c",
                                 "import sys\n"
                                 "from mutagen.id3 import ID3\n"
                                 "t = ID3(sys.argv[1])\n"
                                 "def text(k):\n"
                                 "    return str(t[k]) if k in t else ''\n"
                                 "comm = [str(v) for k, v in t.items() if k.startswith('COMM')]\n"
                                 "genres = t['TCON'].genres if 'TCON' in t else []\n"
                                 "for k in ('TIT2', 'TPE1', 'TALB', 'TDRC', 'TRCK'):\n"
                                 "    print(text(k))\n"
                                 "print(comm[0] if comm else '')\n"
                                 "print(genres[0] if genres else '')\n",
                                 file},
                                dir / "mutagen.out");
        ASSERT_EQ(r.status, 0) << r.output;
        // Only the 30-character comment is shortened, to 29; the other rows are below the limit.
        const std::string comment = c.comment.substr(0, 29);
        EXPECT_EQ(a.Info.Comment.str(), comment);
        // Tag bytes are converted to UTF-8 because Python prints text, not the raw single-byte
        // fields. For track 0 the expected line is empty, as the script prints it.
        const std::string want = platform::TagToUtf8(a.Info.Title) + "\n" + platform::TagToUtf8(a.Info.Artist) + "\n"
            + platform::TagToUtf8(a.Info.Album) + "\n" + a.Info.Year.str() + "\n"
            + (c.track ? std::to_string(c.track) : "") + "\n" + platform::TagToUtf8(comment) + "\n" + a.GenreText() + "\n";
        EXPECT_EQ(r.output, want);
    }
}
