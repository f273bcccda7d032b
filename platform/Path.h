// Paths with the platform's separator '/'. The "name part" is what follows
// the last '/', the "folder part" is everything up to and including it (so
// the root folder is "/").
#pragma once

#include <climits>
#include <string>
#include <string_view>

namespace platform {

constexpr char PathDelim = '/';
// The platform's own path length limit, in bytes.
constexpr std::size_t MaxPath = PATH_MAX;

std::string ExtractFileName(std::string_view path);
std::string ExtractFilePath(std::string_view path);
// The extension of the name part, dot included ("" when it has none).
std::string ExtractFileExt(std::string_view path);
std::string ChangeFileExt(std::string_view path, std::string_view ext);
std::string IncludeTrailingPathDelimiter(std::string_view path);
std::string ExcludeTrailingPathDelimiter(std::string_view path);

// The absolute form of a path, lexically: the current folder joined with a
// relative path, "." and ".." removed, doubled separators collapsed. Symbolic
// links are not resolved; a trailing '/' stays.
std::string ExpandFileName(std::string_view path);

// True when something other than a folder exists at the path (links followed).
bool FileExists(std::string_view path);
bool DirectoryExists(std::string_view path);

} // namespace platform
