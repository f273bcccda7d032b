/*
 * Parses a rename pattern into parts split at "/", each a row of literal and item pieces, and
 * supplies ready patterns and menu entries. TParser walks the text once: Literal and Item add
 * pieces to the last part, and EndPart checks that part when a "/" or the end of the text closes
 * it. These methods share FResult; the first failure recorded there stops the walk, so later steps
 * do not overwrite it. Offsets inside are bytes, while reported positions are characters counted
 * from 1.
 */
#include "session/Pattern.h"

#include "mpegaudio/TemplateEngine.h"
#include "platform/Charset.h"

#include <algorithm>

namespace session {

namespace {

// Items whose text has no place in a file name.
bool GivesNoName(std::string_view keyword)
{
    return keyword.empty() /* a character code */ || keyword == "NEWLINE" || keyword == "SOFTNEWLINE" ||
           keyword == "TAB";
}

bool IsControl(unsigned char c) { return c < 0x20 || c == 0x7f; }

// Good for one Run, which moves the result out. It keeps only a view of the pattern text, which
// must stay alive until then.
class TParser {
public:
    explicit TParser(std::string_view text) : FText(text) { FResult.Pattern.Text = std::string(text); }

    TPatternParse Run()
    {
        if (FText.empty())
            return Fail(1, "The pattern is empty.");
        // A part has to exist before the first character is read, because Part() takes the last
        // one.
        FResult.Pattern.Parts.emplace_back();
        FPartStart = 0;
        std::size_t pos = 0;
        while (pos < FText.size() && FResult) {
            const char c = FText[pos];
            if (c == '/') {
                // The check comes before the next part is added, since EndPart looks at the last
                // part.
                EndPart(pos);
                FResult.Pattern.Parts.emplace_back();
                FPartStart = pos + 1;
                ++pos;
            } else if (c == '%') {
                pos = Item(pos);
            } else {
                const std::size_t end = std::min(FText.find_first_of("/%", pos), FText.size());
                Literal(pos, end);
                pos = end;
            }
        }
        // No "/" closes the last part, so it is checked here. After "a/" that part is empty and
        // the pattern is refused for an empty name.
        if (FResult)
            EndPart(FText.size());
        return std::move(FResult);
    }

private:
    // The character position (from 1) of byte `at`.
    std::size_t PositionOf(std::size_t at) const { return platform::Utf8Length(FText.substr(0, at)) + 1; }

    TPatternParse Fail(std::size_t position, std::string message)
    {
        FResult.Error = std::move(message);
        FResult.Position = position;
        return std::move(FResult);
    }
    // Turns a byte offset into a character position: in "é%" the "%" is at byte 2 but at position
    // 2 from 1, as "é" takes two bytes.
    void FailAt(std::size_t at, const std::string& message)
    {
        FResult.Error = message + " (position " + std::to_string(PositionOf(at)) + ")";
        FResult.Position = PositionOf(at);
    }

    std::vector<TPatternPiece>& Part() { return FResult.Pattern.Parts.back(); }

    // Joins neighbouring texts, so "50%%" is the one literal "50%". EndPart relies on this when it
    // takes a part with a single text piece as the whole part.
    void AddText(std::string_view text)
    {
        if (!Part().empty() && !Part().back().IsItem)
            Part().back().Text += text;
        else
            Part().push_back({false, std::string(text), {}});
    }

    void Literal(std::size_t begin, std::size_t end)
    {
        for (std::size_t i = begin; i < end; ++i)
            if (IsControl(static_cast<unsigned char>(FText[i])))
                return FailAt(i, "A control character is not allowed");
        AddText(FText.substr(begin, end - begin));
    }

    // The part that ends at byte `end` (a "/" or the end of the pattern).
    void EndPart(std::size_t end)
    {
        const bool last = end == FText.size();
        const char* what = last ? "name" : "folder name";
        const std::vector<TPatternPiece>& part = Part();
        if (part.empty())
            return FailAt(FPartStart, std::string("An empty ") + what);
        // What an item will put first is not known until there are values; BuildName tests the
        // finished part for a leading dot.
        if (part.front().IsItem)
            return;
        const std::string& text = part.front().Text;
        if (part.size() == 1 && (text == "." || text == ".."))
            return FailAt(FPartStart, "The " + std::string(what) + " \"" + text + "\" is refused");
        if (text.front() == '.')
            return FailAt(FPartStart, std::string("A ") + what + " may not begin with \".\"");
    }

