/*
 * Takes a URI list apart line by line and turns its file URIs into paths. A URI has its scheme,
 * host and leading slash checked in turn, then loses its query and fragment, and only then is
 * decoded, so an escaped "%3F" stays in the path as a question mark. A failed check yields no
 * path, and the list goes on with the next line.
 */
#include "platform/FileUri.h"

#include <unistd.h>

#include <climits>

namespace platform {

namespace {

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool IsThisHost(std::string_view host)
{
    if (host.empty() || host == "localhost")
        return true;
    // The zeroed extra byte keeps the name terminated even when gethostname fills all it was
    // offered.
    char name[HOST_NAME_MAX + 1] = {};
    return ::gethostname(name, sizeof name - 1) == 0 && host == name;
}

// Only `text` is folded to lower case, so `prefix` must be given in lower case.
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

std::optional<std::string> LocalPathOfFileUri(std::string_view uri)
{
    if (!StartsWithNoCase(uri, "file:"))
        return std::nullopt;
    uri.remove_prefix(5);
    // "file://host/path", or "file:/path" without a host.
    if (uri.starts_with("//")) {
        uri.remove_prefix(2);
        const auto slash = uri.find('/');
        if (slash == std::string_view::npos || !IsThisHost(uri.substr(0, slash)))
            return std::nullopt;
        uri.remove_prefix(slash);
    }
    if (!uri.starts_with('/'))
        return std::nullopt;
    // A query or fragment is not part of the path.
    uri = uri.substr(0, uri.find_first_of("?#"));
    std::string path;
    path.reserve(uri.size());
    for (std::size_t i = 0; i < uri.size(); ++i) {
        if (uri[i] == '\0')
            return std::nullopt; // no path holds a zero byte
        if (uri[i] != '%') {
            path.push_back(uri[i]);
            continue;
        }
        // Both digits must lie inside the text: a trailing "%4" gives -1 and the whole URI is
        // refused.
        const int high = i + 2 < uri.size() ? HexValue(uri[i + 1]) : -1;
        const int low = high >= 0 ? HexValue(uri[i + 2]) : -1;
        if (low < 0 || (high == 0 && low == 0))
            return std::nullopt;
        // For "%20" this is 2 * 16 + 0 = 32, a blank.
        path.push_back(static_cast<char>(high * 16 + low));
        i += 2;
    }
    return path;
}

std::vector<std::string> LocalPathsOfUriList(std::string_view uriList)
{
    std::vector<std::string> paths;
    while (!uriList.empty()) {
        // CR LF is cut at the CR; the LF left over then yields an empty line, which is skipped
        // below.
        const auto end = uriList.find_first_of("\r\n");
        std::string_view line = uriList.substr(0, end);
        uriList.remove_prefix(end == std::string_view::npos ? uriList.size() : end + 1);
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
            line.remove_prefix(1);
        while (!line.empty() && (line.back() == ' ' || line.back() == '\t'))
            line.remove_suffix(1);
        if (line.empty() || line.front() == '#')
            continue;
        if (auto path = LocalPathOfFileUri(line))
            paths.push_back(std::move(*path));
    }
    return paths;
}

} // namespace platform
