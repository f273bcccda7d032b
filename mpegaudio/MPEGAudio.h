// TMPEGAudio, the analyser of one MPEG audio file: assigning its file name
// loads the file (absolute path, file facts, first frame after the leading
// tags, ID3v1 tag, playing time and bit rate of the audio between the tags,
// see PlayingTime.h) into the record Info. It also writes and removes ID3v1 tags, names the genre,
// gives the playing time, and expands a text template with the record's
// values (FormatText, see TemplateEngine.cpp).
//
// Every operation opens and closes its file within the call. A load pumps
// messages (platform::PumpMessages) during the frame search; a load, WriteTag
// or RemoveTag of the same object started from inside the pump returns
// ELoadInProgress at once and changes nothing.
#pragma once

#include "mpegaudio/MPEGHeader.h"
#include "mpegaudio/MPEGInfo.h"
#include "mpegaudio/TextTemplate.h"
#include "platform/DateTime.h"
#include "id3v1/Block.h"
#include "id3v1/Genres.h"

#include <array>
#include <cerrno>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace platform {
class File;
}

namespace mpegaudio {

// 80 genre names, numbered 0 to 79 ("Blues" .. "Hard Rock"): the first of
// the ID3v1 table.
inline constexpr std::span<const std::string_view, id3v1::AnalyserGenres> GenreNames{
    id3v1::GenreNames.data(), id3v1::AnalyserGenres};

// Results of ReadData, WriteTag and RemoveTag besides 0 and the errno of a
// refused open: the file does not exist, or the object is already loading.
constexpr std::int32_t ENoSuchFile = -1;
constexpr std::int32_t ELoadInProgress = EBUSY;

// The errno a non-zero result stands for: ENOENT for ENoSuchFile, any other
// result as it is.
constexpr int ResultErrno(std::int32_t result) { return result == ENoSuchFile ? ENOENT : result; }

// The ID3v1 block: the last 128 bytes of a file, beginning with "TAG".
constexpr std::size_t TagSize = id3v1::BlockSize;

// A file's tags as a caller merged them (ID3v2 first, then ID3v1; UTF-8),
// for the template's tag items. A field it lacks leaves the item to the
// record's ID3v1 field (texts), or gives 0 (numbers).
struct TMergedTags {
    std::optional<std::string> Title, Artist, Album, Year, Comment, Genre, AlbumArtist, Composer;
    std::optional<std::uint32_t> Track, TrackTotal, Disc, DiscTotal;
};

class TMPEGAudio {
public:
    TMPEGAudio() = default; // every field zero or empty, not the ResetData defaults
    TMPEGAudio(const TMPEGAudio&) = delete;
    TMPEGAudio& operator=(const TMPEGAudio&) = delete;

    TMPEGInfo Info;                          // the record of the loaded file
    std::int32_t SearchLimit = 0;            // frame search limit, 0 = none
    platform::TDateTime FileDateTime = 0;    // Info.FileDate as a date-time
    std::int32_t FirstFramePos = 0;          // offset of the accepted first frame
    std::string Template;                    // text template (UTF-8)
    std::string FormattedText;               // last expansion of Template (UTF-8)
    // When set, FormatItem passes every value it takes from the file or the
    // record (names, tag texts, numbers) through it before the layout; the
    // template's own characters (%NL%, %TB%, %65%, ...) never. None at creation.
    std::function<std::string(std::string_view)> InsertedTextFilter;
    // The file's merged tags, set by a caller after a load (the analyser
    // reads ID3v1 alone and never sets them); none: the tag items read the
    // record's ID3v1 fields.
    std::optional<TMergedTags> Merged;
    // Reads the bytes of the file being loaded: up to `count` at `offset`,
    // fewer at its end; returns how many. Raises platform::EInOutError.
    using TReadAt = std::function<std::size_t(void* buffer, std::size_t count, std::int64_t offset)>;
    // When set, a load that opened a file of more than 5 bytes runs it
    // before the frame search, with a reader of that file's bytes (through
    // the load's own buffer, whose first read it shares) and the file's
    // length: a caller reads what else it needs of the file in the same pass
    // (trackmill-info its ID3v2 tag). None at creation.
    std::function<void(const TReadAt& readAt, std::int64_t length)> AlsoRead;

    // The record's path.
    const std::string& FileName() const { return Info.FileName.str(); }
    // Stores the path and runs ReadData (loads the file); returns its result.
    std::int32_t setFileName(std::string_view path);

    // Loads the file named by FileName(): 0 when it was opened (also when it
    // holds no valid frame), ENoSuchFile when no file exists there (a folder
    // is no file), otherwise the errno of the refused open. Read errors after
    // the open raise platform::EInOutError.
    std::int32_t ReadData();
    // The record's defaults: "BAD", "[notag]", Year four blanks, Genre 255,
    // everything else 0 or empty (FileName too). Refreshes FormattedText.
    void ResetData();
    // True only after a load that accepted a frame.
    bool IsValid() const;

    // Writes the record's tag fields as the file's ID3v1 block (replacing
    // the existing one in place, or appending one) and reloads. Only the
    // last 128 bytes are ever written; the audio before them is never
    // touched, and a failed write leaves the file as it was (or without its
    // old tag), never shorter than its audio. Result codes as ReadData.
    std::int32_t WriteTag();
    // Cuts one ID3v1 block from the end of the file and reloads.
    std::int32_t RemoveTag();

    // Tag setters: bytes of the tag character set, cut to 30 (Year: 4) bytes. Each
    // refreshes FormattedText. Title has no setter: assign Info.Title.
    void SetArtist(std::string_view text);
    void SetAlbum(std::string_view text);
    void SetComment(std::string_view text);
    void SetYear(std::string_view text);
    void SetGenre(std::uint8_t genre);

    // GenreNames[Genre] for 0..79, otherwise "Unknown".
    std::string GenreText() const;
    // Duration as a time of day (hours may pass 23).
    platform::TDateTime DurationTime() const;

    // Expands a template with the record's values; changes nothing.
    std::string FormatText(std::string_view templ) const;
    std::string FormatText(const TTextTemplate& templ) const;
    // Sets Template to a template parsed elsewhere (one parse for many
    // files); FormattedText is refreshed from it, not parsed again, while
    // Template keeps its text.
    void UseTemplate(std::shared_ptr<const TTextTemplate> templ);
    // Expands one item given with its two percent signs ("%TITLE,L,20%").
    std::string FormatItem(std::string_view item) const;

    // True while a load, WriteTag or RemoveTag of this object is running
    // (so a caller inside the pump can run its request again afterwards).
    bool Loading() const { return FLoading; }

private:
    std::int32_t Load();
    // Opens the file for reading and writing, runs `change` on it, closes it
    // and reloads; the errno of a refused open, otherwise 0.
    std::int32_t ChangeFile(const std::function<void(platform::File&)>& change);
    std::string ItemText(const TTextTemplate::Item& item) const;
    void RefreshFormattedText();
    // ResetData without its refresh of FormattedText.
    void ResetRecord();
    // FormattedText as ResetData made it at the start of this load:
    // `keptDateTime` is FileDateTime as it was then.
    void RefreshAsReset(platform::TDateTime keptDateTime);
    bool FLoading = false;
    // Template parsed, kept while Template holds its text.
    std::shared_ptr<const TTextTemplate> FParsed;
};

} // namespace mpegaudio
