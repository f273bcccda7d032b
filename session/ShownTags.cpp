/*
 * Combines the older fixed tag fields with an ID3v2 tag into the texts to show. Both ShownTags
 * overloads pass their source to Merge, which decides field by field. MergedTags builds on the
 * first overload and turns placeholders into missing values, then adds the fields that it takes
 * from ID3v2 alone.
 */
#include "session/ShownTags.h"

#include "mp3tag/MP3Tag.h"
#include "mpegaudio/MPEGAudio.h"
#include "mpegaudio/MPEGInfo.h"
#include "session/NumberPair.h"
#include "platform/Charset.h"

#include <string_view>

namespace session {

namespace {

TShownTags Merge(const std::array<std::string_view, tfTextFields>& v1, bool placeholders, int genre,
                 const id3v2::TID3v2Tag& v2)
{
    TShownTags shown;
    // The first tag fills every field, and all its texts are marked as placeholders when that tag
    // is absent.
    for (std::size_t i = 0; i < v1.size(); ++i)
        shown.Texts[i] = {platform::TagToUtf8(platform::UpToFirstZero(v1[i])), placeholders};
    shown.Genre = genre;
    if (!v2.Version)
        return shown;
    // The order must match that of `v1`, since both are matched to Texts by index.
    const std::string* frames[] = {&v2.Title, &v2.Artist, &v2.Album, &v2.Year, &v2.Comment};
    for (std::size_t i = 0; i < shown.Texts.size(); ++i)
        if (!frames[i]->empty())
            shown.Texts[i] = {std::string(platform::UpToFirstZero(*frames[i])), false};
    shown.GenreName = v2.Genre;
    return shown;
}

} // namespace

TShownTags ShownTags(const mpegaudio::TMPEGInfo& info, const id3v2::TID3v2Tag& v2)
{
    return Merge({info.Title, info.Artist, info.Album, info.Year, info.Comment}, info.Header != "TAG", info.Genre,
                 v2);
}

mpegaudio::TMergedTags MergedTags(const mpegaudio::TMPEGInfo& info, const id3v2::TID3v2Tag& v2)
{
    const TShownTags shown = ShownTags(info, v2);
    mpegaudio::TMergedTags merged;
    std::optional<std::string>* texts[] = {&merged.Title, &merged.Artist, &merged.Album, &merged.Year, &merged.Comment};
    for (std::size_t i = 0; i < shown.Texts.size(); ++i)
        if (!shown.Texts[i].Placeholder)
            *texts[i] = shown.Texts[i].Text;
    auto text = [](const std::string& value) { return value.empty() ? std::nullopt : std::optional(value); };
    // The genre number in `info` is not used here, so without an ID3v2 genre there is none.
    merged.Genre = text(v2.Genre);
    merged.AlbumArtist = text(v2.AlbumArtist);
    merged.Composer = text(v2.Composer);
    if (const std::optional<TNumberPair> track = ParseNumberPair(v2.Track)) {
        merged.Track = track->Number;
        merged.TrackTotal = track->Total;
    }
    if (const std::optional<TNumberPair> disc = ParseNumberPair(v2.Disc)) {
        merged.Disc = disc->Number;
        merged.DiscTotal = disc->Total;
    }
    return merged;
}

TShownTags ShownTags(const mp3tag::TMP3Tag& tag, int genre, const id3v2::TID3v2Tag& v2)
{
    return Merge({tag.Title(), tag.Artist(), tag.Album(), tag.Year(), tag.Comment()}, !tag.Valid(), genre, v2);
}

} // namespace session
