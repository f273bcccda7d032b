/*
 * Turns the keywords of a rename pattern into texts read from one file. A table pairs each tag
 * keyword with a getter over the tags already read, and both the test for a tag keyword and the
 * lookup of its value go through it. FileValuesReader examines the pattern once and gives back a
 * reader, which loads the tags of each path and opens the audio object only if some item is no tag
 * keyword. Value then answers from the table, or from the template engine for other keywords.
 */
#include "session/FileValues.h"

#include "id3v2/ID3v2Tag.h"
#include "mpegaudio/MPEGAudio.h"
#include "mpegaudio/TemplateEngine.h"
#include "platform/Charset.h"
#include "platform/Errors.h"
#include "id3v1/Block.h"

namespace session {

namespace {

namespace v1 = id3v1;

using TTagTexts = TPresentTags;

// The field is cut from the raw block, tidied, and only then converted to UTF-8. Without an ID3v1
// block the text is empty, so callers need no test of their own.
std::string V1Text(const TTagTexts& tags, std::size_t offset, std::size_t size)
{
    if (!tags.V1)
        return {};
    return platform::TagToUtf8(mpegaudio::TidyField(v1::RawField(tags.V1->data(), offset, size), false));
}

// The number before a "/" ("3/12" gives "3"), as a decimal number without
// leading zeros; "" when there is none.
std::string NumberPart(std::string_view text, bool total)
{
    // In "3/12" the slash is at 1, so the total is the text from 2 on, "12". Without a slash there
    // is no total, while substr(0, npos) keeps the whole text as the first number.
    const std::size_t slash = text.find('/');
    if (total)
        text = slash == std::string_view::npos ? std::string_view() : text.substr(slash + 1);
    else
        text = text.substr(0, slash);
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    // Nine digits fit even a 32-bit long, and the digits-only test keeps std::stol from throwing.
    // A sign or a second slash therefore gives no number.
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string_view::npos)
        return {};
    const long number = std::stol(std::string(text));
    return number == 0 ? std::string() : std::to_string(number);
}

std::string TrackOf(const TTagTexts& tags)
{
    // A V2 track without a usable number, "0/12" for instance, falls through to ID3v1; in Either
    // any V2 text that is not empty wins.
    if (std::string track = NumberPart(tags.V2.Track, false); !track.empty())
        return track;
    if (tags.V1 && v1::TrackOf(*tags.V1) != 0)
        return std::to_string(v1::TrackOf(*tags.V1));
    return {};
}

std::string GenreOf(const TTagTexts& tags)
{
    if (!tags.V2.Genre.empty())
        return tags.V2.Genre;
    if (!tags.V1 || (*tags.V1)[v1::GenreOffset] == 255)
        return {};
    return id3v2::GenreName((*tags.V1)[v1::GenreOffset]);
}

std::string GenreNumberOf(const TTagTexts& tags)
{
    // A V2 genre decides alone: when it maps to no number the result is empty even if ID3v1 has a
    // genre byte, so the number comes from the same tag as GENRE.
    if (!tags.V2.Genre.empty()) {
        const int number = id3v2::GenreNumber(tags.V2.Genre);
        return number < 0 ? std::string() : std::to_string(number);
    }
    if (!tags.V1 || (*tags.V1)[v1::GenreOffset] == 255)
        return {};
    return std::to_string((*tags.V1)[v1::GenreOffset]);
}

// ID3v2 first, then ID3v1.
std::string Either(const std::string& v2, const TTagTexts& tags, std::size_t offset, std::size_t size)
{
    return v2.empty() ? V1Text(tags, offset, size) : v2;
}

struct TTagItem {
    std::string_view Keyword;
    std::string (*Get)(const TTagTexts&);
};

// An entry here is all a tag keyword needs: IsTagKeyword then accepts it and FileValuesReader
// stops opening the audio for it. Totals, disc, album artist and composer come from ID3v2 alone.
const TTagItem kTagItems[] = {
    {"TITLE", [](const TTagTexts& t) { return Either(t.V2.Title, t, v1::TitleOffset, v1::TextSize); }},
    {"ARTIST", [](const TTagTexts& t) { return Either(t.V2.Artist, t, v1::ArtistOffset, v1::TextSize); }},
    {"ALBUM", [](const TTagTexts& t) { return Either(t.V2.Album, t, v1::AlbumOffset, v1::TextSize); }},
    {"YEAR", [](const TTagTexts& t) { return Either(t.V2.Year, t, v1::YearOffset, v1::YearSize); }},
    {"COMMENT", [](const TTagTexts& t) { return Either(t.V2.Comment, t, v1::CommentOffset, v1::CommentSize); }},
    {"GENRE", GenreOf},
    {"GENRENR", GenreNumberOf},
    {"TRACK", TrackOf},
    {"TRACKTOTAL", [](const TTagTexts& t) { return NumberPart(t.V2.Track, true); }},
    {"DISC", [](const TTagTexts& t) { return NumberPart(t.V2.Disc, false); }},
    {"DISCTOTAL", [](const TTagTexts& t) { return NumberPart(t.V2.Disc, true); }},
    {"ALBUMARTIST", [](const TTagTexts& t) { return t.V2.AlbumArtist; }},
    {"COMPOSER", [](const TTagTexts& t) { return t.V2.Composer; }},
};

const TTagItem* FindTagItem(std::string_view keyword)
{
    for (const TTagItem& item : kTagItems)
        if (item.Keyword == keyword)
            return &item;
    return nullptr;
}

std::string Trimmed(std::string text)
{
    // Cuts blanks only, not tabs or line ends. Once a non-blank is known to exist, the search from
    // the front must succeed too, so its result is used unchecked.
    const std::size_t end = text.find_last_not_of(' ');
    if (end == std::string::npos)
        return {};
    text.resize(end + 1);
    return text.substr(text.find_first_not_of(' '));
}

class TFileValues final : public TNameValues {
public:
    TTagTexts Tags;
    std::unique_ptr<mpegaudio::TMPEGAudio> Audio; // only when the pattern needs the stream

