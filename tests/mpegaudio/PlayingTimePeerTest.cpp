// Playing time and bit rate of real encoder output (lame: VBR, ABR and CBR,
// MPEG-1, 2 and 2.5; with and without an Info header; with a large picture
// added by mutagen, an APEv2 tag added by mutagen, a Lyrics3 v2 block)
// against an independent decoder (mpg123: the decoded length) and an
// independent reader (TagLib: the bit rate).
#include "mpegaudio/MPEGAudio.h"

#include "Spawn.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <taglib/audioproperties.h>
#include <taglib/mpegfile.h>

#include <cmath>
#include <random>

using namespace mpegaudio;
using testsupport::ReadFile;
using testsupport::RunProgram;
using testsupport::RunResult;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

// Used both to build the input and to check the decoder's length, so the two cannot drift apart.
constexpr int kSeconds = 20;

// Stereo 16-bit PCM at 44.1 kHz that keeps a VBR encoder busy: a sweep
// with bursts of noise and a quiet passage.
std::string Music()
{
    std::string s;
    // A fixed seed repeats the same noise on every run, which keeps the encoded sizes comparable.
    std::mt19937 rng(10);
    std::uniform_int_distribution<int> noise(-6000, 6000);
    const int n = 44100 * kSeconds;
    double phase = 0;
    for (int i = 0; i < n; ++i) {
        const double t = i / 44100.0;
        // The frequency climbs from 200 to 2000 Hz every five seconds; at 2.5 s it is 200 + 1800 *
        // 0.5 = 1100 Hz. Adding up the phase keeps the wave continuous while the frequency
        // changes, where computing it from t alone would not.
        phase += 2 * M_PI * (200 + 1800 * std::fmod(t, 5.0) / 5.0) / 44100.0;
        const bool quiet = t > 8 && t < 11;
        const bool burst = std::fmod(t, 2.0) < 0.3;
        const double v = quiet ? 0.002 * std::sin(phase) : 0.3 * std::sin(phase);
        // The peak is about 0.3 * 32767 + 6000 = 15830, well inside 16 bits, so the cast cannot
        // overflow. The right channel is scaled lower, so the two channels differ.
        const auto l = static_cast<std::int16_t>(v * 32767 + (burst ? noise(rng) : 0));
        const auto r = static_cast<std::int16_t>(v * 20000 + (burst ? noise(rng) : 0));
        for (auto x : {l, r}) {
            s += static_cast<char>(x & 0xFF);
            s += static_cast<char>((x >> 8) & 0xFF);
        }
    }
    return s;
}

// What AddExtra puts into the file after encoding, to see whether bytes that are not audio disturb
// the results.
enum class Extra { None, Picture, Ape, Lyrics3 };

struct Case {
    const char* name;
    std::vector<std::string> lameArgs;
    bool vbr;      // a Xing header with a frame count
    Extra extra;
};

// The --abr row counts as variable because its header has a frame count too. --resample leads to
// MPEG-2 or 2.5 from the same 44.1 kHz input, and -t leaves out the Info header. The Lyrics3 row
// needs --id3v1-only and a title, because its block is inserted in front of an ID3v1 tag.
const Case kCases[] = {
    {"-V0", {"-V", "0"}, true, Extra::None},
    {"-V2", {"-V", "2"}, true, Extra::None},
    {"-V7", {"-V", "7"}, true, Extra::None},
    {"--abr 128", {"--abr", "128"}, true, Extra::None},
    {"MPEG-2 VBR 22.05 kHz", {"-V", "2", "--resample", "22.05"}, true, Extra::None},
    {"MPEG-2.5 VBR 11.025 kHz", {"-V", "4", "--resample", "11.025"}, true, Extra::None},
    {"MPEG-2.5 VBR 8 kHz mono", {"-V", "6", "--resample", "8", "-a"}, true, Extra::None},
    {"CBR 128 with an Info header", {"-b", "128", "--cbr"}, false, Extra::None},
    {"CBR 192 without an Info header", {"-b", "192", "--cbr", "-t"}, false, Extra::None},
    {"CBR 320 with a 600 KB picture", {"-b", "320", "--cbr"}, false, Extra::Picture},
    {"-V2 with a 600 KB picture", {"-V", "2"}, true, Extra::Picture},
    {"-V2 with an APEv2 tag", {"-V", "2", "--id3v1-only", "--tt", "Title"}, true, Extra::Ape},
    {"CBR 128 with a Lyrics3 v2 block", {"-b", "128", "--cbr", "--id3v1-only", "--tt", "Title"}, false, Extra::Lyrics3},
};

// The file name reaches the script as sys.argv[1], so it needs no quoting inside the script text.
RunResult Python(const TempDir& dir, const std::string& script, const std::string& file)
{
    return RunProgram({"/usr/bin/python3", "-c", script, file}, dir / "python.out");
}

