#include "mp3tag/MP3Tag.h"

#include "platform/Errors.h"
#include "platform/Path.h"
#include "platform/Rollback.h"
#include "platform/Charset.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace mp3tag {

namespace {

using namespace id3v1;

// The genre a read that found no tag leaves ("Other").
constexpr std::uint8_t NoTagGenre = 12;

// All `count` bytes from `offset` (zero bytes kept), less their trailing blanks.
std::string_view Field(const std::array<unsigned char, BlockSize>& block, std::size_t offset, std::size_t count)
{
    std::string_view text = RawField(block.data(), offset, count);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    return text;
}

// The file, open only while its tag is read.
struct Descriptor {
    int Fd = -1;
    Descriptor() = default;
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() { Close(); }
    void Close()
    {
        if (Fd >= 0)
            ::close(Fd);
        Fd = -1;
    }
};

} // namespace

TagBlock DecodeTagBlock(const std::array<unsigned char, BlockSize>& block)
{
    TagBlock t;
    t.TagID = std::string(Field(block, MarkerOffset, MarkerSize));
    t.Title = Field(block, TitleOffset, TextSize);
    t.Artist = Field(block, ArtistOffset, TextSize);
    t.Album = Field(block, AlbumOffset, TextSize);
    t.Year = Field(block, YearOffset, YearSize);
    t.Comment = Field(block, CommentOffset, CommentSize);
    t.GenreID = block[GenreOffset];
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

    // Open first and ask the open file what it is: one look at the path.
    // A name with a zero byte in it names no file (the system would cut it).
    Descriptor file;
    const bool nameOk = FFilename.find('\0') == std::string::npos;
    if (nameOk)
        platform::rollback::SettleFor(FFilename); // an interrupted in-place write first
    if (nameOk)
        file.Fd = ::open(FFilename.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK); // a FIFO never blocks
    const int openError = file.Fd < 0 ? (nameOk ? errno : ENOENT) : 0;
    struct stat st{};
    if (file.Fd >= 0 && ::fstat(file.Fd, &st) != 0)
        throw platform::EReadError();
    if (FFilename.empty() || (file.Fd >= 0 && S_ISDIR(st.st_mode))
        || (file.Fd < 0 && (openError == ENOENT || openError == ENOTDIR || !platform::FileExists(FFilename)))) {
        FError = ErrFileDoesNotExist;
    } else if (file.Fd < 0) {
        throw platform::EFOpenError(FFilename);
    } else if (st.st_size <= static_cast<off_t>(BlockSize)) {
        FError = ErrFileTooSmall;
    } else {
        std::array<unsigned char, BlockSize> block{};
        std::size_t got = 0;
        while (got < BlockSize) {
            const ssize_t n = ::pread(file.Fd, block.data() + got, BlockSize - got,
                                      st.st_size - static_cast<off_t>(BlockSize) + static_cast<off_t>(got));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) // an error, or the file shrank under us
                throw platform::EReadError();
            got += static_cast<std::size_t>(n);
        }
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
            // The name part, as a tag text, cut to 30 bytes before a
            // character that does not fit whole.
            FTitle = platform::Utf8ToTag(platform::ExtractFileName(FFilename), String30::MaxLength);
        }
    }
    file.Close();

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
