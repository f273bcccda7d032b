// The text template engine of TMPEGAudio: plain text is copied, every item
// between two percent signs (%KEYWORD[,A[,W[,F]]]%, or A:W) is replaced by a
// value of the record laid out in a column.
#include "mpegaudio/TemplateEngine.h"

#include "mpegaudio/MPEGAudio.h"
#include "platform/DateTime.h"
#include "platform/Locale.h"
#include "platform/Path.h"
#include "platform/Charset.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace mpegaudio {

namespace {

// Takes the place of everything from a percent sign without a partner to the end of the template,
// so the text after that sign does not reach the output.
constexpr std::string_view kNoEnd = "<<<ERROR!!! No end of item definition!>>>";
// A column is at most this many characters wide: a larger width is taken as
// this one, so no template can make the engine allocate without bound.
constexpr int kMaxWidth = 4096;

// Tells ItemText which value to produce. Char has no row in kKeywords, because it is matched by
// its digits and not by a name.
enum class Key {
    Char, NewLine, SoftNewLine, Tab, FileName, FilePath, VolumeLabel, Title, Artist, Album, Year,
    Comment, Genre, GenreNr, Track, Duration, DurationComma, DurationForm, Length, FileDate,
    FileTime, LengthComma, LengthKB, LengthKBComma, LengthMB, Version, Layer, LayerNr, SampleRate,
    SampleRateKB, ErrorProt, ErrorProtStar, Copyright, CopyrightStar, Original, OriginalStar, Mode,
    Stereo, BitRate, VBR, FrameLength, SelectedNr, Selected, SelectedStar, Valid, ValidStar,
    TrackTotal, Disc, DiscTotal, AlbumArtist, Composer,
};

// One keyword with its long and short spelling. Width and Align are the column used when an item
// gives no alignment letter; Width also stands in for a given width of 0.
struct Keyword {
    std::string_view Name;
    std::string_view Short;
    Key Value;
    int Width;
    char Align;
};

// Both spellings are in upper case because FindKeyword compares exactly and ParseItem raises the
// word first. A parsed item keeps its row's index in this table, so ShowsTagFields and ItemText
// must index the same table.
const Keyword kKeywords[] = {
    {"NEWLINE", "NL", Key::NewLine, 2, 'L'},
    {"SOFTNEWLINE", "#", Key::SoftNewLine, 0, 'L'},
    {"TAB", "TB", Key::Tab, 1, 'L'},
    {"FILENAME", "FN", Key::FileName, 40, 'L'},
    {"FILEPATH", "FP", Key::FilePath, 40, 'L'},
    {"VOLUMELABEL", "VL", Key::VolumeLabel, 11, 'L'},
    {"TITLE", "T", Key::Title, 30, 'L'},
    {"ARTIST", "A", Key::Artist, 30, 'L'},
    {"ALBUM", "ALB", Key::Album, 35, 'L'},
    {"YEAR", "Y", Key::Year, 4, 'L'},
    {"COMMENT", "CMNT", Key::Comment, 30, 'L'},
    {"GENRE", "G", Key::Genre, 25, 'L'},
    {"GENRENR", "GNR", Key::GenreNr, 3, 'R'},
    {"TRACK", "TR", Key::Track, 3, 'R'},
    {"TRACKTOTAL", "TT", Key::TrackTotal, 3, 'R'},
    {"DISC", "DN", Key::Disc, 3, 'R'},
    {"DISCTOTAL", "DT", Key::DiscTotal, 3, 'R'},
    {"ALBUMARTIST", "AA", Key::AlbumArtist, 30, 'L'},
    {"COMPOSER", "CMP", Key::Composer, 30, 'L'},
    {"DURATION", "D", Key::Duration, 4, 'R'},
    {"DURATIONCOMMA", "DC", Key::DurationComma, 5, 'R'},
    {"DURATIONFORM", "DF", Key::DurationForm, 5, 'R'},
    {"LENGTH", "L", Key::Length, 9, 'R'},
    {"FILEDATE", "FD", Key::FileDate, 10, 'L'},
    {"FILETIME", "FT", Key::FileTime, 8, 'L'},
    {"LENGTHCOMMA", "LC", Key::LengthComma, 12, 'R'},
    {"LENGTHKB", "LK", Key::LengthKB, 6, 'R'},
    {"LENGTHKBCOMMA", "LKC", Key::LengthKBComma, 8, 'R'},
    {"LENGTHMB", "LM", Key::LengthMB, 5, 'R'},
    {"VERSION", "V", Key::Version, 3, 'L'},
    {"LAYER", "LY", Key::Layer, 3, 'L'},
    {"LAYERNR", "LYN", Key::LayerNr, 1, 'L'},
    {"SAMPLERATE", "SR", Key::SampleRate, 5, 'R'},
    {"SAMPLERATEKB", "SRK", Key::SampleRateKB, 4, 'R'},
    {"ERRORPROT", "EP", Key::ErrorProt, 3, 'L'},
    {"ERRORPROT*", "EP*", Key::ErrorProtStar, 1, 'L'},
    {"COPYRIGHT", "C", Key::Copyright, 3, 'L'},
    {"COPYRIGHT*", "C*", Key::CopyrightStar, 1, 'L'},
    {"ORIGINAL", "O", Key::Original, 3, 'L'},
    {"ORIGINAL*", "O*", Key::OriginalStar, 1, 'L'},
    {"MODE", "M", Key::Mode, 12, 'L'},
    {"STEREO", "S", Key::Stereo, 6, 'L'},
    {"BITRATE", "BR", Key::BitRate, 3, 'R'},
    {"VBR", "VB", Key::VBR, 3, 'L'},
    {"FRAMELENGTH", "FL", Key::FrameLength, 4, 'R'},
    {"SELECTEDNR", "SLN", Key::SelectedNr, 3, 'R'},
    {"SELECTED", "SL", Key::Selected, 3, 'L'},
    {"SELECTED*", "SL*", Key::SelectedStar, 3, 'L'},
    {"VALID", "VD", Key::Valid, 3, 'L'},
    {"VALID*", "VD*", Key::ValidStar, 3, 'L'},
};
// A number keyword: the character of that code.
constexpr Keyword kCharKeyword = {"", "", Key::Char, 1, 'L'};

const Keyword* FindKeyword(std::string_view word)
{
    // An empty word passes this test too, so ParseItem deals with empty words before it calls.
    if (word.find_first_not_of("0123456789.") == std::string_view::npos)
        return &kCharKeyword;
    for (const auto& k : kKeywords)
        if (word == k.Name || word == k.Short)
            return &k;
    return nullptr;
}


// A field that was left out reads as an empty one, so an item may stop after any option.
std::string_view FieldAt(const std::vector<std::string_view>& fields, std::size_t i)
{
    return i < fields.size() ? fields[i] : std::string_view();
}

// A decimal integer with an optional sign; -1 when it is none; a width above
// kMaxWidth, however many digits it has, is kMaxWidth and a negative one -1.
int ParseWidth(std::string_view text)
{
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    // An empty field or a lone sign is no number. The -1 makes ItemText return the bare value, so
    // "%T,R%" gives the title without a column.
    if (i == text.size())
        return -1;
    long long v = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9')
            return -1;
        // Holding the value at 4097 at each step keeps the product within 40979, so no run of
        // digits can overflow, while the loop still sees a later character that is not a digit.
        v = std::min<long long>(v * 10 + (text[i] - '0'), kMaxWidth + 1LL);
    }
    // "-0" counts as 0, which ParseItem turns into the keyword's own width.
    if (negative)
        return v == 0 ? 0 : -1;
    return static_cast<int>(std::min<long long>(v, kMaxWidth));
}

