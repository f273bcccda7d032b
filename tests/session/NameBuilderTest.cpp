// Names from patterns and tag values, hostile values included: nothing a
// value holds makes a folder, leaves the file's folder, hides the file or
// changes its extension.
#include "session/NameBuilder.h"

#include "platform/Charset.h"

#include <gtest/gtest.h>

#include <map>

namespace {

// The keys are the long keywords that the parser gives, such as TITLE for %T%, and not the short
// forms written in a pattern.
class TMapValues final : public session::TNameValues {
public:
    explicit TMapValues(std::map<std::string, std::string, std::less<>> values) : FValues(std::move(values)) {}
    // An absent keyword and an empty value give the same answer, so a tag field that is present
    // but blank also makes the name "missing" rather than leaving a gap in it.
    std::optional<std::string> Value(std::string_view keyword) const override
    {
        // The map's std::less<> lets the string_view be looked up directly, without a string made
        // for each search.
        auto it = FValues.find(keyword);
        if (it == FValues.end() || it->second.empty())
            return std::nullopt;
        return it->second;
    }

private:
    std::map<std::string, std::string, std::less<>> FValues;
};

// The new path, or "missing: ", "refused: ", "too long: " and the reason.
std::string Built(const std::string& pattern, const TMapValues& values, const std::string& old,
                  const session::TNameOptions& options = {})
{
    // A pattern that does not parse comes back as text too, so a mistyped case fails with the
    // parser's message beside the expected name.
    const auto parse = session::ParsePattern(pattern);
    if (!parse)
        return "bad pattern: " + parse.Error;
    const auto built = session::BuildName(parse.Pattern, values, old, options);
    switch (built.Problem) {
    case session::TNameProblem::npNone: return built.Path;
    case session::TNameProblem::npMissing: return "missing: " + built.Reason;
    case session::TNameProblem::npRefused: return "refused: " + built.Reason;
    case session::TNameProblem::npTooLong: return "too long: " + built.Reason;
    }
    return {};
}

// The first option turns on the FAT rules and the second is the text put in place of a character
// that a name may not hold.
session::TNameOptions Fat(std::string with = "-")
{
    return {true, std::move(with)};
}

TEST(NameBuilder, PatternsTimesValues)
{
    // The limit of 255 bytes includes the extension: 250 and one more letter make 251, and ".mp3"
    // brings that to 255, which passes. With two more letters it is 256, which is refused unless
    // the FAT option allows cutting.
    const std::string e250(250, 'e');
    const std::string long5000(5000, 'x');
    std::string accents;
    // Each é takes two bytes. The extension leaves 251 bytes for the stem, and a cut there would
    // split a character, so the stem ends at 250 bytes, or 125 characters.
    for (int i = 0; i < 3000; ++i)
        accents += "é";
    struct Case {
        const char* name;
        // A slash written here splits folders, while one from a value or a fill is replaced.
        // Widths count the padding in: %T,R,6,_% puts two fill characters before "Song", and width
        // 0 pads it with 26 blanks to 30.
        std::string pattern;
        // The zero byte case gives its length, 3, because a plain literal would end at the zero.
        // Each byte that is not valid UTF-8 is replaced separately, so two of them give "--".
        std::map<std::string, std::string, std::less<>> values;
        // The folder and the extension are taken from the old path as they stand. In the last case
        // the folder with its slashes takes 4092 bytes and "T.mp3" another 5, and 4097 is over the
        // limit of 4095 although each name is short enough to pass.
        std::string old;
        session::TNameOptions options;
        // The leading dot is judged after the replacement: "../../x" becomes "..-..-x", which may
        // stand behind "T " but is refused as a folder. Trailing dots and blanks are replaced one
        // by one, so "Dots. ." ends in three dashes. With an empty replacement a folder of dots
        // has nothing left and is refused.
        std::string expected;
    } cases[] = {
        {"track, artist, title", "%TR,R,2,0% - %A% - %T%", {{"TRACK", "1"}, {"ARTIST", "Art"}, {"TITLE", "Song"}},
         "/m/x/old.mp3", {}, "/m/x/01 - Art - Song.mp3"},
        {"folders under the file's folder", "%A%/%Y% - %ALB%/%TR,R,2,0% %T%",
         {{"ARTIST", "Art"}, {"YEAR", "1999"}, {"ALBUM", "Alb"}, {"TRACK", "7"}, {"TITLE", "Song"}}, "/m/old.mp3", {},
         "/m/Art/1999 - Alb/07 Song.mp3"},
        {"the extension as it was", "%T%", {{"TITLE", "Song"}}, "/m/old.MP3", {}, "/m/Song.MP3"},
        {"no extension", "%T%", {{"TITLE", "Song"}}, "/m/old", {}, "/m/Song"},
        {"a file of the current folder", "%T%", {{"TITLE", "Song"}}, "old.mp3", {}, "Song.mp3"},
        {"a file of the root folder", "%T%", {{"TITLE", "Song"}}, "/old.mp3", {}, "/Song.mp3"},
        {"slash in a value", "%A% - %T%", {{"ARTIST", "AC/DC"}, {"TITLE", "T.N.T."}}, "/m/a.mp3", {},
         "/m/AC-DC - T.N.T..mp3"},
        {"slash replaced by the chosen text", "%A%", {{"ARTIST", "AC/DC"}}, "/m/a.mp3", {true, "_"}, "/m/AC_DC.mp3"},
        {"slash replaced by nothing", "%A%", {{"ARTIST", "AC/DC"}}, "/m/a.mp3", {false, ""}, "/m/ACDC.mp3"},
        {"a value of one slash", "%A%", {{"ARTIST", "/"}}, "/m/a.mp3", {}, "/m/-.mp3"},
        {"climbing value, inside a name", "%T% %A%", {{"TITLE", "T"}, {"ARTIST", "../../x"}}, "/m/a.mp3", {},
         "/m/T ..-..-x.mp3"},
        {"climbing value, as a folder", "%A%/%T%", {{"TITLE", "T"}, {"ARTIST", "../../x"}}, "/m/a.mp3", {},
         "refused: the folder name \"..-..-x\" would begin with \".\""},
        {"value ..", "%A%/%T%", {{"TITLE", "T"}, {"ARTIST", ".."}}, "/m/a.mp3", {},
         "refused: the artist \"..\" cannot be a name"},
        {"value . inside a name", "x%A%", {{"ARTIST", "."}}, "/m/a.mp3", {}, "refused: the artist \".\" cannot be a name"},
        {"hidden name", "%T%", {{"TITLE", ".bashrc"}}, "/m/a.mp3", {},
         "refused: the name \".bashrc\" would begin with \".\""},
        {"zero byte", "%T%", {{"TITLE", std::string("a\0b", 3)}}, "/m/a.mp3", {}, "/m/a-b.mp3"},
        {"control characters", "%T%", {{"TITLE", "a\nb\tc\x1b[2Jd\x7f"}}, "/m/a.mp3", {}, "/m/a-b-c-[2Jd-.mp3"},
        {"bytes that are not UTF-8", "%T%", {{"TITLE", "a\xff\xc3z"}}, "/m/a.mp3", {}, "/m/a--z.mp3"},
        {"an undefined byte of the ID3v1 set", "%T%", {{"TITLE", platform::TagToUtf8("a\x81z")}}, "/m/a.mp3", {},
         "/m/a-z.mp3"},
        {"missing title", "%A% - %T%", {{"ARTIST", "Art"}}, "/m/a.mp3", {}, "missing: no title for %T%"},
        {"missing track with options", "%TR,R,2,0% %T%", {{"TITLE", "T"}}, "/m/a.mp3", {},
         "missing: no track for %TR,R,2,0%"},
        {"5,000 characters", "%T%", {{"TITLE", long5000}}, "/m/a.mp3", {},
         "too long: the name \"" + std::string(40, 'x') + "...\" (5004 bytes) is longer than 255 bytes"},
        {"5,000 characters, FAT: cut keeping the extension", "%T%", {{"TITLE", long5000}}, "/m/a.mp3", Fat(),
         "/m/" + std::string(251, 'x') + ".mp3"},
        {"FAT cut in whole characters", "%T%", {{"TITLE", accents}}, "/m/a.mp3", Fat(),
         "/m/" + accents.substr(0, 250) + ".mp3"},
        {"FAT cut of a folder", "%A%/%T%", {{"ARTIST", long5000}, {"TITLE", "T"}}, "/m/a.mp3", Fat(),
         "/m/" + std::string(255, 'x') + "/T.mp3"},
        {"255 bytes exactly", "%T%", {{"TITLE", e250 + "e"}}, "/m/a.mp3", {}, "/m/" + e250 + "e.mp3"},
        {"256 bytes", "%T%", {{"TITLE", e250 + "ee"}}, "/m/a.mp3", {},
         "too long: the name \"" + std::string(40, 'e') + "...\" (256 bytes) is longer than 255 bytes"},
        {"FAT characters", "%T%", {{"TITLE", "a\\b:c*d?e\"f<g>h|i"}}, "/m/a.mp3", Fat(), "/m/a-b-c-d-e-f-g-h-i.mp3"},
        {"FAT characters kept without the option", "%T%", {{"TITLE", "a:b?"}}, "/m/a.mp3", {}, "/m/a:b?.mp3"},
        {"FAT trailing dots and blanks of a folder", "%A%/%T%", {{"ARTIST", "Dots. ."}, {"TITLE", "T"}}, "/m/a.mp3",
         Fat(), "/m/Dots---/T.mp3"},
        {"FAT trailing dots replaced by nothing", "%A%/%T%", {{"ARTIST", "Dots..."}, {"TITLE", "T"}}, "/m/a.mp3",
         Fat(""), "/m/Dots/T.mp3"},
        {"FAT trailing dots, name without extension", "%T%", {{"TITLE", "T..."}}, "/m/noext", Fat("_"), "/m/T___"},
        {"FAT: a folder of dots only", "%A%/%T%", {{"ARTIST", "..."}, {"TITLE", "T"}}, "/m/a.mp3", Fat(""),
         "refused: the folder name would be empty"},
        {"right-aligned with fill", "%T,R,6,_%", {{"TITLE", "Song"}}, "/m/a.mp3", {}, "/m/__Song.mp3"},
        {"centred", "%T,C,8,-%", {{"TITLE", "Song"}}, "/m/a.mp3", {}, "/m/--Song--.mp3"},
        {"cut to a width", "%T,L,2%", {{"TITLE", "Song"}}, "/m/a.mp3", {}, "/m/So.mp3"},
        {"default width", "%T,L,0%", {{"TITLE", "Song"}}, "/m/a.mp3", {}, "/m/Song" + std::string(26, ' ') + ".mp3"},
        {"a slash as fill is value text", "%T,R,6,/%", {{"TITLE", "Song"}}, "/m/a.mp3", {}, "/m/--Song.mp3"},
        {"a fill dot that would hide the file", "%T,R,6,.%/x", {{"TITLE", "Song"}}, "/m/a.mp3", {},
         "refused: the folder name \"..Song\" would begin with \".\""},
        {"path over the platform's limit", "%T%", {{"TITLE", "T"}}, "/" + std::string(4090, 'd') + "/a.mp3", {},
         "too long: the new path is longer than 4095 bytes"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Built(c.pattern, TMapValues(c.values), c.old, c.options), c.expected) << c.name;
}

TEST(NameBuilder, ReplacementTexts)
{
    // An empty answer means that the text may be used; otherwise the answer is the reason against
    // it. The second argument says whether the FAT rules apply.
    EXPECT_EQ(session::ReplacementRefusal("-", false), "");
    // The empty text is allowed and simply drops the character, as when AC/DC becomes ACDC.
    EXPECT_EQ(session::ReplacementRefusal("", true), "");
    EXPECT_EQ(session::ReplacementRefusal(" and ", true), "");
    // A slash as the replacement would bring back the very folder separator that it is meant to
    // remove.
    EXPECT_NE(session::ReplacementRefusal("/", false), "");
    // The string is built with a count, since a literal holding just a zero byte would arrive as
    // an empty text, which is accepted.
    EXPECT_NE(session::ReplacementRefusal(std::string(1, '\0'), false), "");
    EXPECT_NE(session::ReplacementRefusal("\n", false), "");
    EXPECT_NE(session::ReplacementRefusal("\xff", false), "");
    EXPECT_EQ(session::ReplacementRefusal(":", false), "");
    // The colon is refused under the FAT rules alone, because there it is itself one of the
    // characters to be replaced.
    EXPECT_NE(session::ReplacementRefusal(":", true), "");
}

} // namespace
