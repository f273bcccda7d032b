/*
 * Reads a playlist into absolute paths, keeping their order and dropping comment and blank lines.
 */
#include "mpegaudio/PlaylistReader.h"

#include "platform/LineFile.h"
#include "platform/Path.h"

#include <string_view>

namespace mpegaudio {

namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

bool IsBlank(std::string_view line)
{
    // Also true for an empty line, so line.front() below has a character to read.
    return line.find_first_not_of(" \t") == std::string_view::npos;
}

} // namespace

std::vector<std::string> ReadPlaylist(const std::string& fileName)
{
    std::vector<std::string> lines = platform::ReadLines(fileName);
    // Left in place, the mark would hide a leading '#' or path delimiter.
    if (!lines.empty() && lines.front().starts_with(kUtf8Bom))
        lines.front().erase(0, kUtf8Bom.size());
    const std::string folder = platform::ExtractFilePath(platform::ExpandFileName(fileName));
    std::vector<std::string> entries;
    entries.reserve(lines.size());
    for (std::string& line : lines) {
        if (line.starts_with('#') || IsBlank(line))
            continue;
        // Other entries are relative to the playlist's folder, not the current one: "a/b.mp3" in
        // /music/list.m3u becomes /music/a/b.mp3.
        if (line.front() == platform::PathDelim)
            entries.push_back(std::move(line));
        else
            entries.push_back(platform::ExpandFileName(folder + line));
    }
    return entries;
}

} // namespace mpegaudio
