// What the frames of a tag mean: the fields read from them and the frames
// a write puts in their place. TagLib decodes and renders the frames; its
// types stay in FrameCodec.cpp.
#pragma once

#include "id3v2/ID3v2Tag.h"
#include "id3v2/TagLayout.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace id3v2 {

// The frames the fields are read from (of any version).
bool IsFieldFrame(std::string_view id);

// What a read (or, with `listOthers`, a write) takes of the frames: the
// frames the fields are read from are loaded; with `listOthers` the other
// frames of the fields are listed, so a write can replace them.
FrameUseFn FieldFrames(bool listOthers);

// What a write takes of the frames: FieldFrames(true), and the frames of the
// request's Frames, its pictures, or (to convert it) every frame loaded.
FrameUseFn FramesForWrite(const TTagWrite& request);

// Every frame of a tag read with all frames loaded, as a listing shows it,
// and its pictures.
std::vector<TFrameEntry> DescribeFrames(const TRawTag& tag);
std::vector<TPicture> PicturesOf(const TRawTag& tag);
// The IDs of the frames a conversion of the tag (read with its image kept)
// to `version` drops.
std::vector<std::string> DroppedByConversion(const TRawTag& tag, int version);

// The fields of a tag read with FieldFrames; Damage says what could not be
// read (the walk's damage, or a bound a frame passed).
TID3v2Tag DecodeFields(const TRawTag& tag);

// The tag a write leaves at the start of the file, from the old tag read
// with FieldFrames(true) and its image kept (a 2.2 tag: every frame
// loaded): nullopt when the tag stays as it is, an empty text
// when it goes. Raises std::runtime_error for a tag that cannot be written
// (damaged, or past a bound).
std::optional<std::string> ComposeTag(const TRawTag& old, const TTagWrite& request);

} // namespace id3v2
