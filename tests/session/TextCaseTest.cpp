// Letter case and find / replace of tag texts: values × conversions
// (accents, Greek, Cyrillic, German ß, Turkish dotted i, apostrophes) and
// values × replacements (regular expressions on 5,000-character values).
#include "session/TextCase.h"

#include <gtest/gtest.h>

namespace {

using session::TCaseMode;

TEST(TextCase, ValuesTimesConversions)
{
    // Text is UTF-8 and the result may differ in length: "ß" becomes "SS", and a byte that is not
    // valid UTF-8 becomes U+FFFD (EF BF BD). A capital sigma at the end of a word becomes "ς". In
    // title case a slash starts a new word but a full stop inside "t.n.t." does not, and a small
    // word is still capitalised when it stands first or last.
    struct Case {
        const char* value;
        TCaseMode mode;
        const char* expected;
    } cases[] = {
        {"the sound of silence", TCaseMode::cmTitle, "The Sound of Silence"},
        {"THE END OF THE WORLD", TCaseMode::cmTitle, "The End of the World"},
        {"of mice and men", TCaseMode::cmTitle, "Of Mice and Men"},      // a small word first
        {"what are you waiting for", TCaseMode::cmTitle, "What Are You Waiting For"}, // and last
        {"don't stop me now", TCaseMode::cmTitle, "Don't Stop Me Now"},
        {"rock ’n’ roll", TCaseMode::cmTitle, "Rock ’N’ Roll"}, // "n" is a word of its own
        {"élan vital à paris", TCaseMode::cmTitle, "Élan Vital À Paris"},
        {"ΟΔΟΣ ΠΡΟΣ ΤΟ ΦΩΣ", TCaseMode::cmTitle, "Οδος Προς Το Φως"},
        {"ΟΔΟΣ", TCaseMode::cmLower, "οδος"},
        {"ночь и день", TCaseMode::cmTitle, "Ночь И День"},
        {"ночь и день", TCaseMode::cmUpper, "НОЧЬ И ДЕНЬ"},
        {"straße", TCaseMode::cmUpper, "STRASSE"},
        {"STRASSE", TCaseMode::cmLower, "strasse"},
        {"istanbul", TCaseMode::cmUpper, "ISTANBUL"},            // root rules, not Turkish ones
        {"İstanbul", TCaseMode::cmLower, "i̇stanbul"},            // i + combining dot above
        {"ısparta", TCaseMode::cmUpper, "ISPARTA"},
        {"HELLO WORLD. GOODBYE MOON", TCaseMode::cmSentence, "Hello world. Goodbye moon"},
        {"mIxEd CaSe", TCaseMode::cmLower, "mixed case"},
        {"mixed case", TCaseMode::cmUpper, "MIXED CASE"},
        {"ac/dc - t.n.t.", TCaseMode::cmTitle, "Ac/Dc - T.n.t."},
        {"", TCaseMode::cmTitle, ""},
        {"  blanks  kept  ", TCaseMode::cmTitle, "  Blanks  Kept  "},
        {"bad \xff byte", TCaseMode::cmUpper, "BAD \xEF\xBF\xBD BYTE"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(session::ChangeCase(c.value, c.mode), c.expected) << c.value;
}

TEST(TextCase, SmallWordsAreTheCallers)
{
    // The list given replaces the built-in one and does not add to it: "the" is a small word by
    // default, but here only "at" stays in lower case.
    EXPECT_EQ(session::ChangeCase("live at the apollo", TCaseMode::cmTitle, {"at"}), "Live at The Apollo");
    // An empty list means no small words at all, not a return to the built-in ones.
    EXPECT_EQ(session::ChangeCase("live at the apollo", TCaseMode::cmTitle, {}), "Live At The Apollo");
    // Left without a value because a successful parse fills it; the refused call below is
    // therefore checked by its result alone.
    TCaseMode mode;
    EXPECT_TRUE(session::ParseCaseMode("sentence", mode));
    EXPECT_EQ(mode, TCaseMode::cmSentence);
    // Mode names are matched with their letter case, so a capital is enough to refuse one.
    EXPECT_FALSE(session::ParseCaseMode("Title", mode));
}

// The third member of TReplace chooses between plain text and a regular expression: "." turns
// "a.b.c" into "a-b-c" as text but into five dashes as an expression. Replaced text is not
// searched again, so "aaa" with "a" to "aa" ends at six letters.
TEST(TextReplace, ValuesTimesReplacements)
{
    // 5,001 characters. "a+b" takes them in one match, while "(a|a)*c" finds no "c" and has two
    // ways to take each "a", so the ways to try double with every letter.
    const std::string longValue = std::string(5000, 'a') + "b";
    struct Case {
        std::string value;
        session::TReplace replace;
        std::string expected;
        std::string error;
    } cases[] = {
        {"a.b.c", {".", "-", false}, "a-b-c", ""},
        {"a.b.c", {".", "-", true}, "-----", ""},
        {"a.b.c", {"\\.", "", true}, "abc", ""},
        {"Artist - Title", {"^(.*) - (.*)$", "$2 ($1)", true}, "Title (Artist)", ""},
        {"café", {"é", "e", false}, "cafe", ""},
        {"Ünïcödé", {"\\p{L}", "x", true}, "xxxxxxx", ""},
        {"aaa", {"a", "aa", false}, "aaaaaa", ""},
        {"nothing here", {"zzz", "y", false}, "nothing here", ""},
        {longValue, {"a+b", "x", true}, "x", ""},
        // Expressions that backtrack without end: the text is left as it
        // was and the time-out is said, never taken for "no match".
        {longValue, {"(a|a)*c", "x", true}, longValue, "the regular expression takes too long on this text"},
        {std::string(40, 'x'), {"(x+x+)+y", "z", true}, std::string(40, 'x'),
         "the regular expression takes too long on this text"},
        // A match before the expression runs away is not kept either.
        {"b" + std::string(40, 'x'), {"b|(x+x+)+y", "z", true}, "b" + std::string(40, 'x'),
         "the regular expression takes too long on this text"},
        {"a", {"a", "$9", true}, "a", "the replacement is not valid (U_INDEX_OUTOFBOUNDS_ERROR)"},
    };
    for (const Case& c : cases) {
        // A new string for each case, so that a message from an earlier row cannot pass for this
        // one's.
        std::string error;
        EXPECT_EQ(session::ReplaceAll(c.value, c.replace, error), c.expected) << c.replace.Find;
        EXPECT_EQ(error, c.error) << c.replace.Find;
    }
}

TEST(TextReplace, Refusals)
{
    // An empty answer means the replacement may go ahead; any other text is the reason to show.
    EXPECT_EQ(session::ReplaceRefusal({"", "x", false}), "the text to find is empty");
    // A lone parenthesis is accepted because the find text is plain here and is not compiled as an
    // expression.
    EXPECT_EQ(session::ReplaceRefusal({"(", "x", false}), "");
    // Counted from 1, position 4 is just past the three characters of "a(b", where the parenthesis
    // is still open.
    EXPECT_EQ(session::ReplaceRefusal({"a(b", "x", true}),
              "the regular expression is not valid (U_REGEX_MISMATCHED_PAREN at position 4)");
    EXPECT_EQ(session::ReplaceRefusal({"a+", "x", true}), "");
}

} // namespace
