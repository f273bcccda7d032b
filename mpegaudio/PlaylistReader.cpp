#include "mpegaudio/PlaylistReader.h"

#include "platform/Errors.h"
#include "platform/FileUri.h"
#include "platform/LineFile.h"
#include "platform/Path.h"
#include "platform/Pump.h"

#include <string_view>

namespace mpegaudio {

namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
// Lines between two looks at the window's messages.
constexpr std::size_t kLinesPerStep = 16384;

bool IsBlank(std::string_view line)
{
    // Also true for an empty line, so line.front() below has a character to read.
    return line.find_first_not_of(" \t") == std::string_view::npos;
}

} // namespace

std::vector<std::string> ReadPlaylist(const std::string& fileName)
{
    std::string text = platform::ReadSmallFile(fileName, platform::MaxLineFileSize);
    std::string_view rest(text);
    if (rest.starts_with(kUtf8Bom))
        rest.remove_prefix(kUtf8Bom.size());
    const std::string folder = platform::ExtractFilePath(platform::ExpandFileName(fileName));
    std::vector<std::string> entries;
    std::size_t lineNumber = 0;
    // Line by line, as SplitLines splits them, without a list of every line.
    while (!rest.empty()) {
        const std::size_t end = rest.find_first_of("\r\n");
        const std::string_view line = rest.substr(0, end);
        if (end == std::string_view::npos)
            rest = {};
        else
            rest.remove_prefix(end + (rest[end] == '\r' && end + 1 < rest.size() && rest[end + 1] == '\n' ? 2 : 1));
        if (++lineNumber % kLinesPerStep == 0)
            platform::PumpMessages();
        if (line.starts_with('#') || IsBlank(line))
            continue;
        if (line.find('\0') != std::string_view::npos)
            throw platform::EFOpenError(fileName, "line " + std::to_string(lineNumber) + " holds a zero byte, which no path can");
        if (entries.size() == MaxPlaylistEntries)
            throw platform::EFOpenError(fileName, "more than " + std::to_string(MaxPlaylistEntries) + " entries");
        if (line.size() >= 5 && (line.substr(0, 5) == "file:" || line.substr(0, 5) == "FILE:")) {
            // A file URI, decoded as a drop decodes it; one that names no
            // local path is skipped, as a drop skips it.
            if (auto path = platform::LocalPathOfFileUri(line))
                entries.push_back(std::move(*path));
            continue;
        }
        if (line.front() == platform::PathDelim)
            entries.emplace_back(line);
        else
            entries.push_back(platform::ExpandFileName(folder + std::string(line)));
    }
    return entries;
}

} // namespace mpegaudio
