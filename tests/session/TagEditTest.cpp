// The tag edit: from a file's present tags and an edit, the frames and the
// ID3v1 block every writer writes. One table of cases, each with the rule it
// checks in its name; the boxes' rule and the number parser beside it.
#include "session/NumberPair.h"
#include "session/TagEdit.h"

#include "platform/Charset.h"

#include "Fixtures.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>

using namespace session;
using fixtures::Tag;

namespace {

// std::copy does no bounds check, so bytes must be no longer than the block. A shorter string
// leaves the rest of the block zero.
id3v1::TBlock Block(const std::string& bytes)
{
    id3v1::TBlock block{};
    std::copy(bytes.begin(), bytes.end(), block.begin());
    return block;
}

TPresentTags V1(const std::string& block)
{
    TPresentTags tags;
    tags.V1 = Block(block);
    return tags;
}

// Without a second argument V1 stays empty. That is how the cases tell a file with ID3v2 alone
// from one with both tags.
TPresentTags V2(id3v2::TID3v2Tag v2, std::optional<std::string> block = std::nullopt)
{
    TPresentTags tags;
    tags.V2 = std::move(v2);
    if (block)
        tags.V1 = Block(*block);
    return tags;
}

// An edit from (field, text) pairs; a null text clears the field.
TTagEdits Edit(std::initializer_list<std::pair<const char*, const char*>> fields)
{
    TTagEdits e;
    // An empty text is not the same input as a null one: it goes through Set, not Clear. The case
    // that clears the artist with a null and the year with "" expects the same result from both.
    for (const auto& [name, text] : fields) {
        // Made a std::string so that the comparisons below compare the text and not two pointers.
        const std::string field = name;
        // A name that matches none of the six compared here falls through to Genre, so a misspelt
        // field name edits the genre and raises no error.
        TFieldEdit* to = field == "title" ? &e.Title : field == "artist" ? &e.Artist : field == "album" ? &e.Album
                       : field == "year" ? &e.Year : field == "comment" ? &e.Comment : field == "track" ? &e.Track
                       : &e.Genre;
        *to = text ? TFieldEdit::Set(text) : TFieldEdit::Clear();
    }
    return e;
}

// The frames a write sets: "-" for a frame left alone.
std::string Frames(const id3v2::TTagWrite& w)
{
    std::string out;
    // The order is title, artist, album, year, comment, track, genre, and the expected strings
    // must follow it. A frame set to an empty text shows as nothing between two bars, so
    // "-||-||-|-|-" reads: artist and year emptied, the other five left alone.
    for (const auto* f : {&w.Title, &w.Artist, &w.Album, &w.Year, &w.Comment, &w.Track, &w.Genre})
        out += (out.empty() ? "" : "|") + (*f ? **f : std::string("-"));
    return out;
}

// With these defaults a block is written even for a file that has none, so most cases can state an
// expected block without naming any option.
TEditOptions Options(id3v2::TV2Action v2 = id3v2::TV2Action::Update, TV1Rule v1 = TV1Rule::Create)
{
    TEditOptions o;
    o.V2 = v2;
    o.V1 = v1;
    return o;
}

// 26 letters and 4 digits: exactly the 30 bytes of the ID3v1 comment field. No byte repeats, so a
// cut at the wrong place shows in the comparison, and substr gives the expected remainder.
const std::string c30 = "abcdefghijklmnopqrstuvwxyz0123";
// The same character takes three bytes in UTF-8, so a length has to be counted after the
// conversion to the tag's character set, not on the text of the edit.
const std::string kana = "\u3042";          // two bytes in Shift_JIS: 82 A0
const std::string kanaSjis = "\x82\xA0";

// An n of zero or less gives an empty string.
std::string Times(const std::string& s, int n)
{
    std::string out;
    while (n-- > 0)
        out += s;
    return out;
}

// The values need converting before they fit a block: a date for the year, N/TOTAL for the track,
// a name for the genre, and an accented letter that is two bytes in UTF-8 but one in Windows-1252.
// Album is left unset, so the cases can add it as the only edit.
const id3v2::TID3v2Tag kV2 = [] {
    id3v2::TID3v2Tag t;
    t.Version = 3;
    t.Title = "Caf\u00E9 v2";
    t.Artist = "V2 artist";
    t.Year = "2001-05-03";
    t.Comment = "v2 comment";
    t.Track = "3/10";
    t.Genre = "Jazz";
    return t;
}();

} // namespace

