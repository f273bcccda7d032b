/*
 * Checks how templates expand into text, where an item stands between percent signs as a name with
 * optional alignment, width and fill. None of the tests loads a file: Fill sets the record by
 * hand, and FormatText expands a template given as text or already parsed. An object can also hold
 * a template of its own, whose result lands in FormattedText when ResetData or a setter runs, not
 * when a field is assigned directly.
 */
#include "mpegaudio/MPEGAudio.h"
#include "platform/DateTime.h"

#include <gtest/gtest.h>

using namespace mpegaudio;

namespace {

// Replaces an item whose closing percent sign is absent, together with the rest of the text.
constexpr std::string_view kNoEnd = "<<<ERROR!!! No end of item definition!>>>";

// A record as a load of a tagged MPEG-1 Layer III file leaves it.
void Fill(TMPEGAudio& a)
{
    auto& i = a.Info;
    i.Header = "TAG";
    i.Title = "Song";
    // The blanks here, the zero bytes after the album and the blank after the comment show what
    // alignment T strips.
    i.Artist = "  Artist";
    i.Album = std::string("Album\0\0\0", 8);
    i.Year = "1999";
    i.Comment = "Nice ";
    i.Genre = 17;
    i.Track = 5;
    // 3725 seconds is 1:02:05, and the minutes and seconds item gives 02:05 without the hour.
    i.Duration = 3725;
    // Divided by 1024 this is 3906.25, shown as 3906, and in units of 1048576 bytes it is shown as
    // 3.8.
    i.FileLength = 4000000;
    i.Version = 1;
    i.Layer = 3;
    i.SampleRate = 44100;
    i.BitRate = 128;
    i.Mode = 1;
    i.ErrorProtection = true;
    i.Original = true;
    i.FrameLength = 417;
    i.FileName = "/music/rock/a.mp3";
    i.FileDate = 0x5A2C7000;
    i.VolumeLabel = "MUSIC";
    // The date and time items are expected to show this value.
    a.FileDateTime = platform::EncodeDate(2025, 1, 17) + platform::EncodeTime(14, 3, 59);
}

std::string Blanks(std::size_t n) { return std::string(n, ' '); }

} // namespace

