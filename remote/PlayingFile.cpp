#include "remote/PlayingFile.h"

namespace {

int HexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i])
            return false;
    }
    return true;
}

} // namespace

std::optional<std::string> LocalPathOfUri(std::string_view uri)
{
    if (!StartsWithNoCase(uri, "file://"))
        return std::nullopt;
    std::string_view rest = uri.substr(7);
    if (StartsWithNoCase(rest, "localhost/"))
        rest.remove_prefix(9);
    if (rest.empty() || rest.front() != '/')
        return std::nullopt; // another host, or no absolute path
    std::string path;
    path.reserve(rest.size());
    for (std::size_t i = 0; i < rest.size(); ++i) {
        const char c = rest[i];
        if (c == '?' || c == '#')
            return std::nullopt;
        if (c != '%') {
            path.push_back(c);
            continue;
        }
        const int high = i + 2 < rest.size() ? HexDigit(rest[i + 1]) : -1;
        const int low = high >= 0 ? HexDigit(rest[i + 2]) : -1;
        if (low < 0)
            return std::nullopt;
        const char byte = static_cast<char>(high * 16 + low);
        if (byte == '/' || byte == '\0')
            return std::nullopt;
        path.push_back(byte);
        i += 2;
    }
    return path;
}

TPlayingFile PlayingFileOfUri(std::string_view uri)
{
    if (uri.empty())
        return {TPlayingFileState::pfNone, {}};
    if (auto path = LocalPathOfUri(uri))
        return {TPlayingFileState::pfFile, std::move(*path)};
    return {TPlayingFileState::pfNone, {}};
}
