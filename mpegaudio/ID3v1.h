// Reading, building, writing and removing the ID3v1 block of an audio file
// (its layout: platform/ID3v1Block.h).
#pragma once

#include "mpegaudio/MPEGInfo.h"
#include "platform/File.h"

#include <cstddef>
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
// zero; Genre at 127, then Track at 126 (over a 30th comment byte).
void EncodeTagBlock(const TMPEGInfo& info, unsigned char* block);

// Writes the block over the file's last 128 bytes when they are a tag (the
// file is longer than 128 bytes), otherwise appends it. Nothing before those
// bytes is touched. When the write fails the file is put back as it was (or,
// when the old block cannot be restored, left without it) and the error is
// raised (platform::EInOutError).
void WriteTagBlock(platform::File& file, const unsigned char* block);

// Cuts the last 128 bytes when the file is longer than 128 bytes and they
// are a tag; returns whether it did.
bool RemoveTagBlock(platform::File& file);

} // namespace mpegaudio