TEST(FormatText, Templates)
{
    struct Case { const char* templ; std::string want; };
    // A title is 30 wide by default, so "Song" gets 26 blanks. Width 0 or an unknown alignment
    // also gives that default, while L with a negative or unreadable width adds no padding.
    // Centring puts the odd fill character on the right: width 7 leaves three, one before and two
    // after. Text that is too long keeps its left part, even when aligned right. Numeric items use
    // the value modulo 256, so 321 gives 65, which is "A", and a result of 0 becomes 1. Unknown
    // names stay as they were typed.
    const Case cases[] = {
        // Plain text and the item syntax
        {"", ""},
        {"no items", "no items"},
        {"100%% sure", "100% sure"},
        {"ab%TITLE", "ab" + std::string(kNoEnd)},
        {"%T,T% and %", "Song and " + std::string(kNoEnd)},
        {"%FOO,L,5%", "%FOO,L,5%"},
        {"%TITLE:L%", "%TITLE:L%"},
        {"%-5%", "%-5%"},
        // Alignment, width and fill
        {"%TITLE%", "Song" + Blanks(26)},
        {"%title%", "Song" + Blanks(26)},
        {"% Title %", "Song" + Blanks(26)},
        {"%TITLE,L%", "Song"},
        {"%TITLE,R,6,.%", "..Song"},
        {"%TITLE,C,8,-%", "--Song--"},
        {"%TITLE,C,7,-%", "-Song--"},
        {"%TITLE,C,3,-%", "Son"},
        {"%TITLE,L:20%", "Song" + Blanks(16)},
        {"%TITLE,,20%", "Song" + Blanks(26)},
        {"%TITLE,X,20%", "Song" + Blanks(26)},
        {"%TITLE,T,20%", "Song"},
        {"%TITLE,Left,5%", "Song "},
        {"%TITLE,right,5,*%", "*Song"},
        {"%TITLE,c,6,ab%", "aSonga"},
        {"%TITLE,L,0%", "Song" + Blanks(26)},
        {"%TITLE,L,-3%", "Song"},
        {"%TITLE,L,x%", "Song"},
        {"%TITLE,R,6, %", "  Song"},
        {"%LENGTH,R,3%", "400"},
        {"%L%", "  4000000"},
        // Widths above 4096 are 4096, whatever their number of digits
        {"%TITLE,L,4096%", "Song" + Blanks(4092)},
        {"%TITLE,L,4097%", "Song" + Blanks(4092)},
        {"%TITLE,L,2147483647%", "Song" + Blanks(4092)},
        {"%TITLE,R,99999999999999999999,.%", std::string(4092, '.') + "Song"},
        {"%TITLE,C,2147483648,-%", std::string(2046, '-') + "Song" + std::string(2046, '-')},
        {"%TITLE,L,-2147483649%", "Song"},
        // Numbers as characters (Windows-1252 codes)
        {"%65%", "A"},
        {"%321%", "A"},
        {"%256%", "\x01"},
        {"%0%", "\x01"},
        {"%1.5%", "\x01"},
        {"%200%", "\xC3\x88"},
        {"%128%", "\xE2\x82\xAC"},
        {"%65,R,3%", "  A"},
        // Keywords
        {"%NL%%#%%TB%", "\r\n\t"},
        {"%FN%", "a.mp3" + Blanks(35)},
        {"%FP,T%|%VL,T%", "/music/rock/|MUSIC"},
        {"%A,T%|%ALB,T%|%Y%|%CMNT,T%", "Artist|Album|1999|Nice"},
        {"%G%", "Rock" + Blanks(21)},
        {"%GNR%|%TR%|%D%", " 17|  5|3725"},
        {"%DC%|%DF%", "3,725|02:05"},
        {"%LC%|%LK%|%LKC%|%LM%", "   4,000,000|  3906|   3,906|  3.8"},
        {"%FD%|%FT%", "17.01.2025|14:03:59"},
        {"%V%|%LY%|%LYN%|%SR%|%SRK%", "1.0|III|3|44100|44.1"},
        {"%EP%|%EP*%|%C%|%C*%|%O%|%O*%", "Yes|*|No | |Yes|*"},
        {"%M%|%S%|%BR%|%FL%", "Joint-Stereo|Stereo|128| 417"},
        {"%SLN%|%SL%|%SL*%|%VD%|%VD*%", "  0|No |   |Yes|*  "},
        {"%VBR%|%VB%|%vb,R,5,.%|%VBR,T%", "No |No |...No|No"},
    };
    // One object serves all cases, so an expansion must leave nothing behind that alters the next.
    TMPEGAudio a;
    Fill(a);
    for (const auto& c : cases) {
        EXPECT_EQ(a.FormatText(c.templ), c.want) << "template: " << c.templ;
        // Parsed once, expanded the same way.
        EXPECT_EQ(a.FormatText(TTextTemplate(c.templ)), c.want) << "parsed template: " << c.templ;
    }
}

TEST(FormatText, ATemplateParsedOnceServesManyObjects)
{
    // Shared and const, so both objects can use the same parsed form while each fills in its own
    // values.
    const auto parsed = std::make_shared<const TTextTemplate>("%T,T%|%BR%|%65%|%FOO%|%%");
    TMPEGAudio a, b;
    Fill(a);
    Fill(b);
    b.Info.Title = "Other";
    a.UseTemplate(parsed);
    b.UseTemplate(parsed);
    EXPECT_EQ(a.Template, parsed->Text());
    // The template shows no genre. The setter is called because it rebuilds FormattedText.
    a.SetGenre(1);
    b.SetGenre(1);
    EXPECT_EQ(a.FormattedText, "Song|128|A|%FOO%|%");
    EXPECT_EQ(b.FormattedText, "Other|128|A|%FOO%|%");
    // A template changed afterwards is parsed anew.
    a.Template = "<%T,T%>";
    a.SetGenre(2);
    EXPECT_EQ(a.FormattedText, "<Song>");
    // Clears the template text, and the next setter then leaves FormattedText empty.
    a.UseTemplate(nullptr);
    a.SetGenre(3);
    EXPECT_EQ(a.Template, "");
    EXPECT_EQ(a.FormattedText, "");
}

