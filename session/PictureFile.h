// Pictures and texts from files for the tag edit, and pictures out of a tag
// into files.
#pragma once

#include "id3v2/ID3v2Tag.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace session {

// The largest picture a tag takes.
constexpr std::size_t MaxPictureBytes = std::size_t(16) << 20;

// ID3v2's picture types 0 to 20 by the names the tools use ("front-cover"
// is 3), and the number of a name or of a number written in digits; -1 when
// it names none.
std::string_view PictureTypeName(int type);
int PictureType(std::string_view nameOrNumber);

// Reads a picture file: a JPEG or PNG image by its content, of 1 byte to
// MaxPictureBytes. An empty text, or the reason it is refused.
std::string LoadPicture(const std::string& path, int type, id3v2::TPicture& picture);

// Reads a text file that must be UTF-8 (lyrics), of 1 byte to
// MaxPictureBytes. An empty text, or the reason it is refused.
std::string LoadUtf8Text(const std::string& path, std::string& text);

// Writes each picture of the file's ID3v2 tag into `folder` as
// TYPE-N.EXT ("front-cover-1.jpg"), N the first number no file there has
// yet: an existing file is never replaced. The names written go to
// `written`. An empty text, or a message naming the file and the reason.
std::string ExtractPictures(const std::string& path, const std::string& folder, std::vector<std::string>& written);

} // namespace session
