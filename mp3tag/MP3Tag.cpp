#include "mp3tag/MP3Tag.h"

#include "platform/Errors.h"
#include "platform/File.h"
#include "platform/Path.h"
#include "platform/Win1252.h"

namespace mp3tag {

namespace {

constexpr std::size_t BlockSize = 128;
// The genre a read that found no tag leaves ("Other").
constexpr std::uint8_t NoTagGenre = 12;

// All `count` bytes from `offset`, less their trailing blanks.
std::string_view Field(const std::array<unsigned char, BlockSize>& block, std::size_t offset, std::size_t count)
{
    std::string_view text(reinterpret_cast<const char*>(block.data()) + offset, count);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    return text;
}

} // namespace

TagBlock DecodeTagBlock(const std::array<unsigned char, 128>& block)
{
    TagBlock t;
    t.TagID = std::string(Field(block, 0, 3));
    t.Title = Field(block, 3, 30);
    t.Artist = Field(block, 33, 30);
    t.Album = Field(block, 63, 30);
    t.Year = Field(block, 93, 4);
    t.Comment = Field(block, 97, 30);
    t.GenreID = block[127];
    return t;
}

void TMP3Tag::setFilename(std::string_view path)
{
    FFilename = path;
    ReadTag();
    if (onFileNameChange)
        onFileNameChange(this);
}

void TMP3Tag::ClearRecord()
{
    FTagID.clear();
    FTitle = "";
    FArtist = "";
    FAlbum = "";
    FYear = "";
    FComment = "";
    FGenreID = NoTagGenre;
    SetGenreFromID();
}

void TMP3Tag::SetGenreFromID()
{
    FGenre = FGenreID < TagGenreNames.size() ? std::string(TagGenreNames[FGenreID]) : std::string();
}

void TMP3Tag::ReadTag()
{
    FValid = false;
    ClearRecord();

    if (!platform::FileExists(FFilename)) {
        FError = ErrFileDoesNotExist;
    } else {
        platform::File file;
        if (file.Open(FFilename, platform::File::Mode::Read) != 0)
            throw platform::EFOpenError(FFilename);
        std::array<unsigned char, BlockSize> block{};
        std::int64_t size = 0;
        std::size_t got = 0;
        try {
            size = file.Size();
            if (size > static_cast<std::int64_t>(BlockSize))
                got = file.ReadAt(block.data(), BlockSize, size - static_cast<std::int64_t>(BlockSize));
        } catch (const platform::EInOutError&) {
            throw platform::EReadError();
        }
        if (size <= static_cast<std::int64_t>(BlockSize)) {
            FError = ErrFileTooSmall;
        } else {
            if (got != BlockSize) // the file shrank under us
                throw platform::EReadError();
            TagBlock t = DecodeTagBlock(block);
            if (t.TagID == "TAG") {
                FTagID = std::move(t.TagID);
                FTitle = t.Title;
                FArtist = t.Artist;
                FAlbum = t.Album;
                FYear = t.Year;
                FComment = t.Comment;
                FGenreID = t.GenreID;
                SetGenreFromID();
                FValid = true;
            } else {
                FError = ErrNoTag;
                ClearRecord();
                // The name part, as a tag text (Windows-1252), cut to 30 bytes.
                FTitle = platform::Utf8ToWin1252(platform::ExtractFileName(FFilename));
            }
        }
    }

    if (!FValid && onError)
        onError(this, FError);
}

void TMP3Tag::Changed()
{
    if (onChange)
        onChange(this);
}

void TMP3Tag::setTitle(std::string_view value)
{
    FTitle = value;
    Changed();
}

void TMP3Tag::setArtist(std::string_view value)
{
    FArtist = value;
    Changed();
}

void TMP3Tag::setAlbum(std::string_view value)
{
    FAlbum = value;
    Changed();
}

void TMP3Tag::setYear(std::string_view value)
{
    FYear = value;
    Changed();
}

void TMP3Tag::setComment(std::string_view value)
{
    FComment = value;
    Changed();
}

void TMP3Tag::setGenreID(std::uint8_t value)
{
    FGenreID = value;
    SetGenreFromID();
    Changed();
}

} // namespace mp3tag