// Changes the encoded file in place. It returns void so that ASSERT can be used; a failed ASSERT
// leaves this function only, not the calling test.
void AddExtra(const TempDir& dir, const std::string& file, Extra extra)
{
    switch (extra) {
    case Extra::None:
        return;
    // Saving an ID3v2 tag puts the picture in front of the audio and moves the first frame back by
    // more than its 600000 bytes.
    case Extra::Picture: {
        // Picture bytes full of frame-sync patterns, as a JPEG has some.
        const RunResult r = Python(dir,
                                   "import sys\n"
                                   "from mutagen.id3 import ID3, APIC\n"
                                   "data = bytes((i * 7919 + (i >> 7)) & 0xFF for i in range(600000))\n"
                                   "data = data.replace(b'\\x00\\x00\\x00\\x00', b'\\xff\\xfb\\x90\\x64')\n"
                                   "t = ID3()\n"
                                   "t.add(APIC(encoding=0, mime='image/jpeg', type=3, desc='', data=data))\n"
                                   "t.save(sys.argv[1])\n",
                                   file);
        ASSERT_EQ(r.status, 0) << r.output;
        return;
    }
    case Extra::Ape: {
        // The 3000-byte comment gives the tag a size that is plainly larger than a single frame of
        // this stream.
        const RunResult r = Python(dir,
                                   "import sys\n"
                                   "from mutagen.apev2 import APEv2\n"
                                   "t = APEv2()\n"
                                   "t['Title'] = 'An APE title'\n"
                                   "t['Comment'] = 'x' * 3000\n"
                                   "t.save(sys.argv[1])\n",
                                   file);
        ASSERT_EQ(r.status, 0) << r.output;
        return;
    }
    case Extra::Lyrics3: {
        // Between the audio and the ID3v1 block, as the format places it.
        std::string bytes = ReadFile(file);
        // An ID3v1 tag is the last 128 bytes of a file. The check that follows makes sure lame
        // wrote one, since otherwise audio would be cut off here.
        const std::string v1 = bytes.substr(bytes.size() - 128);
        ASSERT_EQ(v1.substr(0, 3), "TAG");
        const std::string field = "LYR" + std::string("00026") + "[00:01]La la la [00:05]la";
        const std::string body = "LYRICSBEGIN" + std::string("IND00003110") + field;
        char size[8];
        // Six digits and the closing zero fit the 8 bytes. The size covers LYRICSBEGIN and the
        // fields but neither itself nor the end marker: 11 + 11 + 33 = 55 becomes 000055.
        std::snprintf(size, sizeof size, "%06zu", body.size());
        bytes.resize(bytes.size() - 128);
        WriteFile(file, bytes + body + size + "LYRICS200" + v1);
        return;
    }
    }
}

// mpg123's decoded length in seconds (gapless: encoder delay and padding
// removed as the LAME header gives them), from the WAV file it writes.
double DecodedSeconds(const TempDir& dir, const std::string& file)
{
    const std::string wav = dir / "decoded.wav";
    const RunResult r = RunProgram({"mpg123", "-q", "-w", wav, file}, dir / "mpg123.out");
    EXPECT_EQ(r.status, 0) << r.output;
    const std::string w = ReadFile(wav);
    // Reads a little-endian number by starting at its highest byte: 44 AC 00 00 gives 0xAC44, or
    // 44100.
    auto number = [&](std::size_t at, int bytes) {
        std::uint32_t v = 0;
        for (int i = bytes - 1; i >= 0; --i)
            v = v << 8 | static_cast<unsigned char>(w[at + static_cast<std::size_t>(i)]);
        return v;
    };
    const std::size_t data = w.find("data");
    // The header fields are read only after this check, because a shorter file would put the reads
    // past its end.
    if (w.size() < 44 || data == std::string::npos) {
        ADD_FAILURE() << "no WAV from mpg123: " << r.output;
        return 0;
    }
    // The byte rate from the format chunk already includes channels and sample size, so mono and
    // resampled files need no special case.
    const std::uint32_t bytesPerSecond = number(28, 4);
    // The samples start 8 bytes after the word data, past the name and the chunk size. For 44.1
    // kHz stereo, 3528000 bytes / 176400 gives 20 seconds.
    return static_cast<double>(w.size() - (data + 8)) / bytesPerSecond;
}

} // namespace

TEST(Peers, PlayingTimeAndBitRateOfRealFiles)
{
    TempDir dir;
    const std::string raw = dir / "music.raw";
    // One input serves all rows; out.mp3 is overwritten by each of them.
    WriteFile(raw, Music());
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string file = dir / "out.mp3";
        std::vector<std::string> argv = {"lame", "--quiet", "-r", "-s", "44.1", "--bitwidth", "16", "--signed", "--little-endian"};
        argv.insert(argv.end(), c.lameArgs.begin(), c.lameArgs.end());
        argv.insert(argv.end(), {raw, file});
        const RunResult encoded = RunProgram(argv, dir / "lame.out");
        ASSERT_EQ(encoded.status, 0) << encoded.output;
        // Must come before any reader opens the file, so that all three see the same bytes.
        AddExtra(dir, file, c.extra);

        TMPEGAudio a;
        ASSERT_EQ(a.setFileName(file), 0);
        ASSERT_TRUE(a.IsValid());
        EXPECT_EQ(a.Info.VBR, c.vbr);
        if (c.extra == Extra::Picture) {
            // A smaller position would mean that picture bytes were taken for a frame.
            EXPECT_GT(a.FirstFramePos, 600000);
        }

        const double decoded = DecodedSeconds(dir, file);
        EXPECT_NEAR(decoded, kSeconds, 0.1); // the peer itself is right
        // The decoded length has encoder padding removed while a count of whole frames includes
        // it, so exact equality cannot be expected.
        EXPECT_LE(std::abs(a.Info.Duration - decoded), 1.0) << "decoded " << decoded;

        TagLib::MPEG::File peer(file.c_str(), true, TagLib::AudioProperties::Average);
        ASSERT_NE(peer.audioProperties(), nullptr);
        const int peerRate = peer.audioProperties()->bitrate();
        // The margin is relative: a peer rate of 128 allows a difference of 2.56, one of 320
        // allows 6.4.
        EXPECT_LE(std::abs(a.Info.BitRate - peerRate), 0.02 * peerRate) << "TagLib " << peerRate;
    }
}
