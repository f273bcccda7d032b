#include "session/ShownTags.h"

#include "mp3tag/MP3Tag.h"
#include "mpegaudio/MPEGInfo.h"
#include "platform/Charset.h"

#include <string_view>

namespace session {

namespace {

TShownTags Merge(const std::array<std::string_view, tfTextFields>& v1, bool placeholders, int genre,
                 const id3v2::TID3v2Tag& v2)
{
    TShownTags shown;
    for (std::size_t i = 0; i < v1.size(); ++i)
        shown.Texts[i] = {platform::TagToUtf8(platform::UpToFirstZero(v1[i])), placeholders};
    shown.Genre = genre;
    if (!v2.Version)
        return shown;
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

TShownTags ShownTags(const mp3tag::TMP3Tag& tag, int genre, const id3v2::TID3v2Tag& v2)
{
    return Merge({tag.Title(), tag.Artist(), tag.Album(), tag.Year(), tag.Comment()}, !tag.Valid(), genre, v2);
}

} // namespace session
