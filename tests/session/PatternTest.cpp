// The strict parse of rename patterns: what it accepts (and how it reads the
// options) and every error, each naming its position.
#include "session/Pattern.h"

#include <gtest/gtest.h>

using session::ParsePattern;

namespace {

// The pattern read back: literal text in quotes, items as
// <KEYWORD align width fill>, parts split by " | ".
std::string Shape(const session::TPattern& pattern)
{
    // A bare %T% reads back as <TITLE T -1  >: the keyword in full, alignment T, width -1 for none
    // given, and a blank as fill. That fill is why two blanks stand before the closing bracket.
    std::string out;
    // Each part is one level of the path, the last being the file's name, so %A%/x gives two
    // parts.
    for (std::size_t p = 0; p < pattern.Parts.size(); ++p) {
        if (p)
            out += " | ";
        for (const auto& piece : pattern.Parts[p]) {
            // Literal text has no item to show, and the quotes make blanks at its ends visible.
            if (!piece.IsItem) {
                out += "'" + piece.Text + "'";
                continue;
            }
            out += "<" + piece.Item.Keyword + " " + piece.Item.Align + " " + std::to_string(piece.Item.Width) + " " +
                   piece.Item.Fill + ">";
        }
    }
    return out;
}

TEST(PatternParse, AcceptedPatternsAndHowTheyAreRead)
{
    struct Case {
        const char* name;
        const char* pattern;
        // Width -1 and width 0 are kept apart: %T,L% has no width and falls back to the bare form,
        // even losing its L, while %ALB,L,0% keeps both L and 0. A doubled percent sign joins the
        // text around it, so "100%% " is one piece and not three.
        const char* shape;
    } cases[] = {
        {"bare items", "%TR% - %A% - %T%", "<TRACK T -1  >' - '<ARTIST T -1  >' - '<TITLE T -1  >"},
        {"width and fill", "%TR,R,2,0%", "<TRACK R 2 0>"},
        {"A:W form", "%T,L:20%", "<TITLE L 20  >"},
        {"alignment word, lower case", "%title,right,6,.%", "<TITLE R 6 .>"},
        {"alignment without width: bare", "%T,L%", "<TITLE L -1  >"},
        {"width 0: the default", "%ALB,L,0%", "<ALBUM L 0  >"},
        {"blanks around the keyword", "% Title %", "<TITLE T -1  >"},
        {"folders", "%A%/%Y% - %ALB%/%TR,R,2,0% %T%",
         "<ARTIST T -1  > | <YEAR T -1  >' - '<ALBUM T -1  > | <TRACK R 2 0>' '<TITLE T -1  >"},
        {"%% is a percent sign", "100%% %T%", "'100% '<TITLE T -1  >"},
        {"stream items", "%T% [%BR% kbit, %DF%]", "<TITLE T -1  >' ['<BITRATE T -1  >' kbit, '<DURATIONFORM T -1  >']'"},
        {"a fill of another script", "%T,C,9,é%", "<TITLE C 9 é>"},
        {"dots inside a name", "a..b %T%", "'a..b '<TITLE T -1  >"},
        {"a folder made of an item", "%A%/x", "<ARTIST T -1  > | 'x'"},
    };
    for (const Case& c : cases) {
        const auto parse = ParsePattern(c.pattern);
        // The shape of a pattern that failed to parse would say nothing, so the test ends here
        // with the parser's message.
        ASSERT_TRUE(parse) << c.name << ": " << parse.Error;
        EXPECT_EQ(Shape(parse.Pattern), c.shape) << c.name;
    }
}

TEST(PatternParse, ErrorsNameTheirPosition)
{
    struct Case {
        const char* name;
        // A std::string rather than a char pointer, so that the zero byte case can hold all five
        // of its characters.
        std::string pattern;
        // Positions start at 1 and count characters: in "ééé %FOO%" the item begins at the eighth
        // byte but is reported at 5. A bad option is reported at the start of its item, not at the
        // option itself. For a missing name it is the place where the name would begin, so "%A%/"
        // gives 5, one past its end.
        std::size_t position;
        const char* error;
    } cases[] = {
        {"empty", "", 1, "The pattern is empty."},
        {"unknown item", "%T% %FOO%", 5, "The unknown item \"%FOO%\" (position 5)"},
        {"lone percent", "%A% - 100%", 10, "A \"%\" without its closing \"%\" (position 10)"},
        {"lone percent after text", "ab%TITLE", 3, "A \"%\" without its closing \"%\" (position 3)"},
        {"new line item", "%T%%NL%", 4, "The item \"%NL%\" gives no text for a name (position 4)"},
        {"tab item", "%TB%%T%", 1, "The item \"%TB%\" gives no text for a name (position 1)"},
        {"soft new line", "%#%%T%", 1, "The item \"%#%\" gives no text for a name (position 1)"},
        {"character code", "%T%%65%", 4, "The item \"%65%\" gives no text for a name (position 4)"},
        {"blank item", "% %", 1, "The unknown item \"% %\" (position 1)"},
        {"colon is no comma", "%TITLE:L%", 1, "The unknown item \"%TITLE:L%\" (position 1)"},
        {"bad alignment", "%T,X,5%", 1, "The item \"%T,X,5%\" has the alignment \"X\", not C, L, R or T (position 1)"},
        {"width without alignment", "%T,,20%", 1,
         "The item \"%T,,20%\" has no alignment letter (C, L, R or T) (position 1)"},
        {"width not a number", "%T,L,2x%", 1,
         "The item \"%T,L,2x%\" has the width \"2x\", not a number up to 9999 (position 1)"},
        {"negative width", "%T,L,-5%", 1,
         "The item \"%T,L,-5%\" has the width \"-5\", not a number up to 9999 (position 1)"},
        {"fill of two characters", "%T,L,5,ab%", 1,
         "The item \"%T,L,5,ab%\" has the fill \"ab\", not one character (position 1)"},
        {"fill without width", "%T,L,,x%", 1, "The item \"%T,L,,x%\" has a fill but no width (position 1)"},
        {"too many options", "%T,L,5,x,y%", 1,
         "The item \"%T,L,5,x,y%\" has more than three options (alignment, width, fill) (position 1)"},
        {"A:W with a fill", "%T,L:5,x%", 1,
         "The item \"%T,L:5,x%\" has options the engine would not read (A:W takes no fill) (position 1)"},
        {"empty folder", "%A%//%T%", 5, "An empty folder name (position 5)"},
        {"leading slash", "/%T%", 1, "An empty folder name (position 1)"},
        {"trailing slash", "%A%/", 5, "An empty name (position 5)"},
        {"dot dot folder", "../%T%", 1, "The folder name \"..\" is refused (position 1)"},
        {"dot folder", "%A%/./%T%", 5, "The folder name \".\" is refused (position 5)"},
        {"hidden name", "%A%/.%T%", 5, "A name may not begin with \".\" (position 5)"},
        {"hidden folder", ".cache/%T%", 1, "A folder name may not begin with \".\" (position 1)"},
        {"control character", "%T%\x01x", 4, "A control character is not allowed (position 4)"},
        {"zero byte", std::string("%T%\0x", 5), 4, "A control character is not allowed (position 4)"},
        {"positions count characters", "ééé %FOO%", 5, "The unknown item \"%FOO%\" (position 5)"},
    };
    for (const Case& c : cases) {
        const auto parse = ParsePattern(c.pattern);
        EXPECT_FALSE(parse) << c.name;
        // The whole message is compared, so a change to its wording has to be made in this table
        // too.
        EXPECT_EQ(parse.Error, c.error) << c.name;
        EXPECT_EQ(parse.Position, c.position) << c.name;
    }
}

TEST(PatternParse, TheTwoModesAsPatterns)
{
    EXPECT_EQ(session::TitlePattern(), "%T%");
    EXPECT_EQ(session::ArtistTitlePattern(" - "), "%A% - %T%");
    // A percent sign in the separator has to be doubled, or it would open an item. The result is
    // %A%, then %% and then %T%, written without a gap.
    EXPECT_EQ(session::ArtistTitlePattern("%"), "%A%%%%T%");
    // Parsing the built pattern closes the circle: the doubled sign comes back as a single one in
    // '50%'.
    const auto parse = ParsePattern(session::ArtistTitlePattern("50%"));
    ASSERT_TRUE(parse);
    EXPECT_EQ(Shape(parse.Pattern), "<ARTIST T -1  >'50%'<TITLE T -1  >");
}

} // namespace

namespace {

// Every item the menu offers parses, alone and inside a pattern.
TEST(PatternParse, TheMenuOffersOnlyItemsThatParse)
{
    const auto items = session::PatternMenuItems();
    // front() on an empty vector is undefined, so the size must be settled before the next line.
    ASSERT_GE(items.size(), 10u);
    EXPECT_EQ(items.front().Item, "%T%");
    for (const auto& item : items) {
        // With a letter on both sides the item has to close itself: one left open would run on
        // into the y and fail to parse.
        const std::string pattern = "x" + std::string(item.Item) + "y";
        EXPECT_TRUE(ParsePattern(pattern)) << item.Caption << ": " << ParsePattern(pattern).Error;
    }
}

} // namespace