// The character of a number keyword, as UTF-8: its code modulo 256 in
// the tag character set, code 0 becoming 1; a number with a point gives
// code 1.
std::string CharOfNumber(std::string_view digits)
{
    unsigned code = 0;
    for (char c : digits) {
        if (c == '.')
            return platform::TagToUtf8("\x01");
        // Reducing at each digit gives the same remainder as reducing the whole number and cannot
        // overflow: "321" goes 3, 32, 321 % 256 = 65, the code of "A".
        code = (code * 10 + static_cast<unsigned>(c - '0')) % 256;
    }
    // Multiples of 256 end here as well as a plain 0. A zero byte is thus not produced.
    if (code == 0)
        code = 1;
    const char byte = static_cast<char>(code);
    return platform::TagToUtf8(std::string_view(&byte, 1));
}

std::string Decimal(long long v)
{
    return std::to_string(v);
}

// A whole number with the locale's thousands separator ("%n" with no
// decimals, leading blanks removed).
std::string Thousands(double value)
{
    // Rounds half away from zero, so 1.5 becomes 2.
    long long v = std::llround(value);
    const bool negative = v < 0;
    std::string digits = std::to_string(negative ? -v : v);
    std::string out;
    const char sep = platform::ThousandSeparator();
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A separator goes before a digit when the digits left, this one included, are a multiple
        // of three: 1234567 gets one at 6 left and one at 3 left. The sign is kept out of the
        // count and added at the end.
        if (i > 0 && (digits.size() - i) % 3 == 0)
            out += sep;
        out += digits[i];
    }
    return negative ? "-" + out : out;
}

