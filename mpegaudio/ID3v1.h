// The analyser's reading and building of the ID3v1 block (its layout and
// the writing at the end of a file: id3v1/Block.h).
#pragma once

#include "mpegaudio/MPEGInfo.h"

#include <string>
#include <string_view>

namespace mpegaudio {

// True when the 128 bytes begin with "TAG".
bool IsTagBlock(const unsigned char* block);

// A tag text as read: cut at its first zero byte, then blanks dropped from
// its end; leading blanks stay.
std::string TrimTagText(std::string_view field);

// Reads the block into the tag fields of the record (Header, texts, Year as
// its four raw bytes, Track from byte 126, Genre from byte 127).
void DecodeTagBlock(const unsigned char* block, TMPEGInfo& info);

// Builds the block from the record: "TAG", the bytes of each text, the rest
// zero, Genre at 127 and Track at 126. With a track the comment keeps 28
// bytes and byte 125 is zero (ID3v1.1); without one it keeps 29. A comment
// read whole from an ID3v1.0 block (30 bytes, its last one the record's
// track) is written back as it was.
void EncodeTagBlock(const TMPEGInfo& info, unsigned char* block);

} // namespace mpegaudio
