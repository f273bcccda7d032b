/*
 * Turns a parsed pattern and one file's values into a new path for that file. BuildName puts each
 * part together from literals as they stand and values cleaned by ValueText, applies the FAT rules
 * when asked, checks the part and gives the last one the old extension. The parts are joined under
 * the old folder only after all have passed; the first trouble ends the work with a reason and no
 * path. BuildName uses the replacement text as given, so ReplacementRefusal has to be asked
 * beforehand.
 */
#include "session/NameBuilder.h"

#include "mpegaudio/TemplateEngine.h"
#include "platform/Charset.h"
#include "platform/Path.h"

namespace session {

namespace {

constexpr std::string_view kFatReplaced = "\\:*?\"<>|";

// The length of the UTF-8 character at the start of `text`; 0 for a byte
// that does not begin a valid character.
std::size_t CharLength(std::string_view text)
{
    // Only ASCII characters take one byte in UTF-8, so a single byte of 0x80 or more is no
    // character.
    const std::size_t n = platform::Utf8Left(text, 1).size();
    return n == 1 && static_cast<unsigned char>(text[0]) >= 0x80 ? 0 : n;
}

// C0 controls, DEL and the C1 controls (the ID3v1 character set's
// undefined bytes arrive as those).
bool IsControl(std::string_view ch)
{
    const auto b0 = static_cast<unsigned char>(ch[0]);
    if (ch.size() == 1)
        return b0 < 0x20 || b0 == 0x7f;
    // U+0080 to U+009F are the bytes C2 80 to C2 9F; C2 A0, the no-break space, passes.
    return ch.size() == 2 && b0 == 0xc2 && static_cast<unsigned char>(ch[1]) < 0xa0;
}

// Value text: every character that could change what the name means (a
// folder, an end, an invisible control) or is not UTF-8 becomes `with`.
std::string ValueText(std::string_view value, const std::string& with)
{
    std::string out;
    out.reserve(value.size());
    for (std::size_t i = 0; i < value.size();) {
        const std::size_t n = CharLength(value.substr(i));
        // Only the one bad byte is stepped over, so a valid character right after it is kept: "a",
        // FF, "b" becomes "a-b" with "-".
        if (n == 0) {
            out += with;
            ++i;
            continue;
        }
        const std::string_view ch = value.substr(i, n);
        if (ch == "/" || IsControl(ch))
            out += with;
        else
            out += ch;
        i += n;
    }
    return out;
}

// Going byte by byte cannot damage a longer character: the replaced characters are ASCII, and the
// bytes of longer UTF-8 characters are all 0x80 or more.
std::string FatText(std::string_view text, const std::string& with)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (kFatReplaced.find(c) != std::string_view::npos)
            out += with;
        else
            out += c;
    }
    return out;
}

// Trailing dots and blanks become `with`; what still ends the text as a
// dot or a blank (a replacement made of them) goes.
std::string FatEnd(std::string text, const std::string& with)
{
    std::size_t end = text.size();
    while (end > 0 && (text[end - 1] == '.' || text[end - 1] == ' '))
        --end;
    if (end == text.size())
        return text;
    // One replacement goes in for each byte taken off: "Live.." becomes "Live--" with "-". With
    // "." the same dots would come back, and the loop below strips them to "Live".
    const std::size_t count = text.size() - end;
    text.resize(end);
    for (std::size_t i = 0; i < count; ++i)
        text += with;
    while (!text.empty() && (text.back() == '.' || text.back() == ' '))
        text.pop_back();
    return text;
}

// The first `bytes` bytes of a UTF-8 text, never cutting a character.
std::string CutBytes(std::string text, std::size_t bytes)
{
    if (text.size() <= bytes)
        return text;
    // text[end] is the first byte to be dropped. If it continues a character, the cut lies inside
    // that character and moves back to its first byte, so the result can be shorter than `bytes`.
    std::size_t end = bytes;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xc0) == 0x80)
        --end;
    text.resize(end);
    return text;
}

std::string LowerWord(std::string_view keyword)
{
    std::string out(keyword);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// Starts from a fresh result, so parts built before the problem are not handed out.
TBuiltName Problem(TNameProblem problem, std::string reason)
{
    TBuiltName built;
    built.Problem = problem;
    built.Reason = std::move(reason);
    return built;
}

// A shown text of a name, cut for a reason.
std::string Shown(const std::string& text)
{
    if (text.size() <= 60)
        return "\"" + text + "\"";
    return "\"" + std::string(platform::Utf8Left(text, 40)) + "...\" (" + std::to_string(text.size()) + " bytes)";
}

} // namespace

