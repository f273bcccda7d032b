/*
 * Reads a list's files into an analyser list and takes the paths for a playlist from it. Invalid
 * entries stay in that list and are reported as failures, and the path step filters them out by
 * the same validity test.
 */
#include "session/PlaylistRead.h"

#include "platform/Mounts.h"

namespace session {

TPlaylistRead ReadForPlaylist(const TList& list, TJob& job, const std::function<std::string(const std::string&)>& reasonOf)
{
    TPlaylistRead read;
    read.Audio = std::make_unique<mpegaudio::TMPEGAudioList>();
    // Taken once: no command removes entries while this one runs.
    read.Count = list.Count();
    // `Done` rises only after an entry is read, so a stop at entry 3 of 10 leaves it at 3 and
    // Stopped() true.
    for (; read.Done < read.Count && job.Step(read.Done, read.Count); ++read.Done) {
        const std::string path = list.Get(static_cast<int>(read.Done));
        const mpegaudio::TMPEGAudio& entry = read.Audio->Items(read.Audio->AddFile(path));
        if (!entry.IsValid()) {
            // Asked only for entries already found invalid; an empty answer means the file was
            // readable but held no audio.
            const std::string reason = reasonOf(path);
            read.Failures.push_back(path + ": " + (reason.empty() ? "no MPEG audio frame found" : reason));
        }
    }
    return read;
}

std::vector<std::string> PlaylistEntries(const mpegaudio::TMPEGAudioList& audio, bool withMountPoint)
{
    std::vector<std::string> entries;
    for (std::int32_t i = 0; i < audio.Count(); ++i) {
        const mpegaudio::TMPEGAudio& entry = audio.Items(i);
        if (entry.IsValid())
            entries.push_back(withMountPoint ? entry.FileName() : platform::RemoveMountPoint(entry.FileName()));
    }
    return entries;
}

} // namespace session
