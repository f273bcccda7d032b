// TMPEGInfo: the record of one analysed file — its ID3v1 tag fields, the
// stream fields of its first frame and the facts of the file. Callers read
// (and, for Title, write) the fields directly.
//
// Tag texts (Header, Title, Artist, Album, Year, Comment) are byte strings in
// the tag character set, exactly as the tag stores them (zero bytes allowed);
// convert with platform::TagToUtf8 / Utf8ToTag at the screen. FileName and
// VolumeLabel are UTF-8, as the file system gives them.
#pragma once

#include "platform/FixedString.h"
#include "platform/Path.h"

#include <cstdint>

namespace mpegaudio {

using String03 = platform::FixedString<3>;
using String20 = platform::FixedString<20>;
using platform::String04;
using platform::String30;
// A path holds up to the platform's own limit (MaxPath).
using PathString = platform::FixedString<platform::MaxPath>;

struct TMPEGInfo {
    String03 Header;      // "TAG" once a tag was read, "BAD" otherwise
    String30 Title;
    String30 Artist;
    String30 Album;
    String04 Year;        // four raw bytes of the tag, never trimmed
    String30 Comment;
    std::uint8_t Genre = 0;      // 0..79 named by GenreNames, 255 none
    std::uint8_t Track = 0;      // tag byte 126
    std::uint16_t Duration = 0;  // whole seconds of audio (PlayingTime.h)
    std::int32_t FileLength = 0; // bytes (clamped to 2^31 - 1)

    // Stream fields of the accepted frame.
    std::uint8_t Version = 0;    // 0 unknown, 1 = MPEG 1.0, 2 = MPEG 2.0, 3 = MPEG 2.5
    std::uint8_t Layer = 0;      // 0 unknown, 1..3 = Layer I..III
    std::int32_t SampleRate = 0; // samples per second
    std::int32_t BitRate = 0;    // kilobits per second
    std::uint8_t Mode = 0;       // index into ModeNames
    bool Copyrighted = false;
    bool Original = false;
    bool ErrorProtection = false; // a 16-bit checksum follows the header
    bool Padding = false;
    std::uint16_t FrameLength = 0;
    // A Xing or VBRI header gives the frame count of a variable-bit-rate
    // stream: Duration comes from it and BitRate is the stream's average.
    bool VBR = false;

    PathString FileName;          // absolute path
    std::int32_t FileDate = 0;    // packed DOS stamp; 0 = no file loaded
    std::uint16_t FileAttr = 0;   // platform::fa* bits
    String20 VolumeLabel;
    std::uint16_t Selected = 0;   // for callers; nothing here sets it
};

} // namespace mpegaudio
