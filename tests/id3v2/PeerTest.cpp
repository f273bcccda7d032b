// Round trips with independent tools: files encoded by lame and tagged by
// mutagen or eyeD3 (2.2, 2.3, 2.4; Latin-1, UTF-16, UTF-8; a 600 KB
// picture, lyrics, replay gain, private frames) are tagged by trackmill-tag
// and read back by mutagen and eyeD3; every frame not set must keep its ID
// and payload, the picture and the audio bytes must not change, and mpg123
// must decode the same samples (tests/id3v2/peers.py does the comparing).
#include "LameFile.h"
#include "Spawn.h"
#include "TempDir.h"

#include <gtest/gtest.h>

using testsupport::RunProgram;
using testsupport::RunResult;
using testsupport::TempDir;
using testsupport::WriteFile;

TEST(ID3v2Peers, RoundTripsThroughMutagenAndEyeD3)
{
    TempDir dir;
    const std::string plain = EncodeWithLame(dir);
    const char* variants[] = {
        "mutagen-2.3-latin1", "mutagen-2.3-utf16", "mutagen-2.4-utf8", "mutagen-2.4-utf16",
        "eyed3-2.3-utf16",    "eyed3-2.4-utf8",    "mutagen-2.2",
    };
    const std::vector<std::string> fields = {"Nouveau titre \xE2\x9C\x93", "\xC3\x9Cn\xC3\xAF" "code", "new comment", "7/12", "Jazz"};
    for (const char* v : variants) {
        SCOPED_TRACE(v);
        const std::string before = dir / (std::string(v) + "-before.mp3"), after = dir / (std::string(v) + ".mp3");
        RunResult r = RunProgram({"/usr/bin/python3", PEERS_SCRIPT, "make", v, plain, before}, dir / "make.out");
        ASSERT_EQ(r.status, 0) << r.output;
        r = RunProgram({"cp", before, after}, dir / "cp.out");
        ASSERT_EQ(r.status, 0) << r.output;
        r = RunProgram({TRACKMILL_TAG, "--title", fields[0], "--artist", fields[1], "--comment", fields[2], "--track",
                        fields[3], "--genre", fields[4], after},
                       dir / "tag.out");
        ASSERT_EQ(r.status, 0) << r.output;
        std::vector<std::string> check = {"/usr/bin/python3", PEERS_SCRIPT, "check", before, after};
        check.insert(check.end(), fields.begin(), fields.end());
        r = RunProgram(check, dir / "check.out");
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.output, "");
    }
}
