// Tags from file names: paths × patterns → fields, with the names that do
// not match and the ambiguous ones left out.
#include "session/NameMatch.h"

#include <gtest/gtest.h>

namespace {

// "KEYWORD=value; ..." for a match, "no match: reason" or "ambiguous".
std::string Matched(const std::string& pattern, const std::string& path)
{
    const auto parse = session::ParsePattern(pattern);
    if (!parse)
        return "bad pattern: " + parse.Error;
    if (std::string refusal = session::NameMatchRefusal(parse.Pattern); !refusal.empty())
        return "refused: " + refusal;
    const auto match = session::MatchName(parse.Pattern, path);
    switch (match.State) {
    case session::TMatchState::msAmbiguous: return "ambiguous";
    case session::TMatchState::msNoMatch: return "no match: " + match.Reason;
    case session::TMatchState::msMatched: break;
    }
    std::string out;
    for (const auto& [keyword, value] : match.Fields)
        out += (out.empty() ? "" : "; ") + keyword + "=" + value;
    return out;
}

TEST(NameMatch, PathsTimesPatterns)
{
    struct Case {
        const char* pattern;
        const char* path;
        const char* expected;
    } cases[] = {
        {"%TR% - %A% - %T%", "/m/01 - Art - Song.mp3", "TRACK=1; ARTIST=Art; TITLE=Song"},
        {"%TR% - %A% - %T%", "/m/01 - Art - Song - Live.mp3", "ambiguous"},
        {"%TR% - %A% - %T%", "/m/One - Art - Song.mp3", "no match: the name does not match the pattern"},
        {"%A%/%ALB%/%TR% %T%", "/m/Art/Alb/07 Song.MP3", "ARTIST=Art; ALBUM=Alb; TRACK=7; TITLE=Song"},
        {"%A%/%ALB%/%TR% %T%", "/Alb/07 Song.mp3", "no match: the path has fewer folders than the pattern"},
        {"%A%/%ALB%/%TR% %T%", "Alb/07 Song.mp3", "no match: the path has fewer folders than the pattern"},
        {"%ALB%/%T%", "/m/Art/Alb/Song.mp3", "ALBUM=Alb; TITLE=Song"},
        {"%TR% %T%", "/m/07 Song.mp3", "TRACK=7; TITLE=Song"},
        {"%TR%%T%", "/m/7Song.mp3", "TRACK=7; TITLE=Song"},
        {"%TR%%T%", "/m/07Song.mp3", "ambiguous"}, // "0" + "7Song" or "07" + "Song"
        {"%TR%%T%", "/m/075.mp3", "ambiguous"},
        {"%A%%T%", "/m/ab.mp3", "ARTIST=a; TITLE=b"},
        {"%A%%T%", "/m/abc.mp3", "ambiguous"},
        {"%T%", "/m/.mp3", "no match: the name does not match the pattern"},
        {"%T%", "/m/Song.tar.mp3", "TITLE=Song.tar"},
        {"%T%", "/m/no extension", "TITLE=no extension"},
        {"%Y% - %ALB%", "/m/1999 - Alb.mp3", "YEAR=1999; ALBUM=Alb"},
        {"%Y% - %ALB%", "/m/199x - Alb.mp3", "no match: the name does not match the pattern"},
        {"%A% - %T% (%A%)", "/m/Art - Song (Art).mp3", "ARTIST=Art; TITLE=Song"},
        {"%A% - %T% (%A%)", "/m/Art - Song (Other).mp3", "no match: the name does not match the pattern"},
        {"%T%", "/m/Ünïcödé ☃.mp3", "TITLE=Ünïcödé ☃"},
        {"%A%-%T%", "/m/é-é-é.mp3", "ambiguous"},
        {"%TR,R,2,0% %T%", "/m/03 Song.mp3", "TRACK=3; TITLE=Song"},
        {"%T% [%BR%]", "/m/a [128].mp3",
         "refused: The item \"%BR%\" is no tag field: it cannot be read from a name"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Matched(c.pattern, c.path), c.expected) << c.pattern << " on " << c.path;
}

// A long name with many ways to split is decided quickly: counting stops at
// the second way.
TEST(NameMatch, ManyWaysStopAtTwo)
{
    const std::string name = "/m/" + std::string(250, 'x') + ".mp3";
    EXPECT_EQ(Matched("%A%%T%%ALB%%CMNT%", name), "ambiguous");
    EXPECT_EQ(Matched("%A%-%T%", "/m/" + std::string(250, 'x') + ".mp3"),
              "no match: the name does not match the pattern");
}

// Adjacent items before a text the name lacks: every split fails, and a
// search that tried each one would take about 250^5 steps.
TEST(NameMatch, NoMatchAfterAdjacentItemsIsFound)
{
    const std::string name = "/m/" + std::string(250, 'x') + ".mp3";
    EXPECT_EQ(Matched("%A%%T%%ALB%%CMNT%%G% - live", name), "no match: the name does not match the pattern");
    // With an item written twice the search is bounded instead.
    EXPECT_EQ(Matched("%A%%T%%ALB%%CMNT%%A% - live", name),
              "no match: the pattern takes too long to match this name");
}

} // namespace
