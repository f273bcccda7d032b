// What the frames of a tag mean: the fields read from them and the frames
// a write puts in their place. TagLib decodes and renders the frames; its
// types stay in FrameCodec.cpp.
#pragma once

#include "id3v2/ID3v2Tag.h"
#include "id3v2/TagLayout.h"

#include <optional>
#include <string>
#include <string_view>

namespace id3v2 {

// The frames the fields are read from (of any version).
bool IsFieldFrame(std::string_view id);

// The fields of a tag read with (at least) its field frames loaded.
TID3v2Tag DecodeFields(const TRawTag& tag);

// The tag a write leaves at the start of the file, from the old tag with
// every frame loaded: nullopt when the tag stays as it is, an empty text
// when it goes. Raises std::runtime_error for a tag that cannot be written.
std::optional<std::string> ComposeTag(const TRawTag& old, const TTagWrite& request);

} // namespace id3v2
