#include "mpegaudio/MPEGAudio.h"

#include "mpegaudio/AudioTags.h"
#include "mpegaudio/FrameSearch.h"
#include "id3v1/Block.h"
#include "mpegaudio/ID3v1.h"
#include "mpegaudio/PlayingTime.h"
#include "mpegaudio/ScanBuffer.h"
#include "mpegaudio/VBRHeader.h"
#include "platform/Errors.h"
#include "platform/File.h"
#include "platform/FileFacts.h"
#include "platform/Path.h"
#include "platform/Pump.h"
#include "platform/Rollback.h"
#include "platform/Charset.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <limits>

namespace mpegaudio {

namespace {

constexpr std::string_view kNoTag = "[notag]";

// The end of a file as one read: the ID3v1 block and the footers before it.
constexpr std::size_t kTailRead = 4096;

// Marks the object busy for the length of one operation.
class LoadGuard {
public:
    explicit LoadGuard(bool& flag) : FFlag(flag) { FFlag = true; }
    ~LoadGuard() { FFlag = false; }
    LoadGuard(const LoadGuard&) = delete;
    LoadGuard& operator=(const LoadGuard&) = delete;

private:
    bool& FFlag;
};

// A file name as a tag text: its UTF-8 in the tag character set, cut to the
// 30 bytes of the field before a character that does not fit whole.
std::string NameAsTagText(std::string_view utf8Name)
{
    return platform::Utf8ToTag(utf8Name, String30::MaxLength);
}

// `text` cut to at most `bytes` bytes without splitting a UTF-8 character.
std::string_view CutUtf8Bytes(std::string_view text, std::size_t bytes)
{
    if (text.size() <= bytes)
        return text;
    std::size_t n = bytes;
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
        --n;
    return text.substr(0, n);
}

} // namespace

std::int32_t TMPEGAudio::setFileName(std::string_view path)
{
    if (FLoading)
        return ELoadInProgress;
    Info.FileName = path;
    return ReadData();
}

void TMPEGAudio::ResetData()
{
    ResetRecord();
    RefreshFormattedText();
}

void TMPEGAudio::ResetRecord()
{
    Info = TMPEGInfo{};
    Info.Header = "BAD";
    Info.Title = kNoTag;
    Info.Artist = kNoTag;
    Info.Album = kNoTag;
    Info.Year = "    ";
    Info.Comment = kNoTag;
    Info.Genre = 255;
}

bool TMPEGAudio::IsValid() const
{
    return mpegaudio::IsValid(Info);
}

std::int32_t TMPEGAudio::ReadData()
{
    if (FLoading)
        return ELoadInProgress;
    LoadGuard guard(FLoading);
    return Load();
}

std::int32_t TMPEGAudio::Load()
{
    const std::string passed = Info.FileName.str();
    const platform::TDateTime keptDateTime = FileDateTime;
    // FormattedText is expanded once per load: at its end, or as ResetData
    // leaves it when the load stops early or fails. Only a handler run by
    // the pump during the frame search could see it in between: with a pump
    // bound it is expanded at the reset as well.
    ResetRecord();
    const bool expandedAtReset = !Template.empty() && platform::PumpHookBound();
    if (expandedAtReset)
        RefreshFormattedText();
    auto stopEarly = [&](std::int32_t result) {
        if (!expandedAtReset)
            RefreshAsReset(keptDateTime);
        return result;
    };
    Info.FileName = platform::ExpandFileName(passed);

    // Opened first and looked at afterwards (one call less per file); a
    // refused open is told from a missing file by looking for the file.
    auto notFound = [&] {
        Info.Title = NameAsTagText("[not found: " + platform::ExtractFileName(passed) + "]");
        return stopEarly(ENoSuchFile);
    };
    platform::rollback::SettleFor(Info.FileName.str()); // an interrupted in-place write first
    platform::File file;
    if (const int error = file.Open(Info.FileName, platform::File::Mode::Read))
        return platform::FileExists(Info.FileName) ? stopEarly(error) : notFound();

    try {
        const struct stat st = file.Stat();
        if (S_ISDIR(st.st_mode))
            return notFound(); // a folder is no file
        const std::int64_t length = st.st_size;
        if (length <= 5)
            return stopEarly(0);

        Info.FileDate = platform::DosStampOf(st);
        FileDateTime = platform::DosDateTimeToDateTime(Info.FileDate);
        const std::string_view path = Info.FileName.str();
        Info.FileAttr = platform::AttributesOf(path.substr(path.rfind('/') + 1), st);
        Info.VolumeLabel = CutUtf8Bytes(platform::VolumeLabelOf(st.st_dev), String20::MaxLength);
        Info.FileLength = static_cast<std::int32_t>(std::min<std::int64_t>(length, std::numeric_limits<std::int32_t>::max()));

        // The tags before the audio are skipped by their lengths, never scanned.
        ScanBuffer in(file, length);
        if (AlsoRead) {
            in.Reserve(0, kTailRead); // the first read, which the frame search starts from
            AlsoRead([&in](void* buffer, std::size_t count, std::int64_t offset) { return in.ReadAt(buffer, count, offset); },
                     length);
        }
        const std::int64_t first = FindFirstFrame(in, AudioStart(in), SearchLimit, Info);
        FirstFramePos = static_cast<std::int32_t>(std::min<std::int64_t>(first, std::numeric_limits<std::int32_t>::max()));

        if (first < length) {
            // One read for the ID3v1 block and the footers of the tags before it.
            in.LoadTail(kTailRead);
            bool id3v1 = false;
            if (length > static_cast<std::int64_t>(TagSize)) {
                unsigned char block[TagSize];
                id3v1 = in.Bytes(length - static_cast<std::int64_t>(TagSize), TagSize, block) && IsTagBlock(block);
                if (id3v1)
                    DecodeTagBlock(block, Info);
                else
                    Info.Title = NameAsTagText(platform::ExtractFileName(Info.FileName));
            }
            const std::int64_t end = AudioEnd(in, first + 4, id3v1);
            SetPlayingTime(Info, end - first, ReadVBRHeader(in, first));
        }
    } catch (...) {
        // A read error: FormattedText as the reset left it, then the error goes on.
        if (!expandedAtReset)
            RefreshAsReset(keptDateTime);
        throw;
    }
    file.Close();
    RefreshFormattedText();
    return 0;
}

std::int32_t TMPEGAudio::WriteTag()
{
    if (FLoading)
        return ELoadInProgress;
    if (!platform::FileExists(Info.FileName))
        return ENoSuchFile;
    unsigned char block[TagSize];
    EncodeTagBlock(Info, block);
    return ChangeFile([&block](platform::File& file) { id3v1::WriteBlockAtEnd(file, block); });
}

std::int32_t TMPEGAudio::RemoveTag()
{
    if (FLoading)
        return ELoadInProgress;
    if (!platform::FileExists(Info.FileName))
        return ENoSuchFile;
    return ChangeFile([](platform::File& file) { id3v1::RemoveBlockAtEnd(file); });
}

std::int32_t TMPEGAudio::ChangeFile(const std::function<void(platform::File&)>& change)
{
    LoadGuard guard(FLoading);
    std::int32_t result = 0;
    platform::rollback::SettleFor(Info.FileName.str());
    platform::File file;
    if (const int error = file.Open(Info.FileName, platform::File::Mode::ReadWrite)) {
        result = error;
    } else if (!S_ISREG(file.Stat().st_mode)) {
        // A device, FIFO or socket (or a link to one) is never written to.
        result = EINVAL;
    } else {
        try {
            change(file);
        } catch (...) {
            // The record follows the file as it is now, then the error goes on.
            file.Close();
            try {
                Load();
            } catch (...) {
            }
            throw;
        }
    }
    file.Close();
    Load();
    return result;
}

void TMPEGAudio::SetArtist(std::string_view text)
{
    Info.Artist = text;
    RefreshFormattedText();
}

void TMPEGAudio::SetAlbum(std::string_view text)
{
    Info.Album = text;
    RefreshFormattedText();
}

void TMPEGAudio::SetComment(std::string_view text)
{
    Info.Comment = text;
    RefreshFormattedText();
}

void TMPEGAudio::SetYear(std::string_view text)
{
    Info.Year = text;
    RefreshFormattedText();
}

void TMPEGAudio::SetGenre(std::uint8_t genre)
{
    Info.Genre = genre;
    RefreshFormattedText();
}

std::string TMPEGAudio::GenreText() const
{
    if (Info.Genre < GenreNames.size())
        return std::string(GenreNames[Info.Genre]);
    return std::string(id3v1::NoGenreName);
}

platform::TDateTime TMPEGAudio::DurationTime() const
{
    const int d = Info.Duration;
    return platform::EncodeTime(d / 3600, d % 3600 / 60, d % 60);
}

void TMPEGAudio::UseTemplate(std::shared_ptr<const TTextTemplate> templ)
{
    Template = templ ? templ->Text() : std::string();
    FParsed = std::move(templ);
}

void TMPEGAudio::RefreshFormattedText()
{
    if (Template.empty()) {
        FormattedText.clear();
        return;
    }
    if (!FParsed || FParsed->Text() != Template)
        FParsed = std::make_shared<const TTextTemplate>(Template);
    FormattedText = FormatText(*FParsed);
}

void TMPEGAudio::RefreshAsReset(platform::TDateTime keptDateTime)
{
    if (Template.empty()) {
        FormattedText.clear();
        return;
    }
    TMPEGInfo now = std::move(Info);
    const platform::TDateTime dateTime = FileDateTime;
    ResetRecord();
    FileDateTime = keptDateTime;
    RefreshFormattedText();
    Info = std::move(now);
    FileDateTime = dateTime;
}

} // namespace mpegaudio