// One decimal with the locale's decimal separator ("%.1f"), given as a
// whole number of tenths (rounded half away from zero by the caller, from
// quotients that are exact in binary).
std::string OneDecimal(long long tenths)
{
    // The sign is handled apart because whole division would lose it: -5 tenths has a whole part
    // of 0 and must still give "-0.5".
    const long long a = tenths < 0 ? -tenths : tenths;
    return (tenths < 0 ? "-" : "") + std::to_string(a / 10) + platform::DecimalSeparator() + std::to_string(a % 10);
}

std::string TwoDigits(int v)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d", v);
    return buf;
}

std::string_view NameOf(const std::array<std::string_view, 4>& names, unsigned index)
{
    // The index comes from record fields, so a value beyond the four names gives a word instead of
    // a read past the array.
    return index < names.size() ? names[index] : std::string_view("Unknown");
}

std::string TagText(std::string_view bytes)
{
    // The field is cut and trimmed as raw bytes first, so padding after a zero byte is not
    // converted.
    return platform::TagToUtf8(TidyField(bytes, false));
}

std::string YesNo(bool b) { return b ? "Yes" : "No"; }
std::string Star(bool b) { return b ? "*" : " "; }

} // namespace

std::string TidyField(std::string_view text, bool upper)
{
    // The cut at the first zero byte comes before the trimming, so that blanks standing in front
    // of the zero become trailing ones and go as well: "AB", two blanks and a zero give "AB".
    if (const auto z = text.find('\0'); z != std::string_view::npos)
        text = text.substr(0, z);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    std::string out(text);
    // Only the ASCII letters change; the bytes of multi-byte UTF-8 characters lie outside a to z
    // and stay whole.
    if (upper)
        for (char& c : out)
            if (c >= 'a' && c <= 'z')
                c = static_cast<char>(c - 'a' + 'A');
    return out;
}

std::optional<TTemplateKeyword> FindTemplateKeyword(std::string_view word)
{
    // The word is compared as it is given, without the trimming and upper-casing that ParseItem
    // does. A number yields an entry with an empty name, width 1 and alignment L.
    const Keyword* key = FindKeyword(word);
    if (!key)
        return std::nullopt;
    return TTemplateKeyword{key->Name, key->Width, key->Align};
}

std::string LayOut(std::string_view value, char alignment, int width, std::string_view fill)
{
    // The bare value, neither cut nor padded. ParseWidth's -1 and the letter T both lead here.
    if (alignment == 'T' || width < 0)
        return std::string(value);
    const std::size_t n = static_cast<std::size_t>(width);
    // Widths count characters, not bytes, so that columns line up when the value holds multi-byte
    // UTF-8. The same holds for the cut below.
    const std::size_t length = platform::Utf8Length(value);
    if (length >= n)
        return std::string(platform::Utf8Left(value, n));
    auto fills = [&](std::size_t count) {
        // A one-byte fill takes the short way. A multi-byte fill character is repeated whole, once
        // for each missing column.
        if (fill.size() == 1)
            return std::string(count, fill[0]);
        std::string s;
        s.reserve(count * fill.size());
        for (std::size_t i = 0; i < count; ++i)
            s += fill;
        return s;
    };
    const std::size_t pad = n - length;
    switch (alignment) {
    case 'R':
        return fills(pad) + std::string(value);
    case 'C':
        // An odd remainder goes to the right: 5 missing columns become 2 before the value and 3
        // after it.
        return fills(pad / 2) + std::string(value) + fills(pad - pad / 2);
    default:
        return std::string(value) + fills(pad);
    }
}

