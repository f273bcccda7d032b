// TPlayingFile: what the player says of the file it plays, as the link's
// last reading of it gave it; and the local path of a file:// URI, the form
// in which players name their files.
#pragma once

#include <optional>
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

// The local path of a file:// URI: "file://" with an empty host or
// "localhost", then an absolute path whose %XX escapes are decoded to the
// bytes they stand for. Nothing for any other URI, a malformed escape, an
// escaped "/" or zero byte, a query or a fragment.
std::optional<std::string> LocalPathOfUri(std::string_view uri);

// What a player's address for its current entry means: "" is no entry.
TPlayingFile PlayingFileOfUri(std::string_view uri);