    std::optional<std::string> Value(std::string_view keyword) const override
    {
        std::string value;
        if (IsTagKeyword(keyword))
            return ShownValue(Tags, keyword);
        // The engine gets the keyword as an item of its own. When Audio is null the value stays
        // empty and the answer is none.
        if (Audio)
            value = Audio->FormatItem("%" + std::string(keyword) + ",T%");
        if (value.empty())
            return std::nullopt;
        return value;
    }
};

} // namespace

bool IsTagKeyword(std::string_view keyword)
{
    return FindTagItem(keyword) != nullptr;
}

std::optional<std::string> ShownValue(const TPresentTags& tags, std::string_view keyword)
{
    const TTagItem* item = FindTagItem(keyword);
    if (!item)
        return std::nullopt;
    std::string value = Trimmed(item->Get(tags));
    if (value.empty())
        return std::nullopt;
    return value;
}

TReadValues FileValuesReader(const TPattern& pattern)
{
    bool stream = false;
    // One item outside the table is enough; a pattern of TITLE and TRACK leaves the flag false.
    for (const auto& part : pattern.Parts)
        for (const TPatternPiece& piece : part)
            stream |= piece.IsItem && !IsTagKeyword(piece.Item.Keyword);
    // Only the flag is captured, by value, so the reader may outlive the pattern. A null result
    // means failure, with the reason in `error`.
    return [stream](const std::string& path, std::string& error) -> std::unique_ptr<TNameValues> {
        auto values = std::make_unique<TFileValues>();
        if (std::string e = ReadPresentTags(path, values->Tags); !e.empty()) {
            // The row names the file already.
            const std::string prefix = path + ": ";
            error = e.compare(0, prefix.size(), prefix) == 0 ? e.substr(prefix.size()) : e;
            return nullptr;
        }
        if (stream) {
            values->Audio = std::make_unique<mpegaudio::TMPEGAudio>();
            try {
                // Failure arrives in two ways, as a nonzero result or as a platform::Exception,
                // and both end as a text in `error`; other exceptions pass to the caller.
                if (const std::int32_t result = values->Audio->setFileName(path); result != 0) {
                    error = platform::IoErrorText(mpegaudio::ResultErrno(result));
                    return nullptr;
                }
            } catch (const platform::Exception& e) {
                error = e.what();
                return nullptr;
            }
        }
        return values;
    };
}

} // namespace session
