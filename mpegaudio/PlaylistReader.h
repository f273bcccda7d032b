// Reading a playlist file (M3U, M3U8, or any text file of paths) as the
// entries of the file list, as players show it.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace mpegaudio {

// The most entries one playlist gives.
constexpr std::size_t MaxPlaylistEntries = 4000000;

// The entries of the playlist file `fileName`: its lines (split at CR, LF or
// CR LF), without a UTF-8 byte-order mark at the start, without comment
// lines (beginning with "#", as #EXTM3U and #EXTINF) and blank lines (empty
// or blanks and tabs only). A relative entry is resolved against the
// playlist's own folder (lexically, "." and ".." removed); an absolute entry
// stays as it is written. A "file:" URI line gives the local path it names,
// decoded as a drop's URIs are; one that names no local path is skipped.
// The window's messages are handled every 16,384 lines.
//
// Only a regular file of at most 64 MiB is read. Raises platform::EFOpenError
// "Cannot open file %s" when it cannot be opened, with ": not a regular
// file" for a FIFO, device or folder, ": larger than 64 MiB", ": more
// than 4000000 entries", and ": line N holds a zero byte, which no path can"; raises
// platform::EInOutError when reading fails.
std::vector<std::string> ReadPlaylist(const std::string& fileName);

} // namespace mpegaudio
