// TMP3Tag, a non-visual component that reads the ID3v1 tag of one file into
// properties. Assigning Filename reads the last 128 bytes of the file at once
// (no MPEG frame is looked for); the fields can then be changed in memory,
// which fires onChange. The component never writes to the file.
//
// Decoding differs from the analyser in mpegaudio/: each text keeps all its
// bytes, zero bytes included, and loses only trailing blanks (0x20); the
// comment is always the 30 bytes 97..126 (no track byte split off); a file
// without a tag gets GenreID 12 and its name part as Title.
//
// Tag texts are bytes of the tag character set (platform/Charset.h), taken
// from the file unchanged.
#pragma once

#include "platform/FixedString.h"
#include "id3v1/Block.h"
#include "id3v1/Genres.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace mp3tag {

using platform::String04;
using platform::String30;

// 115 genre names, numbered 0 to 114: the ID3v1 table, whose first 80 are
// the analyser's GenreNames.
inline constexpr const std::array<std::string_view, 115>& TagGenreNames = id3v1::GenreNames;

// The error texts of a failed read.
inline constexpr std::string_view ErrFileDoesNotExist = "File does not exist!";
inline constexpr std::string_view ErrFileTooSmall = "File too small to be a MP3 file!";
inline constexpr std::string_view ErrNoTag = "MP3 does not contain a mp3 tag or wrong file format!";

class TMP3Tag;
using TNotifyEvent = std::function<void(TMP3Tag* Sender)>;
using TErrorEvent = std::function<void(TMP3Tag* Sender, const std::string& Error)>;

class TMP3Tag {
public:
    TMP3Tag() = default;
    TMP3Tag(const TMP3Tag&) = delete;
    TMP3Tag& operator=(const TMP3Tag&) = delete;

    // The path of the file (UTF-8).
    const std::string& Filename() const { return FFilename; }
    // Stores the path and reads its tag (every time, also for the same path);
    // fires onError when the read failed, then onFileNameChange. A file that
    // exists but cannot be opened raises platform::EFOpenError ("Cannot open
    // file %s"), a failed read platform::EReadError ("Stream read error"):
    // then Valid is false, the fields are cleared and no event fires.
    void setFilename(std::string_view path);

    // True after a read that found a tag.
    bool Valid() const { return FValid; }

    // Each setter stores the value (cut to 30 or 4 bytes) and fires onChange.
    const String30& Title() const { return FTitle; }
    void setTitle(std::string_view value);
    const String30& Artist() const { return FArtist; }
    void setArtist(std::string_view value);
    const String30& Album() const { return FAlbum; }
    void setAlbum(std::string_view value);
    const String04& Year() const { return FYear; }
    void setYear(std::string_view value);
    const String30& Comment() const { return FComment; }
    void setComment(std::string_view value);

    // Any value 0..255 is stored as given; fires onChange.
    std::uint8_t GenreID() const { return FGenreID; }
    void setGenreID(std::uint8_t value);

    // The name of GenreID from TagGenreNames, empty for 115..255; follows
    // every read and every setGenreID (empty until the first of them).
    const std::string& Genre() const { return FGenre; }

    // The text of the most recent failed read; a successful read keeps it.
    const std::string& Error() const { return FError; }

    // Kept for the owner; nothing in the component consults it.
    bool EditAutoSave() const { return FEditAutoSave; }
    void setEditAutoSave(bool value) { FEditAutoSave = value; }

    // Events: fire only when bound, synchronously inside the property write.
    TNotifyEvent onFileNameChange;
    TNotifyEvent onChange;
    TErrorEvent onError;

private:
    void ReadTag();
    void ClearRecord();
    void SetGenreFromID();
    void Changed();

    std::string FFilename;
    bool FValid = false;
    std::string FTagID; // "TAG" when the block carries a tag
    String30 FTitle;
    String30 FArtist;
    String30 FAlbum;
    String04 FYear;
    String30 FComment;
    std::uint8_t FGenreID = 0;
    std::string FGenre;
    std::string FError;
    bool FEditAutoSave = true;
};

// Decoding of one 128-byte ID3v1 block by this component's rules: every
// text field takes all its bytes and loses only its trailing blanks.
struct TagBlock {
    std::string TagID;
    String30 Title;
    String30 Artist;
    String30 Album;
    String04 Year;
    String30 Comment;
    std::uint8_t GenreID = 0;
};
TagBlock DecodeTagBlock(const std::array<unsigned char, id3v1::BlockSize>& block);

} // namespace mp3tag
