// The genre table of ID3v1: a block's genre byte names one of these, 255 none.
// Each user takes the range its own rules give: the analyser's genre box the
// first 80 (mpegaudio/MPEGAudio.h), the tag component all 115.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace id3v1 {

// 115 names, numbered 0 ("Blues") to 114 ("Folklore").
extern const std::array<std::string_view, 115> GenreNames;

// The name shown for a genre byte the analyser's table does not name (255
// among them); as a genre given to a write it means none.
inline constexpr std::string_view NoGenreName = "Unknown";

// How many of them the analyser's table holds (0 "Blues" to 79 "Hard Rock").
constexpr std::size_t AnalyserGenres = 80;

// The number of a name of the table, letter case ignored (a to z); -1 if none.
int GenreNumber(std::string_view name);

} // namespace id3v1
