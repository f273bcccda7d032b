/*
 * Takes file paths apart, changes their parts and tests what they name. Most functions work on the
 * text alone; ExpandFileName asks the system for the current folder when a relative path needs it,
 * and the two existence tests use stat.
 */
#include "platform/Path.h"

#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace platform {

std::string ExtractFileName(std::string_view path)
{
    const auto p = path.rfind(PathDelim);
    return std::string(p == std::string_view::npos ? path : path.substr(p + 1));
}

std::string ExtractFilePath(std::string_view path)
{
    const auto p = path.rfind(PathDelim);
    return p == std::string_view::npos ? std::string() : std::string(path.substr(0, p + 1));
}

std::string ExtractFileExt(std::string_view path)
{
    const auto slash = path.rfind(PathDelim);
    const auto dot = path.rfind('.');
    // A dot before the last separator belongs to a folder name, so "/a.b/c" has no extension.
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash))
        return {};
    return std::string(path.substr(dot));
}

std::string ChangeFileExt(std::string_view path, std::string_view ext)
{
    const auto slash = path.rfind(PathDelim);
    auto dot = path.rfind('.');
    // With no extension to replace, the cut moves to the end and ext is appended: "a.b/c" with
    // ".x" gives "a.b/c.x".
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash))
        dot = path.size();
    return std::string(path.substr(0, dot)) + std::string(ext);
}

std::string IncludeTrailingPathDelimiter(std::string_view path)
{
    std::string s(path);
    if (s.empty() || s.back() != PathDelim)
        s += PathDelim;
    return s;
}

std::string ExcludeTrailingPathDelimiter(std::string_view path)
{
    std::string s(path);
    // The size test keeps the root folder "/" from becoming empty.
    while (s.size() > 1 && s.back() == PathDelim)
        s.pop_back();
    return s;
}

namespace {

// An absolute path with no empty, "." or ".." part: already in its absolute
// form.
bool IsNormalAbsolute(std::string_view path)
{
    if (path.empty() || path.front() != PathDelim)
        return false;
    for (std::size_t at = 0; at < path.size();) { // `at` is a separator
        std::size_t next = path.find(PathDelim, at + 1);
        if (next == std::string_view::npos)
            next = path.size();
        const std::string_view part = path.substr(at + 1, next - at - 1);
        if (part.empty() && at + 1 == path.size())
            break; // a trailing separator
        if (part.empty() || part == "." || part == "..")
            return false;
        at = next;
    }
    return true;
}

} // namespace

std::string ExpandFileName(std::string_view path)
{
    if (IsNormalAbsolute(path))
        return std::string(path);
    std::string full;
    if (path.empty() || path.front() != PathDelim) {
        std::string cwd(4096, '\0');
        // getcwd fails while the buffer is too small, so it doubles from 4096 bytes. A failure
        // with another cause also ends at the size limit, and the path is then returned unchanged.
        while (!getcwd(cwd.data(), cwd.size())) {
            if (cwd.size() > (1u << 20))
                return std::string(path);
            cwd.resize(cwd.size() * 2);
        }
        cwd.resize(cwd.find('\0'));
        full = IncludeTrailingPathDelimiter(cwd);
    }
    full += path;

    const bool trailing = full.size() > 1 && full.back() == PathDelim;
    std::vector<std::string_view> parts;
    // The parts are views into full, which must not change until out is built.
    std::string_view rest(full);
    while (!rest.empty()) {
        const auto p = rest.find(PathDelim);
        const auto part = rest.substr(0, p);
        rest = p == std::string_view::npos ? std::string_view() : rest.substr(p + 1);
        if (part.empty() || part == ".")
            continue;
        // ".." at the root has nothing to remove and is dropped: "/../a" gives "/a", while
        // "/a/b/../c/" gives "/a/c/".
        if (part == "..") {
            if (!parts.empty())
                parts.pop_back();
            continue;
        }
        parts.push_back(part);
    }
    std::string out;
    for (auto part : parts) {
        out += PathDelim;
        out += part;
    }
    if (out.empty() || trailing)
        out += PathDelim;
    return out;
}

bool FileExists(std::string_view path)
{
    struct stat st;
    // A link whose target is missing makes stat fail and so counts as not existing.
    return stat(std::string(path).c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool DirectoryExists(std::string_view path)
{
    struct stat st;
    return stat(std::string(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace platform