// A template shows tag fields exactly when the merged tags change its text:
// one without them may skip reading the ID3v2 tag.
TEST(FormatText, ATemplateSaysWhetherItShowsTagFields)
{
    TMPEGAudio plain, merged;
    Fill(plain);
    Fill(merged);
    // The values differ from those in Fill, so an item that takes a merged value must change the
    // text.
    merged.Merged = TMergedTags{"MT", "MA", "MAlb", "2024", "MC", "MG", "MAA", "MCmp", 9u, 12u, 2u, 3u};
    // The genre number counts as no tag field, though the genre name does. Unknown items and an
    // item without its end do not count either.
    const std::pair<const char*, bool> cases[] = {
        {"%T%", true}, {"%A,T%", true}, {"<%ALB%>", true}, {"%Y%", true}, {"%CMNT%", true}, {"%G%", true},
        {"%TR,R,2,0%", true}, {"%TT%", true}, {"%DN%", true}, {"%DT%", true}, {"%AA%", true}, {"%CMP%", true},
        {"%FN% %D% %BR%", false}, {"%GNR%|%FP%|%VL%|%L%|%FD%", false}, {"%65%%NL%%TB%", false},
        {"%FOO% 100%% %T", false}, {"", false},
    };
    for (const auto& [text, shows] : cases) {
        SCOPED_TRACE(text);
        const TTextTemplate t(text);
        EXPECT_EQ(t.ShowsTagFields(), shows);
        // Ties the flag to behaviour: the two objects must give different texts exactly when it is
        // set.
        EXPECT_EQ(plain.FormatText(t) != merged.FormatText(t), shows);
    }
}

TEST(FormatText, TagTextsAreWindows1252AndWidthsCountCharacters)
{
    TMPEGAudio a;
    Fill(a);
    // Six characters in six bytes, which become nine bytes in UTF-8. Padding to 8 must therefore
    // add two blanks, and a cut to 4 must keep both bytes of the accented letter.
    a.Info.Title = "Caf\xE9 \x80";
    struct Case { const char* templ; std::string want; };
    // The fill may itself be a character of several bytes. The literal in the last case is split
    // because a hex escape would otherwise take in the letters that follow.
    const Case cases[] = {
        {"%T,T%", "Caf\xC3\xA9 \xE2\x82\xAC"},
        {"%T,R,8%", "  Caf\xC3\xA9 \xE2\x82\xAC"},
        {"%T,L,4%", "Caf\xC3\xA9"},
        {"%T,C,10,\xC3\xA9%", "\xC3\xA9\xC3\xA9" "Caf\xC3\xA9 \xE2\x82\xAC\xC3\xA9\xC3\xA9"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(a.FormatText(c.templ), c.want) << "template: " << c.templ;
}

TEST(FormatText, ObjectThatNeverLoaded)
{
    TMPEGAudio a;
    // A date value of zero is 30.12.1899, and genre 0 is Blues. The title is empty here, as no
    // load has put a file name in it.
    EXPECT_EQ(a.FormatText("%FD%|%FT%|%VD%|%G,T%|%T,T%|%V%"), "30.12.1899|00:00:00|No |Blues||Unk");
}

TEST(FormatText, RefreshedByResetAndSettersNotByTitle)
{
    TMPEGAudio a;
    a.Template = "[%A,T%]";
    a.ResetData();
    // The outer brackets come from the template, the inner ones from the placeholder artist.
    EXPECT_EQ(a.FormattedText, "[[notag]]");
    a.SetArtist("Someone");
    EXPECT_EQ(a.FormattedText, "[Someone]");
    a.Template = "[%T,T%]";
    a.Info.Title = "Direct";
    // Neither the new template nor the directly assigned title shows until the next setter.
    EXPECT_EQ(a.FormattedText, "[Someone]");
    a.SetGenre(3);
    EXPECT_EQ(a.FormattedText, "[Direct]");
}
