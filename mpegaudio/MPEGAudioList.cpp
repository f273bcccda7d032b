/*
 * Loads files into entries the list owns and writes their paths out as a playlist. Loading happens
 * while an entry is added, so saving works from the records already in memory. Saving runs inside
 * a callback of platform::SaveWhole, and a failure there is stored for SaveError instead of being
 * raised.
 */
#include "mpegaudio/MPEGAudioList.h"

#include "platform/Errors.h"
#include "platform/File.h"
#include "platform/LineFile.h"
#include "platform/Path.h"
#include "platform/Pump.h"
#include "platform/SaveWhole.h"

#include <string>

namespace mpegaudio {

namespace {
// Only the first entries of a save pump messages.
constexpr std::int32_t kPumpedEntries = 10;
} // namespace

std::int32_t TMPEGAudioList::AddFile(std::string_view path)
{
    auto entry = std::make_unique<TMPEGAudio>();
    // Must precede setFileName, which already runs the frame search.
    entry->SearchLimit = SearchLimit;
    entry->setFileName(path);
    FItems.push_back(std::move(entry));
    return Count() - 1;
}

TMPEGAudio& TMPEGAudioList::Items(std::int32_t index) const
{
    if (index < 0 || index >= Count())
        throw platform::EListError(index);
    return *FItems[static_cast<std::size_t>(index)];
}

std::int32_t TMPEGAudioList::SavePlaylist(std::string_view PlaylistName, bool Append, bool Relative, bool OnlyValid)
{
    FSaveError = nullptr;
    if (Count() == 0)
        return -1;
    const std::string playlist = platform::ExpandFileName(PlaylistName);
    const std::string folder = platform::ExtractFilePath(playlist);

    std::int32_t result = 0;
    try {
        platform::SaveWhole(playlist, [&](platform::File& file) {
            platform::LineWriter lines(file);
            // Count() is read again each time: a command run by the pump may add entries.
            for (std::int32_t i = 0; i < Count(); ++i) {
                if (i < kPumpedEntries)
                    platform::PumpMessages();
                // The reference survives an AddFile made from the pump or OnSaveItem: a growing
                // vector moves the pointers, not the entries.
                TMPEGAudio& entry = Items(i);
                std::string line = entry.FileName();
                if (!(OnlyValid && entry.IsValid()))
                    continue;
                // Paths are compared as the file system compares them: case-sensitive.
                if (Relative && !folder.empty() && line.starts_with(folder))
                    line.erase(0, folder.size());
                if (OnSaveItem && !OnSaveItem(entry.Info, i + 1)) {
                    result = 2;
                    break;
                }
                lines.Add(line);
            }
            // A stop by OnSaveItem also comes through here, so the lines added before it reach the
            // file.
            lines.Flush();
        }, Append);
    } catch (const platform::Exception&) {
        // A platform::Exception raised by the pump or by OnSaveItem ends here too; other exception
        // types pass through to the caller.
        FSaveError = std::current_exception();
        return -1;
    }
    return result;
}

} // namespace mpegaudio
