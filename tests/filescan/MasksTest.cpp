// File-name masks and the splitting of FileMask, as tables.
#include "filescan/FilesScn.h"
#include "filescan/Masks.h"

#include "platform/Errors.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using filescan::BuildMasks;
using filescan::JoinPath;
using filescan::TMask;

namespace {

TEST(Masks, MatchTable)
{
    struct Case {
        const char* Mask;
        const char* Name;
        bool Match;
    };
    const Case cases[] = {
        {"*.mp3", "song.mp3", true},
        {"*.mp3", "SONG.MP3", true},             // a to z without regard to case
        {"*.MP3", "song.mP3", true},
        {"*.mp3", "song.mp3.txt", false},        // the whole name
        {"*.mp3", ".mp3", true},                 // '*' takes none too
        {"*", "", true},
        {"*", "anything at all", true},
        {"*.*", "noext", false},                 // the dot is a character like any other
        {"*.*", "a.b", true},
        {"?.mp3", "a.mp3", true},
        {"?.mp3", "ab.mp3", false},
        {"?.mp3", ".mp3", false},
        {"?.mp3", "\xc3\xa9.mp3", true},         // one UTF-8 character
        {"a?c", "a\xe2\x82\xac" "c", true},       // a three-byte character is one
        {"a*b*c", "aXXbYYc", true},
        {"a*b*c", "abcb", false},
        {"a*b*c", "abbbcc", true},
        {"*ab", "aab", true},                    // the run gives back what it took
        {"**x", "x", true},
        {"[a-c]*", "B1", true},                  // ranges without regard to case
        {"[a-c]*", "d1", false},
        {"[A-C]x", "bx", true},
        {"[!a-c]*", "b", false},
        {"[!a-c]*", "D", true},
        {"[!a-c]", "", false},
        {"[abc]", "c", true},
        {"[abc]", "cc", false},
        {"[-a]", "-", true},                     // '-' first is a member
        {"[a-]", "-", true},                     // '-' last is a member
        {"[a-]", "b", false},
        {"[Z-a]", "_", true},                    // a range of bytes between the letters
        {"[z-a]", "m", false},                   // a reversed range is empty
        {"[]x", "x", false},                     // an empty set matches nothing
        {"[!]x", "yx", true},                    // ... and its negation anything
        {"[\xc3\xa0-\xc3\xbf]", "\xc3\xa9", true}, // ranges of characters past ASCII
        {"[\xc3\xa9]", "\xc3\x89", false},       // case is folded for a to z only
        {"caf\xc3\xa9.mp3", "CAF\xc3\xa9.MP3", true},
        {"a b.mp3", "A B.MP3", true},
        {"*.mp3", "\xff\xfe.mp3", true},         // bytes that are no UTF-8 still match
        {"?", "\xff", true},
        {"*[0-9].mp3", "track07.mp3", true},
        {"*[0-9].mp3", "track.mp3", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TMask(c.Mask).Matches(c.Name), c.Match) << "mask '" << c.Mask << "' name '" << c.Name << "'";
}

TEST(Masks, UnclosedSetIsAnInvalidMask)
{
    struct Case {
        const char* Mask;
        const char* Message;
    };
    const Case cases[] = {
        {"[abc", "'[abc' is an invalid mask at (5)"},
        {"*.[mp3", "'*.[mp3' is an invalid mask at (7)"},
        {"[a-", "'[a-' is an invalid mask at (4)"},
        {"[!", "'[!' is an invalid mask at (3)"},
        {"x[", "'x[' is an invalid mask at (3)"},
    };
    for (const Case& c : cases) {
        try {
            TMask mask(c.Mask);
            ADD_FAILURE() << c.Mask << ": accepted";
        } catch (const platform::EMaskError& e) {
            EXPECT_EQ(std::string(e.what()), c.Message);
        }
    }
}

TEST(Masks, BuildMasksSplitsAtCommas)
{
    struct Case {
        const char* Name;
        const char* FileMask;
        std::vector<std::string> Masks;
    };
    const Case cases[] = {
        {"one", "*.mp3", {"*.mp3"}},
        {"two with a blank", "*.mp3, *.wav", {"*.mp3", "*.wav"}},
        {"blanks around go", "  *.mp3  ,  *.wav  ", {"*.mp3", "*.wav"}},
        {"a blank inside stays", "my song*.mp3", {"my song*.mp3"}},
        {"empty", "", {}},
        {"blanks only", "    ", {}},
        {"leading comma", ",*.mp3", {"*.mp3"}},
        {"two commas in a row", "*.mp3,,*.wav", {"*.mp3", "*.wav"}},
        {"blanks between commas", "*.mp3, ,*.wav", {"*.mp3", "*.wav"}},
        {"trailing comma", "*.mp3,", {"*.mp3"}},
        {"comma only", ",", {}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> got;
        for (const auto& m : BuildMasks(c.FileMask))
            got.push_back(m.Mask().Text());
        EXPECT_EQ(got, c.Masks) << c.Name;
    }
    EXPECT_THROW(BuildMasks("*.mp3,[x"), platform::EMaskError);
}

TEST(Masks, JoinPath)
{
    EXPECT_EQ(JoinPath("", "x"), "");
    EXPECT_EQ(JoinPath("/", "x"), "/x");
    EXPECT_EQ(JoinPath("/music", "x"), "/music/x");
    EXPECT_EQ(JoinPath("/music/", "x"), "/music/x");
    EXPECT_EQ(JoinPath("rel", "x"), "rel/x");
}

} // namespace