    // The item whose "%" is at byte `open`; returns the byte after it.
    std::size_t Item(std::size_t open)
    {
        // All up to the next "%" belongs to the item, even a "/", which therefore starts no new
        // part here.
        const std::size_t close = FText.find('%', open + 1);
        if (close == std::string_view::npos) {
            FailAt(open, "A \"%\" without its closing \"%\"");
            return FText.size();
        }
        const std::string_view content = FText.substr(open + 1, close - open - 1);
        const std::string written(FText.substr(open, close - open + 1));
        // "%%" stands for a percent sign.
        if (content.empty()) {
            AddText("%");
            return close + 1;
        }
        for (std::size_t i = 0; i < content.size(); ++i)
            if (IsControl(static_cast<unsigned char>(content[i]))) {
                // Points at the character itself, where the other failures of an item point at its
                // opening "%".
                FailAt(open + 1 + i, "A control character is not allowed");
                return close + 1;
            }
        const auto byComma = mpegaudio::SplitItemOptions(content, ",");
        const std::string word = mpegaudio::TidyField(byComma[0], true);
        const auto keyword = word.empty() ? std::nullopt : mpegaudio::FindTemplateKeyword(word);
        if (!keyword) {
            FailAt(open, "The unknown item \"" + written + "\"");
            return close + 1;
        }
        if (GivesNoName(keyword->Name)) {
            FailAt(open, "The item \"" + written + "\" gives no text for a name");
            return close + 1;
        }
        TPatternItem item;
        // Stores the table's name, not the word as written, so that different spellings of one
        // item are the same keyword to NameMatch and BuildName.
        item.Keyword = std::string(keyword->Name);
        item.Written = written;
        if (byComma.size() > 1 && !Options(open, written, byComma, item))
            return close + 1;
        Part().push_back({true, {}, std::move(item)});
        return close + 1;
    }

    // The options of an item: A, A,W, A:W or A,W,F.
    bool Options(std::size_t open, const std::string& written, const std::vector<std::string_view>& byComma,
                 TPatternItem& item)
    {
        auto bad = [&](const std::string& why) {
            FailAt(open, "The item \"" + written + "\" " + why);
            return false;
        };
        std::string_view alignField = byComma[1], widthField, fillField;
        // The first field is the item's word, so four fields mean three options.
        if (byComma.size() > 4)
            return bad("has more than three options (alignment, width, fill)");
        // In the short form "R:2" one field holds both alignment and width. It must be the only
        // option and hold a single colon.
        if (const auto colon = alignField.find(':'); colon != std::string_view::npos) {
            if (byComma.size() > 2 || alignField.find(':', colon + 1) != std::string_view::npos)
                return bad("has options the engine would not read (A:W takes no fill)");
            widthField = alignField.substr(colon + 1);
            alignField = alignField.substr(0, colon);
        } else {
            if (byComma.size() > 2)
                widthField = byComma[2];
            if (byComma.size() > 3)
                fillField = byComma[3];
        }
        const std::string align = mpegaudio::TidyField(alignField, true);
        const std::string width = mpegaudio::TidyField(widthField, false);
        const std::string fill = mpegaudio::TidyField(fillField, false);
        // Only the first letter of the tidied text decides, so "LEFT" reads as L.
        if (align.empty())
            return bad("has no alignment letter (C, L, R or T)");
        if (align.front() != 'C' && align.front() != 'L' && align.front() != 'R' && align.front() != 'T')
            return bad("has the alignment \"" + std::string(alignField) + "\", not C, L, R or T");
        // Up to four digits and nothing else, so the std::stoi below can neither throw nor give a
        // negative number.
        if (!width.empty() && (width.size() > 4 || width.find_first_not_of("0123456789") != std::string::npos))
            return bad("has the width \"" + std::string(widthField) + "\", not a number up to 9999");
        if (platform::Utf8Length(fill) > 1)
            return bad("has the fill \"" + std::string(fillField) + "\", not one character");
        if (!fill.empty() && width.empty())
            return bad("has a fill but no width");
        item.Align = align.front();
        // -1 marks a width not given and differs from a written 0, for which BuildName takes the
        // keyword's own width.
        item.Width = width.empty() ? -1 : std::stoi(width);
        if (!fill.empty())
            item.Fill = fill;
        return true;
    }

    std::string_view FText;
    TPatternParse FResult;
    std::size_t FPartStart = 0;
};

// Doubles each "%" so that the parser reads it back as text: "100%" becomes "100%%".
std::string Escaped(std::string_view text)
{
    std::string out;
    for (char c : text) {
        out += c;
        if (c == '%')
            out += '%';
    }
    return out;
}

const TPatternMenuItem kMenuItems[] = {
    {"Title", "%T%"},
    {"Artist", "%A%"},
    {"Album", "%ALB%"},
    {"Album artist", "%AA%"},
    {"Composer", "%CMP%"},
    {"Year", "%Y%"},
    {"Track number", "%TR%"},
    {"Track number, two digits", "%TR,R,2,0%"},
    {"Track total", "%TT%"},
    {"Disc number", "%DN%"},
    {"Disc total", "%DT%"},
    {"Genre", "%G%"},
    {"Comment", "%CMNT%"},
    {"Bit rate", "%BR%"},
    {"Sample rate", "%SR%"},
    {"Folder separator", "/"},
};

} // namespace

std::vector<TPatternMenuItem> PatternMenuItems()
{
    std::vector<TPatternMenuItem> items;
    // An entry that ParsePattern refuses is left out of the menu. The separator is let through by
    // name, because "/" alone would be refused for its empty folder name.
    for (const TPatternMenuItem& item : kMenuItems)
        if (ParsePattern(item.Item) || item.Item == "/")
            items.push_back(item);
    return items;
}

TPatternParse ParsePattern(std::string_view text)
{
    return TParser(text).Run();
}

std::string TitlePattern()
{
    return "%T%";
}

std::string ArtistTitlePattern(std::string_view separator)
{
    // Only "%" is escaped, so a "/" in the separator still divides folder and name.
    return "%A%" + Escaped(separator) + "%T%";
}

} // namespace session