// Each case runs MakeTagWrite once and checks its two results apart. The frames carry the edit's
// text in full, while the block carries the same text converted to the character set and cut to
// its field. A 40-letter title therefore appears whole in Frames and as 30 bytes in V1.
TEST(TagEdit, FramesAndID3v1Block)
{
    // Looked up by name when the test runs; the cases pass the number found through Charset.
    const int sjis = platform::FindTagCharset("Shift_JIS");
    // The cases fill these members by position, so a new member belongs at the end, with a
    // default, or every row has to change.
    struct Case {
        const char* Name;
        TPresentTags Present;
        TTagEdits Edits;
        TEditOptions Options;
        std::string Frames;
        // An empty string cannot be mistaken for a written block, since the loop takes it to mean
        // that the action is anything but Set.
        std::string V1; // the block written; "" when none is
        // Last and with a default, so that only the rows for another character set have to name
        // one.
        int Charset = platform::csWindows1252;
    };
    // In a block the comment field is bytes 97 to 126. A track needs byte 125 zero and its number
    // in byte 126, which leaves the comment 28 bytes; without a track an edited comment keeps 29
    // and a zero byte. In Shift_JIS "a" and 15 kana make 1 + 30 = 31 bytes, one too many for a
    // title, and a cut at 30 would split the last pair, so 14 kana remain (29 bytes). Beside a
    // track, "a" and 14 kana make 29 bytes, so 13 remain (27 bytes).
    const Case cases[] = {
        // What the three writers did, now one rule.
        {"one file: the field set, every other byte of the block as stored",
         V1(Tag("Old", "Art  ", "Album", "1999", "Comment", 3, 17)), Edit({{"title", "New"}}), Options(),
         "New|-|-|-|-|-|-", Tag("New", "Art  ", "Album", "1999", "Comment", 3, 17)},
        {"a selection: a long comment beside an ID3v1.1 track keeps 28 bytes",
         V1(Tag("T", "", "", "", "c", 5, 0)), Edit({{"comment", "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"}}), Options(),
         "-|-|-|-|xxxxxxxxxxxxxxxxxxxxxxxxxxxxxx|-|-", Tag("T", "", "", "", std::string(28, 'x'), 5, 0)},
        {"the tagger: a new block from the ID3v2 fields (track of N/TOTAL, genre by name, year of a date)",
         V2(kV2), Edit({{"album", "A"}}), Options(), "-|-|A|-|-|-|-",
         Tag("Caf\xE9 v2", "V2 artist", "A", "2001", "v2 comment", 3, 8)},
        {"a created ID3v2 tag starts from the block's fields", V1(Tag("V1 title", "V1 artist", "", "1980", "v1", 5, 17)),
         Edit({{"album", "A"}}), Options(id3v2::TV2Action::Create), "V1 title|V1 artist|A|1980|v1|5|Rock",
         Tag("V1 title", "V1 artist", "A", "1980", "v1", 5, 17)},
        {"texts are cut to their fields", V1(Tag("T")), Edit({{"title", "tttttttttttttttttttttttttttttttttttttttt"}, {"year", "19999"}}),
         Options(), "tttttttttttttttttttttttttttttttttttttttt|-|-|19999|-|-|-", Tag(std::string(30, 't'), "", "", "1999")},
        {"a field cleared: zero bytes, the frame removed", V1(Tag("T", "A", "B", "1999", "C", 4, 2)),
         Edit({{"artist", nullptr}, {"year", ""}}), Options(), "-||-||-|-|-", Tag("T", "", "B", "", "C", 4, 2)},
        // ID3v1.1: comments of 27 to 30 bytes, with a track and without.
        {"27 bytes, no track", V1(Tag("T")), Edit({{"comment", "abcdefghijklmnopqrstuvwxyz0"}}), Options(), "-|-|-|-|abcdefghijklmnopqrstuvwxyz0|-|-",
         Tag("T", "", "", "", c30.substr(0, 27))},
        {"29 bytes, no track: all kept", V1(Tag("T")), Edit({{"comment", "abcdefghijklmnopqrstuvwxyz012"}}), Options(), "-|-|-|-|abcdefghijklmnopqrstuvwxyz012|-|-",
         Tag("T", "", "", "", c30.substr(0, 29))},
        {"30 bytes, no track: 29 and a zero byte", V1(Tag("T")), Edit({{"comment", c30.c_str()}}), Options(), "-|-|-|-|" + c30 + "|-|-",
         Tag("T", "", "", "", c30.substr(0, 29))},
        {"27 bytes and a track", V1(Tag("T")), Edit({{"comment", "abcdefghijklmnopqrstuvwxyz0"}, {"track", "7"}}), Options(),
         "-|-|-|-|abcdefghijklmnopqrstuvwxyz0|7|-", Tag("T", "", "", "", c30.substr(0, 27), 7)},
        {"29 bytes and a track: 28", V1(Tag("T")), Edit({{"comment", "abcdefghijklmnopqrstuvwxyz012"}, {"track", "7/9"}}), Options(),
         "-|-|-|-|abcdefghijklmnopqrstuvwxyz012|7/9|-", Tag("T", "", "", "", c30.substr(0, 28), 7)},
        {"30 bytes and a track: 28, byte 125 zero", V1(Tag("T", "", "", "", "", 7)), Edit({{"comment", c30.c_str()}}), Options(),
         "-|-|-|-|" + c30 + "|-|-", Tag("T", "", "", "", c30.substr(0, 28), 7)},
        {"a track set beside a stored 29-byte comment cuts it to 28", V1(Tag("T", "", "", "", c30.substr(0, 29))),
         Edit({{"track", "7"}}), Options(), "-|-|-|-|-|7|-", Tag("T", "", "", "", c30.substr(0, 28), 7)},
        {"an ID3v1.0 comment of 30 bytes stays whole while comment and track are not edited",
         V1(Tag("T", "", "", "", c30)), Edit({{"title", "U"}}), Options(), "U|-|-|-|-|-|-", Tag("U", "", "", "", c30)},
        {"a track cleared: byte 126 zero, the comment stays", V1(Tag("T", "", "", "", "cmt", 5)),
         Edit({{"track", nullptr}}), Options(), "-|-|-|-|-||-", Tag("T", "", "", "", "cmt")},
        {"a track past 255: none in the block, the frame as given", V1(Tag("T", "", "", "", "", 5)),
         Edit({{"track", "300/400"}}), Options(), "-|-|-|-|-|300/400|-", Tag("T")},
        // The genre.
        {"\"Unknown\": none in either", V1(Tag("T", "", "", "", "", 0, 17)), Edit({{"genre", "Unknown"}}), Options(),
         "-|-|-|-|-|-|", Tag("T")},
        {"a name of the table, any letter case: its number", V1(Tag("T")), Edit({{"genre", "jazz"}}), Options(),
         "-|-|-|-|-|-|jazz", Tag("T", "", "", "", "", 0, 8)},
        {"a name past the first 80 (Folk, 80)", V1(Tag("T")), Edit({{"genre", "Folk"}}), Options(), "-|-|-|-|-|-|Folk",
         Tag("T", "", "", "", "", 0, 80)},
        {"a typed name the table lacks: 255, the frame takes it", V1(Tag("T", "", "", "", "", 0, 17)),
         Edit({{"genre", "Synthwave"}}), Options(), "-|-|-|-|-|-|Synthwave", Tag("T")},
        {"a genre cleared", V1(Tag("T", "", "", "", "", 0, 17)), Edit({{"genre", nullptr}}), Options(), "-|-|-|-|-|-|",
         Tag("T")},
        // Where the block goes.
        {"the block removed, the frames set", V2(kV2, Tag("T")), Edit({{"title", "X"}}),
         Options(id3v2::TV2Action::Update, TV1Rule::Remove), "X|-|-|-|-|-|-", ""},
        {"the block kept as it is", V2(kV2, Tag("T")), Edit({{"title", "X"}}),
         Options(id3v2::TV2Action::Update, TV1Rule::Keep), "X|-|-|-|-|-|-", ""},
        {"neither tag: a block of the edit alone", TPresentTags{}, Edit({{"title", "T"}}), Options(), "T|-|-|-|-|-|-",
         Tag("T")},
        // Each character set's cut.
        {"Windows-1252: what it lacks is '?'", V1(Tag("T")), Edit({{"title", "\u20ACuro \u4E2D"}}), Options(),
         "\u20ACuro \u4E2D|-|-|-|-|-|-", Tag("\x80uro ?")},
        {"Shift_JIS: a title cut before a character that does not fit whole", V1(Tag("T")),
         Edit({{"title", ("a" + Times(kana, 15)).c_str()}}), Options(), "a" + Times(kana, 15) + "|-|-|-|-|-|-",
         Tag("a" + Times(kanaSjis, 14)), sjis},
        {"Shift_JIS: beside a track the comment keeps 28 bytes of whole characters", V1(Tag("T", "", "", "", "", 4)),
         Edit({{"comment", ("a" + Times(kana, 14)).c_str()}}), Options(), "-|-|-|-|a" + Times(kana, 14) + "|-|-",
         Tag("T", "", "", "", "a" + Times(kanaSjis, 13), 4), sjis},
        {"KOI8-R", V1(Tag("T")), Edit({{"artist", "\u041F\u0440\u0438\u0432\u0435\u0442"}}), Options(),
         "-|\u041F\u0440\u0438\u0432\u0435\u0442|-|-|-|-|-", Tag("T", "\xF0\xD2\xC9\xD7\xC5\xD4"),
         platform::FindTagCharset("KOI8-R")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // The character set is state shared by the whole process, not an argument of MakeTagWrite,
        // so it must be set before the call. It is put back right after, so that later cases and
        // tests start from Windows-1252.
        platform::SetTagCharset(c.Charset);
        const id3v2::TTagWrite w = MakeTagWrite(c.Present, c.Edits, c.Options);
        platform::SetTagCharset(platform::csWindows1252);
        EXPECT_EQ(Frames(w), c.Frames);
        // The ID3v2 action asked for has to come back unchanged, whatever the edit and the present
        // tags are.
        EXPECT_EQ(w.V2, c.Options.V2);
        // Keep and Remove both pass here, as neither writes a block. The test of TV1Rule further
        // down tells the two apart.
        if (c.V1.empty()) {
            EXPECT_NE(w.V1, id3v2::TV1Action::Set);
        } else {
            EXPECT_EQ(w.V1, id3v2::TV1Action::Set);
            // Built from iterators because the block has zero bytes inside it: a string made from
            // a plain char pointer would end at the first one, and the fields after it would not
            // be compared.
            EXPECT_EQ(std::string(w.V1Block.begin(), w.V1Block.end()), c.V1);
        }
    }
}

TEST(TagEdit, AGenreNumberWithoutANameSetsTheByteAlone)
{
    TTagEdits e;
    e.GenreByte = 200;
    // The byte has to count as an edit by itself, although no field of the edit was set.
    EXPECT_FALSE(e.Empty());
    const id3v2::TTagWrite w = MakeTagWrite(V2(kV2, Tag("T", "", "", "", "", 0, 17)), e, Options());
    // The genre name "Jazz" in the ID3v2 tag stays as it is, since a number without a name gives
    // the frame nothing to hold.
    EXPECT_EQ(Frames(w), "-|-|-|-|-|-|-");
    // Only the genre byte moves, from 17 to 200. The title stays "T", not the ID3v2 title: where a
    // file has a block, the fields not edited come from that block.
    EXPECT_EQ(std::string(w.V1Block.begin(), w.V1Block.end()), Tag("T", "", "", "", "", 0, 200));
}

// EditOfBox turns the state of one box and the file's value into Set, Clear or Unchanged. Text
// that was typed is an edit even if a placeholder stood there before; text that was not typed
// counts only when the box is locked and differs from the file's.
TEST(TagEdit, WhatABoxEdits)
{
    // Placeholders ("[notag]", the file's name, "(different)") are no text;
    // a lock writes its own text where the file's differs.
    struct Case {
        const char* Name;
        // Positional: the text, then whether it was typed into, whether it is locked, and whether
        // it shows a placeholder. A placeholder's text is given as empty, so the last flag alone
        // separates it from a box that is really empty.
        TBoxState Box;
        // An empty string means the file lacks the field; nullopt means the selected files differ,
        // so there is no one value to compare with. A locked text is then Set, whatever the files
        // hold.
        std::optional<std::string> File;
        TFieldEdit::TKind Kind;
    };
    using K = TFieldEdit::TKind;
    // The lock rows show why the placeholder flag is needed: a locked empty box over "Other"
    // clears the field, while a locked placeholder with the same empty text leaves it unchanged.
    const Case cases[] = {
        {"filled by the program", {"Song", false, false, false}, "Song", K::Unchanged},
        {"a placeholder left alone", {"", false, false, true}, "", K::Unchanged},
        {"typed into", {"New", true, false, false}, "Song", K::Set},
        {"typed empty: cleared", {"", true, false, false}, "Song", K::Clear},
        {"typed over a placeholder", {"New", true, false, false}, "", K::Set},
        {"locked, its text differs from the file's", {"Kept", false, true, false}, "Other", K::Set},
        {"locked, the file has none", {"Kept", false, true, false}, "", K::Set},
        {"locked, the same text", {"Kept", false, true, false}, "Kept", K::Unchanged},
        {"locked empty box over a file without the field", {"", false, true, false}, "", K::Unchanged},
        {"locked empty box over a file with the field: cleared", {"", false, true, false}, "Other", K::Clear},
        {"locked placeholder", {"", false, true, true}, "Other", K::Unchanged},
        {"locked text over a selection whose files differ", {"Kept", false, true, false}, std::nullopt, K::Set},
        {"locked \"(different)\" over a selection whose files differ", {"", false, true, true}, std::nullopt,
         K::Unchanged},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EditOfBox(c.Box, c.File).Kind(), c.Kind) << c.Name;
}

// One text goes through three functions that must agree: ParseNumberPair reads it, V1TrackOf makes
// the block's byte of it, and ValidTrack decides whether it may be set as a track.
TEST(TagEdit, TrackNumbers)
{
    struct Case {
        const char* Text;
        std::optional<TNumberPair> Parsed;
        // Zero stands for no track. It covers a text that does not parse as well as a number too
        // large for one byte.
        unsigned char V1;
    };
    // Nine digits parse and ten do not. Leading zeros are allowed, but a sign, a blank, a zero on
    // either side of the slash or a missing side refuses the whole text. "256" parses as 256 yet
    // gives the byte 0, while "7/12" gives 7 because the total has no place in a block.
    const Case cases[] = {
        {"7", TNumberPair{7, std::nullopt}, 7},     {"7/12", TNumberPair{7, 12}, 7},
        {"007", TNumberPair{7, std::nullopt}, 7},   {"255", TNumberPair{255, std::nullopt}, 255},
        {"256", TNumberPair{256, std::nullopt}, 0}, {"999999999", TNumberPair{999999999, std::nullopt}, 0},
        {"0", std::nullopt, 0},                     {"0/3", std::nullopt, 0},
        {"3/0", std::nullopt, 0},                   {"", std::nullopt, 0},
        {"x", std::nullopt, 0},                     {"7/", std::nullopt, 0},
        {"/7", std::nullopt, 0},                    {" 7", std::nullopt, 0},
        {"+7", std::nullopt, 0},                    {"1234567890", std::nullopt, 0},
        {"7/12/3", std::nullopt, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        const std::optional<TNumberPair> parsed = ParseNumberPair(c.Text);
        // An ASSERT, because the lines below read c.Parsed whenever parsed has a value; going on
        // after a mismatch would dereference an empty optional.
        ASSERT_EQ(parsed.has_value(), c.Parsed.has_value());
        if (parsed) {
            EXPECT_EQ(parsed->Number, c.Parsed->Number);
            EXPECT_EQ(parsed->Total, c.Parsed->Total);
        }
        EXPECT_EQ(V1TrackOf(c.Text), c.V1);
        // The empty text is the one exception: the parser refuses it, but as an edit it is valid,
        // since it clears the track.
        EXPECT_EQ(ValidTrack(TFieldEdit::Set(c.Text)), c.Parsed.has_value() || !*c.Text);
    }
}

TEST(TagEdit, TheBlockOfAFileWithID3v2AloneOnlyWhenAsked)
{
    // Auto, as the window writes: a block kept up to date, none added to a
    // file with ID3v2 alone unless "Also write ID3v1 tags", one for a file
    // with neither tag.
    const TPresentTags kinds[] = {TPresentTags{}, V1(Tag("T")), V2(kV2), V2(kV2, Tag("T"))};
    // Action[k] belongs to kinds[k], so the two arrays must keep the same order. AlsoV1 changes
    // one result of Auto, the file with ID3v2 alone; the Update and Keep rows set it to show that
    // it adds no block there. Remove is returned even when the file has no block.
    const struct Case {
        TV1Rule Rule;
        bool AlsoV1;
        id3v2::TV1Action Action[4]; // none, v1, v2, both
    } cases[] = {
        {TV1Rule::Auto, false, {id3v2::TV1Action::Set, id3v2::TV1Action::Set, id3v2::TV1Action::Keep, id3v2::TV1Action::Set}},
        {TV1Rule::Auto, true, {id3v2::TV1Action::Set, id3v2::TV1Action::Set, id3v2::TV1Action::Set, id3v2::TV1Action::Set}},
        {TV1Rule::Update, true, {id3v2::TV1Action::Keep, id3v2::TV1Action::Set, id3v2::TV1Action::Keep, id3v2::TV1Action::Set}},
        {TV1Rule::Keep, true, {id3v2::TV1Action::Keep, id3v2::TV1Action::Keep, id3v2::TV1Action::Keep, id3v2::TV1Action::Keep}},
        {TV1Rule::Remove, false, {id3v2::TV1Action::Remove, id3v2::TV1Action::Remove, id3v2::TV1Action::Remove, id3v2::TV1Action::Remove}},
    };
    for (const Case& c : cases)
        for (int k = 0; k < 4; ++k) {
            TEditOptions o = Options(id3v2::TV2Action::Update, c.Rule);
            o.AlsoV1 = c.AlsoV1;
            EXPECT_EQ(MakeTagWrite(kinds[k], Edit({{"title", "X"}}), o).V1, c.Action[k])
                << static_cast<int>(c.Rule) << " " << c.AlsoV1 << " kind " << k;
        }
}
