// The files of a playlist being built ("Build"): every entry of the list read
// with an analyser of its own, in order. A long job: it reports before each
// entry and stops there when asked; a stopped read is not to be written.
#pragma once

#include "mpegaudio/MPEGAudioList.h"
#include "session/Job.h"
#include "session/List.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace session {

struct TPlaylistRead {
    std::unique_ptr<mpegaudio::TMPEGAudioList> Audio; // every entry read, valid or not
    // The files without MPEG audio, "PATH: reason"; left out of the playlist.
    std::vector<std::string> Failures;
    std::int64_t Done = 0;  // entries gone through (all unless stopped)
    std::int64_t Count = 0; // entries when it began
    bool Stopped() const { return Done < Count; }
};

// `reasonOf(path)` words why a file could not be read ("" when it can be).
TPlaylistRead ReadForPlaylist(const TList& list, TJob& job, const std::function<std::string(const std::string&)>& reasonOf);

// The paths a playlist of `audio` lists: its valid entries, each without the
// mount point of the file system that holds it unless `withMountPoint`.
std::vector<std::string> PlaylistEntries(const mpegaudio::TMPEGAudioList& audio, bool withMountPoint);

} // namespace session
