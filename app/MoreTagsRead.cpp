// The "More Tags" panel's read of the selected files and the decode of the
// cover (both off the event loop), the cover buttons, and the edits the
// panel adds to a write.
#include "app/MoreTags.h"

#include "platform/Dialogs.h"
#include "platform/SaveWhole.h"
#include "session/NumberPair.h"
#include "session/PictureFile.h"

#include <QBuffer>
#include <QImageReader>
#include <QLabel>
#include <QLocale>
#include <QPixmap>
#include <QPushButton>
#include <QThreadPool>

#include <map>

namespace {

// The length is passed along, so a text with a zero byte inside is not cut there.
QString Q(const std::string& utf8)
{
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

// The first file sets Text and later ones only compare with it. Values "A", "A", "B" leave Text at
// "A" with Differs set, and Differs is not taken back by a later match.
template <class T>
void Share(TMoreTagsRead::TValue& value, const T& text, bool first)
{
    if (first)
        value.Text = text;
    else if (value.Text != text)
        value.Differs = true;
}

// "3/12" as its two halves.
std::pair<std::string, std::string> Halves(const std::string& pair)
{
    // The split is at the first slash: "3" gives "3" and an empty total, "/12" gives an empty
    // number and "12".
    const std::size_t slash = pair.find('/');
    if (slash == std::string::npos)
        return {pair, {}};
    return {pair.substr(0, slash), pair.substr(slash + 1)};
}

// The front cover: the first picture of type 3, else the first picture.
const id3v2::TPicture* FrontCover(const std::vector<id3v2::TPicture>& pictures)
{
    // The pointer leads into the caller's vector, so it holds only as long as that vector is alive
    // and unchanged. It is null when there are no pictures.
    for (const id3v2::TPicture& p : pictures)
        if (p.Type == 3)
            return &p;
    return pictures.empty() ? nullptr : &pictures.front();
}

// Goes by the leading bytes, not by the MIME type a tag declares for the picture.
bool IsJpeg(const std::string& d) { return d.size() >= 3 && d.compare(0, 3, "\xFF\xD8\xFF", 3) == 0; }
bool IsPng(const std::string& d) { return d.size() >= 8 && d.compare(0, 8, "\x89PNG\r\n\x1A\n", 8) == 0; }

// The file's track (or disc) as tags hold it: the ID3v2 frame, else the
// ID3v1 block's track.
std::string TrackOf(const session::TPresentTags& tags)
{
    // An ID3v2 track comes back whole, so "3/12" still has its total. The ID3v1 track is a bare
    // number, where 0 means none, and Halves then finds no total for it.
    if (!tags.V2.Track.empty())
        return tags.V2.Track;
    if (tags.V1) {
        const unsigned char track = id3v1::TrackOf(*tags.V1);
        if (track)
            return std::to_string(track);
    }
    return {};
}

} // namespace

// The byte count is grouped the English way whatever the user's locale, the pixel sizes are not:
// 1200 by 1200 and 54321 bytes read "1200 × 1200, 54,321 bytes".
QString TMoreTags::CoverText(const QSize& pixels, std::int64_t bytes)
{
    const QLocale english(QLocale::English);
    return QStringLiteral("%1 \u00d7 %2, %3 bytes")
        .arg(pixels.width())
        .arg(pixels.height())
        .arg(english.toString(static_cast<qlonglong>(bytes)));
}

// Touches no widget and makes a QImage, not a QPixmap, because it runs on pool threads; ShowCover
// makes the pixmap on the event loop. A null image comes with the reason in note; on success note
// is left as it was.
QImage TMoreTags::Thumbnail(const std::string& data, int side, QSize& pixels, std::string& note)
{
    pixels = {};
    const std::string size = "picture, " + QLocale(QLocale::English).toString(static_cast<qlonglong>(data.size())).toStdString() + " bytes";
    if (data.size() > session::MaxPictureBytes) {
        note = size + ", too large to show";
        return {};
    }
    const bool jpeg = IsJpeg(data);
    if (!jpeg && !IsPng(data)) {
        note = size + ", not a JPEG or PNG picture";
        return {};
    }
    // fromRawData copies nothing: the bytes stay the caller's and must outlive the reader. They
    // do, as the reading ends within this call and the image returned has pixels of its own.
    QByteArray bytes = QByteArray::fromRawData(data.data(), static_cast<qsizetype>(data.size()));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, jpeg ? "jpeg" : "png");
    reader.setAutoTransform(true);
    // The size is asked for before the picture is decoded, so that one with huge dimensions is
    // turned down before memory is taken for its pixels.
    pixels = reader.size();
    if (!pixels.isValid() || pixels.isEmpty()) {
        note = size + ", cannot be read";
        pixels = {};
        return {};
    }
    if (pixels.width() > MaxPicturePixels || pixels.height() > MaxPicturePixels) {
        note = size + ", too large to show";
        return {};
    }
    // The picture is fitted into a square of the given side. A very flat one would round to no
    // height: 4000 by 10 at side 150 gives 150 by 0, which expandedTo makes 150 by 1.
    reader.setScaledSize(pixels.scaled(side, side, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
    QImage image = reader.read();
    if (image.isNull())
        note = size + ", cannot be read (" + reader.errorString().toStdString() + ")";
    return image;
}

// Merges the files into one set of values, each with a mark where they differ. Runs off the event
// loop, so it works on its arguments alone. A read overtaken by a newer generation returns early
// and incomplete; read.Generation tells which request it belongs to.
TMoreTagsRead TMoreTags::ReadFiles(const std::vector<std::string>& paths, int side, std::uint64_t generation,
                                   const std::atomic<std::uint64_t>& current)
{
    TMoreTagsRead read;
    read.Generation = generation;
    // The first file's frames by key, for the others to compare with.
    std::map<std::string, std::size_t> rowOf;
    std::vector<bool> seen;
    bool first = true;
    for (const std::string& path : paths) {
        // Checked before each file, so a read no longer wanted ends after the file at hand instead
        // of going through the whole selection.
        if (current.load() != generation)
            return read;
        session::TPresentTags tags;
        // A file whose tags cannot be read is reported and left out of the count. As first stays
        // true, the next readable file becomes the one the others are compared with.
        if (std::string e = session::ReadPresentTags(path, tags); !e.empty()) {
            read.Errors.push_back(std::move(e));
            continue;
        }
        std::vector<id3v2::TFrameEntry> frames;
        std::vector<id3v2::TPicture> pictures;
        // Without an ID3v2 tag both lists stay empty, and the file is then compared as one with no
        // frames and no cover. An error in here is reported, but the file still counts.
        if (tags.V2.Version) {
            int version = 0;
            if (std::string e = id3v2::ListFrames(path, version, frames); !e.empty())
                read.Errors.push_back(std::move(e));
            if (std::string e = id3v2::ReadPictures(path, pictures); !e.empty())
                read.Errors.push_back(std::move(e));
        }
        ++read.Files;
        // Number and total are compared apart: "3/12" and "4/12" differ in the number while the
        // total stays a common "12".
        const auto [trackNumber, trackTotal] = Halves(TrackOf(tags));
        const auto [discNumber, discTotal] = Halves(tags.V2.Disc);
        Share(read.TrackNumber, trackNumber, first);
        Share(read.TrackTotal, trackTotal, first);
        Share(read.DiscNumber, discNumber, first);
        Share(read.DiscTotal, discTotal, first);
        Share(read.AlbumArtist, tags.V2.AlbumArtist, first);
        Share(read.Composer, tags.V2.Composer, first);
        Share(read.Lyrics, tags.V2.Lyrics, first);
        if (pictures.size() > 1)
            read.OtherPictures = true;
        const id3v2::TPicture* cover = FrontCover(pictures);
        // The first file's cover is copied, since pictures ends with this pass. A later file
        // differs if just one of the two has a cover, or if the picture bytes are unequal; type
        // and MIME are not compared.
        if (first) {
            if (cover)
                read.Cover = *cover;
        } else if (cover ? !read.Cover || read.Cover->Data != cover->Data : read.Cover.has_value()) {
            read.CoverDiffers = true;
        }
        // The frames: the first file's rows; a row differs where another
        // file holds no such frame or another value.
        const auto key = [](const id3v2::TFrameEntry& e) { return e.Id + '\0' + e.Description; };
        if (first) {
            for (std::size_t i = 0; i < frames.size(); ++i) {
                // Frames beyond the limit are counted, not listed: with a limit of 100, a file of
                // 130 frames would give MoreFrames 30. They get no entry in rowOf, so later files
                // are not compared on them.
                if (read.Frames.size() == MaxFrameRows) {
                    read.MoreFrames = frames.size() - i;
                    break;
                }
                // The map holds the row's index, not its address, because read.Frames may move its
                // elements while it grows.
                rowOf.emplace(key(frames[i]), read.Frames.size());
                read.Frames.push_back({frames[i], false});
            }
        } else {
            // One flag per row, cleared for each file, to find the rows this file has no frame
            // for.
            seen.assign(read.Frames.size(), false);
            for (const id3v2::TFrameEntry& e : frames) {
                const auto at = rowOf.find(key(e));
                // A frame the first file lacks has no row and is passed over. Of several frames
                // with the same key in this file, the first is compared and the rest are ignored.
                if (at == rowOf.end() || seen[at->second])
                    continue;
                seen[at->second] = true;
                const id3v2::TFrameEntry& mine = read.Frames[at->second].Entry;
                if (mine.Value != e.Value || mine.Binary != e.Binary)
                    read.Frames[at->second].Differs = true;
            }
            for (std::size_t i = 0; i < seen.size(); ++i)
                if (!seen[i])
                    read.Frames[i].Differs = true;
        }
        first = false;
    }
    // The decode is the costly part, so it is done once, after the loop, and only for a cover the
    // files share and a read still wanted.
    if (read.Cover && !read.CoverDiffers && current.load() == generation)
        read.Thumbnail = Thumbnail(read.Cover->Data, side, read.CoverPixels, read.CoverNote);
    return read;
}

// Differing covers come before everything else, then a missing one, then one that could not be
// decoded, which shows its note.
void TMoreTags::ShowCover(const QImage& thumbnail, const QSize& pixels, std::int64_t bytes, const std::string& note,
                          bool differs, bool present)
{
    CoverImage->clear();
    if (differs) {
        CoverImage->setText(QStringLiteral("(different)"));
        CoverInfo->setText(QStringLiteral("The files hold different pictures"));
    } else if (!present) {
        CoverImage->setText(QStringLiteral("No picture"));
        CoverInfo->clear();
    } else if (thumbnail.isNull()) {
        CoverImage->setText(QStringLiteral("?"));
        CoverInfo->setText(Q(note));
    } else {
        CoverImage->setPixmap(QPixmap::fromImage(thumbnail));
        CoverInfo->setText(CoverText(pixels, bytes));
    }
    CoverInfo->setToolTip(QString());
    // The buttons depend on FNewCover, FRemoveCover and FPaths, so callers must set these before
    // calling. Saving is for the cover read from the files, not for a pending new one; removing
    // also works on differing covers and on a pending picture.
    CoverSaveBtn->setEnabled(present && !differs && !FNewCover && !FRemoveCover);
    CoverRemoveBtn->setEnabled((present || differs || FNewCover) && !FRemoveCover);
    CoverSetBtn->setEnabled(!FPaths.empty());
}

void TMoreTags::SetCoverFromFile(const std::string& path)
{
    id3v2::TPicture picture;
    // Type 3 is the front cover, the type FrontCover looks for first. If loading fails, an edit
    // already pending stays as it was.
    if (std::string e = session::LoadPicture(path, 3, picture); !e.empty()) {
        platform::CurrentDialogs().MessageBox("Warning", "The picture was not taken: " + path + ": " + e,
                                              platform::TMsgDlgType::mtWarning, platform::mbOK);
        return;
    }
    // A new picture takes the place of a pending removal, so the two are not set together.
    FNewCover = std::move(picture);
    FRemoveCover = false;
    FReading = true;
    const std::uint64_t generation = FGeneration.load();
    // The width is read here because widgets may be used only on the event loop's thread.
    const int side = CoverImage->width();
    // The task gets its own copy of the picture bytes, as FNewCover may be replaced or dropped
    // while the pool thread decodes.
    FPool->start([this, data = FNewCover->Data, side, generation] {
        QSize pixels;
        std::string note;
        QImage thumbnail = Thumbnail(data, side, pixels, note);
        if (FGeneration.load() != generation)
            return;
        QMetaObject::invokeMethod(
            this,
            [this, thumbnail, pixels, note, bytes = static_cast<std::int64_t>(data.size()), generation] {
                // Asked a second time: the generation may have moved on while this call waited in
                // the event queue, and the old thumbnail would then cover newer contents.
                if (FGeneration.load() != generation)
                    return;
                FReading = false;
                ShowCover(thumbnail, pixels, bytes, note, false, true);
                // Must follow ShowCover, which sets the whole text anew.
                CoverInfo->setText(CoverInfo->text() + QStringLiteral(" (new)"));
                if (OnShown)
                    OnShown();
            },
            Qt::QueuedConnection);
    });
}

void TMoreTags::SaveCover()
{
    if (!FShownCover || FCoverDiffers)
        return;
    platform::FileDialogRequest request;
    request.Title = "Save the picture";
    // Either sign is enough for PNG, the declared MIME type or the bytes themselves. Whatever
    // shows neither is offered as JPEG.
    const bool png = FShownCover->Mime == "image/png" || IsPng(FShownCover->Data);
    request.Filter = png ? "PNG|*.png" : "JPEG|*.jpg";
    request.DefaultExt = png ? "png" : "jpg";
    request.FileName = png ? "front-cover.png" : "front-cover.jpg";
    if (!platform::CurrentDialogs().SaveFile(request))
        return;
    // The picture's bytes are written as they stand in the tag, without decoding or encoding, so
    // nothing of their quality is lost.
    const std::string data = FShownCover->Data;
    platform::SaveWhole(request.FileName, [&](platform::File& file) { file.Write(data.data(), data.size()); });
}

void TMoreTags::RemoveCover()
{
    if (FOtherPictures && !FNewCover) {
        platform::CurrentDialogs().MessageBox(
            "Warning", "A file shown holds other pictures besides its front cover: they are kept, and so is the cover.",
            platform::TMsgDlgType::mtWarning, platform::mbOK);
        return;
    }
    const bool wasNew = FNewCover.has_value();
    FNewCover.reset();
    // The files had no cover of their own, so dropping the new picture leaves nothing to remove,
    // and FRemoveCover must stay false.
    if (wasNew && !FShownCover && !FCoverDiffers) {
        ShowCover({}, {}, -1, {}, false, false); // the new picture is dropped, nothing else changes
        return;
    }
    // Set before ShowCover, which reads it for the buttons. The texts come after, because
    // ShowCover writes "No picture" first.
    FRemoveCover = true;
    ShowCover({}, {}, -1, {}, false, false);
    CoverImage->setText(QStringLiteral("Removed"));
    CoverInfo->setText(QStringLiteral("The front cover goes with the next write"));
    CoverRemoveBtn->setEnabled(false);
}

// Returns the first refusal as a message for the user, or an empty string when the edits can be
// written. Boxes the user has not edited are not checked.
std::string TMoreTags::CheckEdits() const
{
    const std::pair<TBox, const char*> numbers[] = {
        {bTrack, "track"}, {bTrackTotal, "track total"}, {bDisc, "disc"}, {bDiscTotal, "disc total"}};
    for (const auto& [box, name] : numbers) {
        // FEdited has one bit for each box, at the position of its TBox value.
        if (!(FEdited & (1u << box)))
            continue;
        const std::string text = BoxText(box).toStdString();
        if (!text.empty() && !session::ParseNumberPair(text))
            return std::string("The ") + name + " \"" + text + "\" is no number from 1 to 999999999.";
        // ParseNumberPair may take a pair, but each box is for one half: "3/12" typed as the track
        // would end up as "3/12/12" with a total of 12.
        if (text.find('/') != std::string::npos)
            return std::string("The ") + name + " \"" + text + "\" is no number from 1 to 999999999.";
    }
    // "TBPM" passes, and so does "TXXX" with a description right behind it; "TBPMx" and "COMM" are
    // refused. The length is tested before id[0], so an empty key is refused without looking into
    // it.
    for (const auto& [key, value] : FFrameEdits) {
        const std::string id = key.substr(0, 4);
        bool valid = key.size() >= 4 && id[0] == 'T';
        for (char c : id)
            valid = valid && ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'));
        if (!valid || (key.size() > 4 && id != "TXXX"))
            return "\"" + key + "\" is no text frame: an id is T and three capitals or digits (TXXX: any description).";
    }
    return {};
}

void TMoreTags::AddEditsFor(const std::string& path, session::TTagEdits& edits) const
{
    const auto edited = [this](TBox box) { return (FEdited & (1u << box)) != 0; };
    // A number and its total: the half not edited stays the file's own.
    const auto pair = [&](TBox number, TBox total, bool disc, session::TFieldEdit& field) {
        if (!edited(number) && !edited(total))
            return;
        std::string n = BoxText(number).toStdString(), t = BoxText(total).toStdString();
        // The file is read only when one half was edited: with "3/12" in the file and 5 typed as
        // the track, the result is "5/12". With both edited the boxes say it all.
        if (!edited(number) || !edited(total)) {
            session::TPresentTags tags;
            if (session::ReadPresentTags(path, tags).empty()) {
                const auto [fileNumber, fileTotal] = Halves(disc ? tags.V2.Disc : TrackOf(tags));
                if (!edited(number))
                    n = fileNumber;
                if (!edited(total))
                    t = fileTotal;
            }
        }
        // A total cannot stand without its number, so an empty number clears the whole field; a
        // number without a total goes in without the slash.
        if (n.empty())
            field = session::TFieldEdit::Clear();
        else
            field = session::TFieldEdit::Set(t.empty() ? n : n + "/" + t);
    };
    pair(bTrack, bTrackTotal, false, edits.Track);
    pair(bDisc, bDiscTotal, true, edits.Disc);
    const std::pair<TBox, session::TFieldEdit*> texts[] = {
        {bAlbumArtist, &edits.AlbumArtist}, {bComposer, &edits.Composer}, {bLyrics, &edits.Lyrics}};
    for (const auto& [box, field] : texts)
        if (edited(box))
            *field = session::TFieldEdit::Set(BoxText(box).toStdString());
    for (const auto& [key, value] : FFrameEdits)
        edits.Frames.emplace_back(key, value);
    // The new picture comes first, so a removal is asked for only when there is none to write.
    if (FNewCover)
        edits.Picture = FNewCover;
    else if (FRemoveCover)
        edits.RemovePictures = true;
}

// The track does not count, since an ID3v1 block can hold one too, as TrackOf shows. A removal of
// pictures does not count either.
bool TMoreTags::HoldsV2Only(const session::TTagEdits& edits)
{
    return edits.AlbumArtist.Changed() || edits.Composer.Changed() || edits.Disc.Changed() ||
           edits.Lyrics.Changed() || !edits.Frames.empty() || edits.Picture.has_value();
}
