// TMPEGAudioList: one TMPEGAudio per added file, in the order of adding,
// owned by the list; writes their paths as a playlist (one path per line,
// CR LF).
#pragma once

#include "mpegaudio/MPEGAudio.h"

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

namespace mpegaudio {

class TMPEGAudioList {
public:
    TMPEGAudioList() = default;
    TMPEGAudioList(const TMPEGAudioList&) = delete;
    TMPEGAudioList& operator=(const TMPEGAudioList&) = delete;

    // Frame search limit given to every entry AddFile creates.
    std::int32_t SearchLimit = 0;
    // Called by SavePlaylist for each entry about to be written, with its
    // record and its position counted from 1; false stops the save.
    std::function<bool(TMPEGInfo& info, std::int32_t number)> OnSaveItem;

    // Creates an entry, loads `path` into it and appends it (whatever the
    // load found); returns its index. A read error raises and adds nothing.
    std::int32_t AddFile(std::string_view path);
    std::int32_t Count() const { return static_cast<std::int32_t>(FItems.size()); }
    // The entry at `index`; raises platform::EListError outside 0..Count-1.
    TMPEGAudio& Items(std::int32_t index) const;

    // Writes the paths of the valid entries (OnlyValid) to the playlist,
    // appended to an existing file's lines when Append, relative to the
    // playlist's folder when Relative. The file is saved whole or not at all
    // (platform::SaveWhole): the lines written before OnSaveItem stops are
    // kept; a failure leaves the old file as it was. 0 done, 2 stopped by
    // OnSaveItem, -1 empty list (nothing written) or a failure of the save
    // (nothing is raised; SaveError tells why).
    std::int32_t SavePlaylist(std::string_view PlaylistName, bool Append, bool Relative, bool OnlyValid);
    // The error of the last SavePlaylist that failed to write the file
    // (platform::EFCreateError naming the file and the reason); null after
    // any other result.
    std::exception_ptr SaveError() const { return FSaveError; }

private:
    std::vector<std::unique_ptr<TMPEGAudio>> FItems;
    std::exception_ptr FSaveError;
};

} // namespace mpegaudio
