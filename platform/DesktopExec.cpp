#include "platform/DesktopExec.h"

#include <optional>

namespace platform {

namespace {

// The escapes of a key file's string values: \s \n \t \r \\.
std::string UnescapeValue(std::string_view value)
{
    std::string out;
    out.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '\\' || i + 1 == value.size()) {
            out += value[i];
            continue;
        }
        switch (const char c = value[++i]) {
        case 's': out += ' '; break;
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case 'r': out += '\r'; break;
        case '\\': out += '\\'; break;
        default: // not an escape of the key file: left for the quoting rules
            out += '\\';
            out += c;
        }
    }
    return out;
}

// One argument as written, and whether any of it was quoted (field codes
// are expanded outside quotes only).
struct TWord {
    std::string Text;
    std::vector<bool> Quoted; // per character of Text
};

// Splits by the Exec quoting rules: arguments apart by blanks; inside
// double quotes a backslash takes the next character literally.
std::optional<std::vector<TWord>> SplitWords(std::string_view line)
{
    std::vector<TWord> words;
    TWord word;
    bool inWord = false, quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted) {
            if (c == '"') {
                quoted = false;
            } else {
                const char literal = (c == '\\' && i + 1 < line.size()) ? line[++i] : c;
                word.Text += literal;
                word.Quoted.push_back(true);
            }
        } else if (c == '"') {
            quoted = inWord = true;
        } else if (c == ' ' || c == '\t' || c == '\n') {
            if (inWord)
                words.push_back(std::move(word));
            word = {};
            inWord = false;
        } else {
            word.Text += c;
            word.Quoted.push_back(false);
            inWord = true;
        }
    }
    if (quoted)
        return std::nullopt;
    if (inWord)
        words.push_back(std::move(word));
    return words;
}

} // namespace

std::vector<std::string> ExecArguments(std::string_view exec, const TDesktopEntryFacts& facts)
{
    const auto words = SplitWords(UnescapeValue(exec));
    if (!words)
        return {};
    std::vector<std::string> args;
    for (const TWord& w : *words) {
        std::string arg;
        bool onlyCodes = !w.Text.empty(); // made of field codes alone ("" stays)
        for (std::size_t k = 0; k < w.Text.size(); ++k) {
            if (w.Text[k] != '%' || w.Quoted[k] || k + 1 == w.Text.size()) {
                arg += w.Text[k];
                onlyCodes = false;
                continue;
            }
            switch (w.Text[++k]) {
            case '%': arg += '%'; onlyCodes = false; break;
            case 'i':
                // "--icon" and the icon as two arguments, on its own only.
                if (!facts.Icon.empty() && w.Text.size() == 2) {
                    args.emplace_back("--icon");
                    args.push_back(facts.Icon);
                }
                break;
            case 'c': arg += facts.Name; onlyCodes = false; break;
            case 'k': arg += facts.Location; onlyCodes = false; break;
            default: break; // files (none here), deprecated and unknown codes
            }
        }
        if (!onlyCodes)
            args.push_back(std::move(arg));
    }
    return args;
}

std::string CommandLineText(const std::vector<std::string>& arguments)
{
    std::string text;
    for (const std::string& a : arguments) {
        if (!text.empty())
            text += ' ';
        if (!a.empty() && a.find_first_of(" \t\n\"\\'") == std::string::npos) {
            text += a;
            continue;
        }
        text += '"';
        for (char c : a) {
            if (c == '"' || c == '\\')
                text += '\\';
            text += c;
        }
        text += '"';
    }
    return text;
}

} // namespace platform