// An empty text passes, as the loop never runs; replaced characters then vanish without a
// substitute.
std::string ReplacementRefusal(std::string_view text, bool fatSafe)
{
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t n = CharLength(text.substr(i));
        if (n == 0)
            return "the replacement text is not UTF-8";
        const std::string_view ch = text.substr(i, n);
        if (ch == "/" || IsControl(ch))
            return "the replacement text may not hold \"/\", a zero byte or a control character";
        if (fatSafe && kFatReplaced.find(ch[0]) != std::string_view::npos)
            return "the replacement text may not hold one of \\ : * ? \" < > | for FAT drives";
        i += n;
    }
    return {};
}

TBuiltName BuildName(const TPattern& pattern, const TNameValues& values, const std::string& oldPath,
                     const TNameOptions& options)
{
    const std::string& with = options.ReplaceWith;
    const std::string folder = platform::ExtractFilePath(oldPath);
    const std::string ext = platform::ExtractFileExt(oldPath);
    TBuiltName built;
    for (std::size_t p = 0; p < pattern.Parts.size(); ++p) {
        const bool isName = p + 1 == pattern.Parts.size();
        std::string part;
        for (const TPatternPiece& piece : pattern.Parts[p]) {
            if (!piece.IsItem) {
                part += piece.Text;
                continue;
            }
            const TPatternItem& item = piece.Item;
            const std::optional<std::string> value = values.Value(item.Keyword);
            // A missing value and an empty one are treated alike: the file gets no name rather
            // than one with a gap.
            if (!value || value->empty())
                return Problem(TNameProblem::npMissing, "no " + LowerWord(item.Keyword) + " for " + item.Written);
            // Tests the bare value, before padding or cleaning, so a value of "." is refused even
            // where other text surrounds it.
            if (*value == "." || *value == "..")
                return Problem(TNameProblem::npRefused, "the " + LowerWord(item.Keyword) + " \"" + *value +
                                                            "\" cannot be a name");
            int width = item.Width;
            // A width of 0 takes the one in the keyword table. The lookup result is used untested,
            // so Keyword must be a name the table knows, as ParsePattern stores it.
            if (width == 0)
                width = mpegaudio::FindTemplateKeyword(item.Keyword)->Width;
            // Cleaning comes after the layout so that the fill is cleaned too: a "/" used as fill
            // makes no folder.
            part += ValueText(mpegaudio::LayOut(*value, item.Align, width, item.Fill), with);
        }
        if (options.FatSafe) {
            // The order matters: replacing can lengthen the part, so the cut follows it, and the
            // cut can leave a dot or blank at the end, so FatEnd comes after both.
            part = FatText(part, with);
            // The name leaves room for its extension: with ".mp3" it may keep 251 bytes.
            if (isName)
                part = CutBytes(std::move(part), ext.size() < MaxNameBytes ? MaxNameBytes - ext.size() : 0);
            else
                part = CutBytes(std::move(part), MaxNameBytes);
            // A name followed by an extension may end in a dot or blank, since the extension then
            // ends the whole name.
            if (!isName || ext.empty())
                part = FatEnd(std::move(part), with);
        }
        const char* what = isName ? "name" : "folder name";
        // Tested before the extension is added; otherwise an empty name would pass as ".mp3".
        if (part.empty())
            return Problem(TNameProblem::npRefused, std::string("the ") + what + " would be empty");
        if (!isName && (part == "." || part == ".."))
            return Problem(TNameProblem::npRefused, "the folder name \"" + part + "\" is refused");
        // Tested on the finished part, so a dot that came from a value or from the replacement
        // text is caught as well.
        if (part.front() == '.')
            return Problem(TNameProblem::npRefused, std::string("the ") + what + " " + Shown(part) +
                                                        " would begin with \".\"");
        if (isName)
            part += ext;
        // Without FatSafe nothing was cut, so this is where a long part is stopped. Exactly 255
        // bytes still pass.
        if (part.size() > MaxNameBytes)
            return Problem(TNameProblem::npTooLong, std::string("the ") + what + " " + Shown(part) +
                                                        " is longer than 255 bytes");
        built.Parts.push_back(std::move(part));
    }
    // No separator is put between the folder and the first part, so the folder text has to bring
    // its own.
    built.Path = folder;
    for (std::size_t i = 0; i < built.Parts.size(); ++i) {
        if (i > 0)
            built.Path += '/';
        built.Path += built.Parts[i];
    }
    if (built.Path.size() >= platform::MaxPath)
        return Problem(TNameProblem::npTooLong, "the new path is longer than " +
                                                    std::to_string(platform::MaxPath - 1) + " bytes");
    return built;
}

} // namespace session
