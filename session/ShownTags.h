// What a file's tags show, field by field: the ID3v2 tag's frame when it
// holds one, otherwise the ID3v1 field, otherwise the placeholder the ID3v1
// reader leaves for a missing tag ("[notag]", the file's name as the title,
// a blank year). A placeholder is no value: it is shown as such (grey), it
// is never written and never used to make a file's name.
#pragma once

#include "id3v2/ID3v2Tag.h"

#include <array>
#include <string>

namespace mpegaudio {
struct TMPEGInfo;
struct TMergedTags;
}
namespace mp3tag {
class TMP3Tag;
}

namespace session {

enum TTextField { tfTitle, tfArtist, tfAlbum, tfYear, tfComment, tfTextFields };

struct TShownText {
    std::string Text;         // UTF-8, up to the first zero byte
    bool Placeholder = false; // Text is what the reader shows for a missing tag
};

struct TShownTags {
    std::array<TShownText, tfTextFields> Texts;
    int Genre = 255;        // the ID3v1 genre byte, where no frame names the genre
    std::string GenreName;  // the ID3v2 tag's genre, when it has one
};

// From the analyser's record (its ID3v1 fields, placeholders when it read
// no block) and the file's ID3v2 tag.
TShownTags ShownTags(const mpegaudio::TMPEGInfo& info, const id3v2::TID3v2Tag& v2);

// The merged tags as the analyser's template items take them: every field
// the shown tags hold as a value (none for a placeholder), the ID3v2 tag's
// genre, album artist, composer, track and disc numbers and totals.
mpegaudio::TMergedTags MergedTags(const mpegaudio::TMPEGInfo& info, const id3v2::TID3v2Tag& v2);

// From the tag component's fields (placeholders when it found no tag) and
// the file's ID3v2 tag; the genre byte is `genre`.
TShownTags ShownTags(const mp3tag::TMP3Tag& tag, int genre, const id3v2::TID3v2Tag& v2);

} // namespace session
