// trackmill-info as a user runs it.
#include "Fixtures.h"
#include "Spawn.h"
#include "TempDir.h"

#include <gtest/gtest.h>

using testsupport::RunProgram;
using testsupport::TempDir;
using testsupport::WriteFile;

TEST(TrackmillInfo, TemplateLinesAndExitStatus)
{
    TempDir dir;
    const std::string good = dir / "good.mp3", missing = dir / "missing.mp3";
    WriteFile(good, fixtures::Frames(3) + fixtures::Tag("Caf\xE9", "Artist", "", "2001", "", 4, 13));

    auto r = RunProgram({TRACKMILL_INFO, "-t", "%T,T%|%A,R,8,.%|%BR,T%|%TR,T%|%G,T%", good}, dir / "out");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.output, "Caf\xC3\xA9|..Artist|128|4|Pop\n");

    r = RunProgram({TRACKMILL_INFO, "-t", "%T,T%|%BR,T%", missing, good}, dir / "out");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.output, "trackmill-info: " + missing + ": File not found\n[notag]|0\nCaf\xC3\xA9|128\n");

    r = RunProgram({TRACKMILL_INFO, good}, dir / "out");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.output.find("Title:           Caf\xC3\xA9\n"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("Mode:            Joint-Stereo\n"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("BitRate:         128\nVBR:             No\n"), std::string::npos) << r.output;

    r = RunProgram({TRACKMILL_INFO}, dir / "out");
    EXPECT_EQ(r.status, 2);
}
