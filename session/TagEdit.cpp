#include "session/TagEdit.h"

#include "id3v1/Codec.h"
#include "id3v1/Genres.h"
#include "platform/Charset.h"
#include "platform/Errors.h"
#include "platform/FileTimes.h"
#include "session/NumberPair.h"

#include <cstring>

namespace session {

namespace {

using TKind = TFieldEdit::TKind;

// The frame text of an edit: none when unchanged, "" (the frame goes) when
// cleared.
std::optional<std::string> FrameOf(const TFieldEdit& edit)
{
    switch (edit.Kind()) {
    case TKind::Set: return edit.Text();
    case TKind::Clear: return std::string();
    case TKind::Unchanged: break;
    }
    return std::nullopt;
}

// The ID3v1 genre byte of a genre text.
unsigned char V1Genre(std::string_view text)
{
    if (text == id3v1::NoGenreName)
        return id3v1::NoGenre;
    const int number = id3v1::GenreNumber(text);
    return number >= 0 ? static_cast<unsigned char>(number) : id3v1::NoGenre;
}

std::string RawText(const id3v1::TBlock& block, std::size_t offset, std::size_t size)
{
    return std::string(id3v1::RawField(block.data(), offset, size));
}

// The ID3v2 tag's fields put into `fields`: all of them, or (`held`) only
// those the tag holds.
void PutV2Fields(id3v1::TFields& fields, const id3v2::TID3v2Tag& v2, bool held)
{
    using namespace id3v1;
    auto put = [held](std::string& field, const std::string& value, std::size_t size) {
        if (!held || !value.empty())
            field = EncodeText(value, size);
    };
    put(fields.Title, v2.Title, TextSize);
    put(fields.Artist, v2.Artist, TextSize);
    put(fields.Album, v2.Album, TextSize);
    put(fields.Year, v2.Year, YearSize);
    if (!held || V1TrackOf(v2.Track) != 0)
        fields.Track = V1TrackOf(v2.Track);
    put(fields.Comment, v2.Comment, CommentLimit(fields.Track));
    if (const int genre = GenreNumber(v2.Genre); genre >= 0)
        fields.Genre = static_cast<unsigned char>(genre);
}

// The fields a new or rewritten block starts from: the file's own block
// byte for byte, or the fields of its ID3v2 tag, or nothing; a copy of the
// ID3v2 tag puts every field it holds over them.
id3v1::TFields StartingFields(const TPresentTags& present, TCopy copy)
{
    using namespace id3v1;
    TFields fields;
    if (present.V1) {
        const TBlock& b = *present.V1;
        fields = {RawText(b, TitleOffset, TextSize), RawText(b, ArtistOffset, TextSize),
                  RawText(b, AlbumOffset, TextSize), RawText(b, YearOffset, YearSize),
                  RawText(b, CommentOffset, CommentSize), TrackOf(b), b[GenreOffset]};
        if (copy == TCopy::V2ToV1 && present.V2.Version != 0)
            PutV2Fields(fields, present.V2, true);
    } else if (present.V2.Version != 0) {
        PutV2Fields(fields, present.V2, false);
    }
    return fields;
}

id3v1::TBlock NewBlock(const TPresentTags& present, const TTagEdits& edits)
{
    using namespace id3v1;
    const bool copied = edits.Copy == TCopy::V2ToV1 && present.V1 && present.V2.Version != 0;
    TFields fields = StartingFields(present, edits.Copy);
    auto put = [](std::string& field, const TFieldEdit& edit, std::size_t size) {
        if (edit.Changed())
            field = EncodeText(edit.Text(), size);
    };
    put(fields.Title, edits.Title, TextSize);
    put(fields.Artist, edits.Artist, TextSize);
    put(fields.Album, edits.Album, TextSize);
    put(fields.Year, edits.Year, YearSize);
    if (edits.Track.Changed())
        fields.Track = V1TrackOf(edits.Track.Text());
    const std::size_t limit = CommentLimit(fields.Track);
    if (edits.Comment.Changed()) {
        fields.Comment = EncodeText(edits.Comment.Text(), limit);
    } else if (const std::string_view kept = platform::UpToFirstZero(fields.Comment); kept.size() > limit) {
        // A track number now takes the comment's last bytes: the comment is
        // cut before a character that does not fit whole.
        fields.Comment = EncodeText(platform::TagToUtf8(kept), limit);
    }
    if (edits.Genre.Changed())
        fields.Genre = V1Genre(edits.Genre.Text());
    if (edits.GenreByte)
        fields.Genre = *edits.GenreByte;
    TBlock block = Encode(fields);
    // Comment and track both as they were: the block keeps bytes 97 to 126
    // as stored (an ID3v1.0 comment of 30 characters stays whole).
    if (present.V1 && !edits.Comment.Changed() && !edits.Track.Changed() && !copied)
        std::memcpy(block.data() + CommentOffset, present.V1->data() + CommentOffset, CommentSize);
    return block;
}

// A new ID3v2 tag (or a copy of the block) starts from what the ID3v1
// block holds: each frame the edit leaves unchanged takes the block's field,
// when it has one.
void FillFromV1(id3v2::TTagWrite& w, const id3v1::TBlock& b)
{
    using namespace id3v1;
    auto fill = [](std::optional<std::string>& frame, std::string value) {
        if (!frame && !value.empty())
            frame = std::move(value);
    };
    fill(w.Title, DecodeText(RawField(b.data(), TitleOffset, TextSize)));
    fill(w.Artist, DecodeText(RawField(b.data(), ArtistOffset, TextSize)));
    fill(w.Album, DecodeText(RawField(b.data(), AlbumOffset, TextSize)));
    fill(w.Year, DecodeText(RawField(b.data(), YearOffset, YearSize)));
    fill(w.Comment, DecodeText(RawField(b.data(), CommentOffset, CommentSize)));
    if (const unsigned char track = TrackOf(b); track != 0)
        fill(w.Track, std::to_string(track));
    fill(w.Genre, id3v2::GenreName(b[GenreOffset]));
}

} // namespace

TFieldEdit TFieldEdit::Set(std::string utf8)
{
    TFieldEdit edit;
    edit.FKind = utf8.empty() ? TKind::Clear : TKind::Set;
    edit.FText = std::move(utf8);
    return edit;
}

TFieldEdit TFieldEdit::Clear()
{
    TFieldEdit edit;
    edit.FKind = TKind::Clear;
    return edit;
}

bool TTagEdits::Empty() const
{
    for (const TFieldEdit* edit : {&Title, &Artist, &Album, &Year, &Comment, &Track, &Genre, &AlbumArtist, &Composer,
                                   &Disc, &Lyrics})
        if (edit->Changed())
            return false;
    return !GenreByte && Frames.empty() && !Picture && !RemovePictures && ConvertTo == 0 && Copy == TCopy::None;
}

TFieldEdit EditOfBox(const TBoxState& box, const std::optional<std::string>& file)
{
    if (box.UserChanged || (box.Locked && !box.Placeholder && (!file || *file != box.Text)))
        return TFieldEdit::Set(box.Text);
    return {};
}

bool ValidTrack(const TFieldEdit& track)
{
    return track.Kind() != TKind::Set || ParseNumberPair(track.Text()).has_value();
}

std::string ReadPresentTags(const std::string& path, TPresentTags& tags)
{
    tags = {};
    return id3v2::ReadID3v2(path, tags.V2, &tags.V1);
}

id3v2::TTagWrite MakeTagWrite(const TPresentTags& present, const TTagEdits& edits, const TEditOptions& options)
{
    id3v2::TTagWrite w;
    w.V2 = options.V2;
    w.NewVersion = options.NewVersion;
    w.Title = FrameOf(edits.Title);
    w.Artist = FrameOf(edits.Artist);
    w.Album = FrameOf(edits.Album);
    w.Year = FrameOf(edits.Year);
    w.Comment = FrameOf(edits.Comment);
    w.Track = FrameOf(edits.Track);
    w.Genre = FrameOf(edits.Genre);
    if (w.Genre == id3v1::NoGenreName)
        w.Genre = std::string();
    w.AlbumArtist = FrameOf(edits.AlbumArtist);
    w.Composer = FrameOf(edits.Composer);
    w.Disc = FrameOf(edits.Disc);
    w.Lyrics = FrameOf(edits.Lyrics);
    w.Frames = edits.Frames;
    w.Picture = edits.Picture;
    w.RemovePictures = edits.RemovePictures;
    w.ConvertTo = edits.ConvertTo;
    w.DropFrames = edits.DropFrames;
    const bool hasV2 = present.V2.Version != 0;
    // A copy of the block into the ID3v2 tag makes the tag where there is none.
    if (edits.Copy == TCopy::V1ToV2 && present.V1 && w.V2 == id3v2::TV2Action::Update)
        w.V2 = id3v2::TV2Action::Create;
    if ((w.V2 == id3v2::TV2Action::Create && !hasV2 && present.V1) || (edits.Copy == TCopy::V1ToV2 && present.V1))
        FillFromV1(w, *present.V1);

    bool block = false;
    switch (options.V1) {
    case TV1Rule::Auto: block = present.V1 || !hasV2 || options.AlsoV1; break;
    case TV1Rule::Update: block = present.V1.has_value(); break;
    case TV1Rule::Create: block = true; break;
    case TV1Rule::Keep: break;
    case TV1Rule::Remove: w.V1 = id3v2::TV1Action::Remove; break;
    }
    // A copy of the ID3v2 tag into the block makes the block.
    if (edits.Copy == TCopy::V2ToV1 && hasV2 && options.V1 != TV1Rule::Remove)
        block = true;
    if (block) {
        w.V1 = id3v2::TV1Action::Set;
        w.V1Block = NewBlock(present, edits);
    }
    return w;
}

std::string WriteTagEdit(const std::string& path, const TTagEdits& edits, const TEditOptions& options)
{
    TPresentTags present;
    if (std::string error = ReadPresentTags(path, present); !error.empty())
        return error;
    platform::TFileTimes times;
    if (options.KeepModificationTime) {
        if (const int e = platform::ReadFileTimes(path, times); e != 0)
            return path + ": not written: " + platform::IoErrorText(e);
    }
    if (std::string error = id3v2::WriteTags(path, MakeTagWrite(present, edits, options)); !error.empty())
        return error;
    if (options.KeepModificationTime) {
        if (const int e = platform::SetFileTimes(path, times); e != 0)
            return path + ": written, but its modification time could not be kept: " + platform::IoErrorText(e);
    }
    return {};
}

std::string WriteTagEdit(const std::string& path, const TTagEdits& edits, const TEditOptions& options,
                         id3v2::TWriteGroup& group)
{
    TPresentTags present;
    if (std::string error = ReadPresentTags(path, present); !error.empty())
        return error;
    group.Add(path, MakeTagWrite(present, edits, options));
    return {};
}

} // namespace session