// Parses the template once into pieces of plain text and items, which FormatText can then lay out
// for record after record without parsing again.
TTextTemplate::TTextTemplate(std::string_view templ) : FText(templ)
{
    auto plain = [this](std::string_view text) {
        if (text.empty())
            return;
        // Neighbouring plain text is joined into one piece, so an unknown item or a "%%" does not
        // split the text around it.
        if (FPieces.empty() || FPieces.back().IsItem)
            FPieces.push_back({false, std::string(text), {}});
        else
            FPieces.back().Text += text;
    };
    std::size_t pos = 0;
    for (;;) {
        const auto open = templ.find('%', pos);
        if (open == std::string_view::npos) {
            plain(templ.substr(pos));
            return;
        }
        plain(templ.substr(pos, open - pos));
        const auto close = templ.find('%', open + 1);
        if (close == std::string_view::npos) {
            plain(kNoEnd);
            return;
        }
        Piece piece;
        std::string text;
        // When ParseItem refuses the item it supplies the text to show instead: "%" for "%%", or
        // the unknown item as it was written.
        if (ParseItem(templ.substr(open, close - open + 1), piece.Options, text)) {
            piece.IsItem = true;
            FPieces.push_back(std::move(piece));
        } else {
            plain(text);
        }
        // The closing sign is used up even when the item was unknown, so it cannot open the next
        // one: "%FOO%TITLE%" gives "%FOO%TITLE" and then the error text for the last sign.
        pos = close + 1;
    }
}

bool TTextTemplate::ShowsTagFields() const
{
    for (const Piece& piece : FPieces) {
        // A number keyword has the index -1 and no row in the table, so it must be passed over
        // before the lookup below.
        if (!piece.IsItem || piece.Options.Keyword < 0)
            continue;
        switch (kKeywords[piece.Options.Keyword].Value) {
        // These are the keywords for which ItemText consults Merged. A keyword that starts to read
        // Merged has to be added here too.
        case Key::Title: case Key::Artist: case Key::Album: case Key::Year: case Key::Comment: case Key::Genre:
        case Key::Track: case Key::TrackTotal: case Key::Disc: case Key::DiscTotal: case Key::AlbumArtist:
        case Key::Composer:
            return true;
        default:
            break;
        }
    }
    return false;
}

bool TTextTemplate::ParseItem(std::string_view item, Item& options, std::string& plain)
{
    std::string_view content = item;
    // The enclosing signs are optional, so FormatItem accepts an item with or without them.
    if (content.size() >= 2 && content.front() == '%' && content.back() == '%')
        content = content.substr(1, content.size() - 2);

    // The text is split twice because a colon may separate alignment and width, yet may also be
    // the fill: in "T,R,20,:" the fourth comma field is ":". The keyword itself must end at a
    // comma, as "T:R:20" is looked up as one word.
    const auto byComma = SplitItemOptions(content, ",");
    const auto byCommaColon = SplitItemOptions(content, ",:");
    std::string word = TidyField(FieldAt(byComma, 0), true);
    if (word.empty()) {
        plain = "%";
        return false;
    }

    const Keyword* key = FindKeyword(word);
    if (!key) {
        // Uses the content as it was written, not the tidied upper-case word, so an unknown item
        // keeps its case and blanks.
        plain = "%" + std::string(content) + "%";
        return false;
    }

    char alignment = key->Align;
    int width = key->Width;
    const std::string alignField = TidyField(FieldAt(byCommaColon, 1), true);
    const char letter = alignField.empty() ? ' ' : alignField.front();
    // Only the first letter of the field counts. Without one of these four the width field is not
    // read either, so "T,,20" keeps the keyword's own 30 columns.
    if (letter == 'C' || letter == 'L' || letter == 'R' || letter == 'T') {
        alignment = letter;
        width = ParseWidth(TidyField(FieldAt(byCommaColon, 2), true));
    }
    const std::string fillField = TidyField(FieldAt(byComma, 3), false);
    // The number keyword lies outside the table, so pointer subtraction would be undefined for it;
    // -1 marks it instead.
    options.Keyword = key == &kCharKeyword ? -1 : static_cast<int>(key - kKeywords);
    options.Word = std::move(word);
    options.Align = alignment;
    // A width of 0 asks for the keyword's own width with the chosen alignment: "T,R,0" is 30
    // columns, aligned right.
    options.Width = width == 0 ? key->Width : width; // below 0: the bare value
    // A fill of blanks is trimmed to nothing and becomes one blank again. A longer fill is reduced
    // to its first character.
    options.Fill = fillField.empty() ? std::string(" ") : std::string(platform::Utf8Left(fillField, 1));
    return true;
}

