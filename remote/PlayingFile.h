// TPlayingFile: what the player says of the file it plays, as the link's
// last reading of it gave it.
#pragma once

#include <string>
#include <string_view>

enum class TPlayingFileState {
    pfUnknown, // no reading has told yet (not asked, no player, no answer)
    pfNone,    // no current entry, or one that is no local file (a stream)
    pfUnnamed, // a current track, but the player does not name its file
    pfFile,    // Path is the file
};

struct TPlayingFile {
    TPlayingFileState State = TPlayingFileState::pfUnknown;
    std::string Path; // pfFile only: the local path, bytes as on disk

    friend bool operator==(const TPlayingFile&, const TPlayingFile&) = default;
};

// What a player's address of its current entry means: "" is no entry, a
// local file:// URI its file (platform::LocalPathOfFileUri), anything else
// no local file.
TPlayingFile PlayingFileOfUri(std::string_view uri);