std::string TMPEGAudio::FormatText(std::string_view templ) const
{
    // Parses the template on each call; the overload below spares that when one template serves
    // many records.
    return FormatText(TTextTemplate(templ));
}

std::string TMPEGAudio::FormatText(const TTextTemplate& templ) const
{
    std::string result;
    for (const TTextTemplate::Piece& piece : templ.Pieces())
        result += piece.IsItem ? ItemText(piece.Options) : piece.Text;
    return result;
}

std::string TMPEGAudio::FormatItem(std::string_view item) const
{
    TTextTemplate::Item options;
    std::string plain;
    if (!TTextTemplate::ParseItem(item, options, plain))
        return plain;
    return ItemText(options);
}

// Picks the value, passes it through the filter and then lays it out. The item must come from
// ParseItem, since its index is used without a range check.
std::string TMPEGAudio::ItemText(const TTextTemplate::Item& item) const
{
    const Keyword* key = item.Keyword < 0 ? &kCharKeyword : &kKeywords[item.Keyword];
    const std::string& word = item.Word;
    std::string value;
    switch (key->Value) {
    case Key::Char: value = CharOfNumber(word); break;
    case Key::NewLine: value = "\r\n"; break;
    // The value stays empty and the default width is 0, so nothing is shown unless the item asks
    // for a column, which is then all fill.
    case Key::SoftNewLine: break;
    case Key::Tab: value = "\t"; break;
    case Key::FileName: value = platform::ExtractFileName(Info.FileName); break;
    case Key::FilePath: value = platform::ExtractFilePath(Info.FileName); break;
    case Key::VolumeLabel: value = platform::ExtractFileName(Info.VolumeLabel); break;
    // A merged field goes before the record's own, field by field. It is tidied but not converted,
    // while the record's bytes pass through TagToUtf8.
    case Key::Title: value = Merged && Merged->Title ? TidyField(*Merged->Title, false) : TagText(Info.Title); break;
    case Key::Artist: value = Merged && Merged->Artist ? TidyField(*Merged->Artist, false) : TagText(Info.Artist); break;
    case Key::Album: value = Merged && Merged->Album ? TidyField(*Merged->Album, false) : TagText(Info.Album); break;
    case Key::Year: value = Merged && Merged->Year ? TidyField(*Merged->Year, false) : TagText(Info.Year); break;
    case Key::Comment: value = Merged && Merged->Comment ? TidyField(*Merged->Comment, false) : TagText(Info.Comment); break;
    case Key::Genre: value = Merged && Merged->Genre ? TidyField(*Merged->Genre, false) : GenreText(); break;
    case Key::GenreNr: value = Decimal(Info.Genre); break;
    case Key::Track: value = Merged && Merged->Track ? Decimal(*Merged->Track) : Decimal(Info.Track); break;
    // The record is not consulted for these totals and disc numbers; without a merged value they
    // show as 0.
    case Key::TrackTotal: value = Decimal(Merged ? Merged->TrackTotal.value_or(0) : 0); break;
    case Key::Disc: value = Decimal(Merged ? Merged->Disc.value_or(0) : 0); break;
    case Key::DiscTotal: value = Decimal(Merged ? Merged->DiscTotal.value_or(0) : 0); break;
    case Key::AlbumArtist: value = Merged && Merged->AlbumArtist ? TidyField(*Merged->AlbumArtist, false) : ""; break;
    case Key::Composer: value = Merged && Merged->Composer ? TidyField(*Merged->Composer, false) : ""; break;
    case Key::Duration: value = Decimal(Info.Duration); break;
    case Key::DurationComma: value = Thousands(Info.Duration); break;
    case Key::DurationForm:
        // Whole hours are dropped: 3725 seconds leave 125 for the minutes and 5 for the seconds,
        // which gives "02:05".
        value = TwoDigits(Info.Duration % 3600 / 60) + ":" + TwoDigits(Info.Duration % 60);
        break;
    case Key::Length: value = Decimal(Info.FileLength); break;
    case Key::FileDate: {
        int y, m, d;
        platform::DecodeDate(FileDateTime, y, m, d);
        char buf[32];
        std::snprintf(buf, sizeof buf, "%02d.%02d.%04d", d, m, y);
        value = buf;
        break;
    }
    case Key::FileTime: {
        int h, n, s, ms;
        platform::DecodeTime(FileDateTime, h, n, s, ms);
        value = TwoDigits(h) + ":" + TwoDigits(n) + ":" + TwoDigits(s);
        break;
    }
    case Key::LengthComma: value = Thousands(Info.FileLength); break;
    case Key::LengthKB: value = Decimal(Info.FileLength / 1024); break;
    // Rounds, whereas LENGTHKB cuts off: 1536 bytes show as 2 here and as 1 there.
    case Key::LengthKBComma: value = Thousands(Info.FileLength / 1024.0); break;
    // Counts tenths of 1048576 bytes: 3670016 bytes are 35 tenths, shown as 3.5 with the locale's
    // separator.
    case Key::LengthMB: value = OneDecimal(std::llround(Info.FileLength * 10.0 / 1048576.0)); break;
    case Key::Version: value = NameOf(VersionNames, Info.Version); break;
    case Key::Layer: value = NameOf(LayerNames, Info.Layer); break;
    case Key::LayerNr: value = Decimal(Info.Layer); break;
    case Key::SampleRate: value = Decimal(Info.SampleRate); break;
    // Hertz over 100 are tenths of a kilohertz: 44100 gives 441 and shows 44.1, while 22050 gives
    // 220.5, rounds to 221 and shows 22.1.
    case Key::SampleRateKB: value = OneDecimal(std::llround(Info.SampleRate / 100.0)); break;
    case Key::ErrorProt: value = YesNo(Info.ErrorProtection); break;
    case Key::ErrorProtStar: value = Star(Info.ErrorProtection); break;
    case Key::Copyright: value = YesNo(Info.Copyrighted); break;
    case Key::CopyrightStar: value = Star(Info.Copyrighted); break;
    case Key::Original: value = YesNo(Info.Original); break;
    case Key::OriginalStar: value = Star(Info.Original); break;
    case Key::Mode: value = NameOf(ModeNames, Info.Mode); break;
    case Key::Stereo: value = Info.Mode == 3 ? "Mono" : "Stereo"; break;
    case Key::BitRate: value = Decimal(Info.BitRate); break;
    case Key::FrameLength: value = Decimal(Info.FrameLength); break;
    case Key::SelectedNr: value = Decimal(Info.Selected); break;
    case Key::VBR: value = YesNo(Info.VBR); break;
    case Key::Selected: value = YesNo(Info.Selected != 0); break;
    case Key::SelectedStar: value = Star(Info.Selected != 0); break;
    case Key::Valid: value = YesNo(IsValid()); break;
    case Key::ValidStar: value = Star(IsValid()); break;
    }

    const bool ownText = key->Value == Key::Char || key->Value == Key::NewLine ||
                         key->Value == Key::SoftNewLine || key->Value == Key::Tab;
    // The filter sees only values taken from the record or the merged tags, not characters the
    // template itself asks for. It runs before the layout, so the column is measured on the
    // filtered text and the fill is not filtered.
    if (InsertedTextFilter && !ownText)
        value = InsertedTextFilter(value);
    if (item.Width < 0)
        return value;
    return LayOut(value, item.Align, item.Width, item.Fill);
}

// Gives one field more than there are delimiters, empty ones included, so positions stay fixed:
// "T,,5" is "T", "" and "5". The fields are views into `text`, which must outlive them.
std::vector<std::string_view> SplitItemOptions(std::string_view text, std::string_view delimiters)
{
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    for (;;) {
        const auto p = text.find_first_of(delimiters, start);
        fields.push_back(text.substr(start, p == std::string_view::npos ? std::string_view::npos : p - start));
        if (p == std::string_view::npos)
            return fields;
        start = p + 1;
    }
}

} // namespace mpegaudio
