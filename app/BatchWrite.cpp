// "Write ID3 Tag" with several entries selected: the boxes edited since the
// selection are written to every selected file, in its ID3v1 block and, when
// the file has an ID3v2 tag, in its frames, each in one step of the ID3v2
// module. Every field not edited keeps its bytes. The files that could not
// be written are reported together once all have been tried.
#include "app/Selection.h"
#include "app/Undo.h"

#include "id3v2/ID3v2Tag.h"
#include "platform/File.h"
#include "platform/ID3v1Block.h"
#include "platform/Charset.h"

#include <QComboBox>
#include <QLineEdit>

#include <array>
#include <cstring>
#include <optional>

namespace {

namespace v1 = platform::id3v1;
using v1::TBlock;

// The edited fields: the ID3v2 texts (UTF-8) and the ID3v1 bytes.
struct TEdits {
    struct TText {
        std::size_t Offset, Size;
        std::optional<std::string> V2;
        std::string V1;
        std::string V1BeforeTrack; // the comment in the 28 bytes before a track number
    };
    TText Title{v1::TitleOffset, v1::TextSize, {}, {}, {}}, Artist{v1::ArtistOffset, v1::TextSize, {}, {}, {}},
        Album{v1::AlbumOffset, v1::TextSize, {}, {}, {}}, Year{v1::YearOffset, v1::YearSize, {}, {}, {}},
        Comment{v1::CommentOffset, v1::CommentSize, {}, {}, {}};
    std::optional<std::string> GenreV2; // "" removes the frame
    std::optional<unsigned char> GenreV1;
};

void PutField(TBlock& block, std::size_t offset, std::size_t size, std::string_view bytes)
{
    std::memset(block.data() + offset, 0, size);
    std::memcpy(block.data() + offset, bytes.data(), std::min(size, bytes.size()));
}

// A new block for a file without one: the fields of its ID3v2 tag, if any.
TBlock NewBlock(const std::string& path)
{
    TBlock block{};
    std::memcpy(block.data(), "TAG", 3);
    block[v1::GenreOffset] = 255;
    id3v2::TID3v2Tag tag;
    if (!id3v2::ReadID3v2(path, tag).empty() || !tag.Version)
        return block;
    auto put = [&](std::size_t offset, std::size_t size, const std::string& utf8) {
        PutField(block, offset, size, platform::Utf8ToTag(utf8, size));
    };
    put(v1::TitleOffset, v1::TextSize, tag.Title);
    put(v1::ArtistOffset, v1::TextSize, tag.Artist);
    put(v1::AlbumOffset, v1::TextSize, tag.Album);
    put(v1::YearOffset, v1::YearSize, tag.Year);
    const std::string track = tag.Track.substr(0, tag.Track.find('/'));
    const bool number = !track.empty() && track.size() <= 3 &&
                        track.find_first_not_of("0123456789") == std::string::npos && std::stoi(track) <= 255 &&
                        std::stoi(track) > 0;
    put(v1::CommentOffset, number ? v1::CommentSize - 2 : v1::CommentSize, tag.Comment);
    if (number)
        block[v1::TrackOffset] = static_cast<unsigned char>(std::stoi(track));
    if (const int genre = id3v2::GenreNumber(tag.Genre); genre >= 0)
        block[v1::GenreOffset] = static_cast<unsigned char>(genre);
    return block;
}

// Writes the edited fields to one file; "" or "PATH: reason".
std::string WriteEdits(const std::string& path, const TEdits& edits)
{
    const std::optional<TBlock> old = v1::ReadBlockAtEnd(path);
    TBlock block = old ? *old : NewBlock(path);
    // An ID3v1.1 track number (after a zero byte that ends the comment)
    // stays: an edited comment then has 28 bytes.
    const bool track = block[v1::TrackOffset - 1] == 0 && block[v1::TrackOffset] != 0;
    id3v2::TTagWrite request;
    request.V2 = id3v2::TV2Action::Update; // a file without an ID3v2 tag stays so
    const std::pair<const TEdits::TText*, std::optional<std::string>*> texts[] = {
        {&edits.Title, &request.Title},   {&edits.Artist, &request.Artist},  {&edits.Album, &request.Album},
        {&edits.Year, &request.Year},     {&edits.Comment, &request.Comment},
    };
    for (const auto& [text, frame] : texts) {
        if (!text->V2)
            continue;
        *frame = text->V2;
        if (text == &edits.Comment && track)
            PutField(block, text->Offset, text->Size - 2, text->V1BeforeTrack);
        else
            PutField(block, text->Offset, text->Size, text->V1);
    }
    if (edits.GenreV1) {
        block[v1::GenreOffset] = *edits.GenreV1;
        request.Genre = edits.GenreV2;
    }
    request.V1 = id3v2::TV1Action::Set;
    request.V1Block = block;
    return id3v2::WriteTags(path, request);
}

} // namespace

void TForm1::WriteSelectedTags()
{
    if (FBatchWriting || LongCommand.Running())
        return;
    const TTagBoxes edited = Selection->Edited();
    if (!edited)
        return; // nothing to write
    TEdits edits;
    const std::pair<TTagBox, std::pair<QLineEdit*, TEdits::TText*>> boxes[] = {
        {tbTitle, {TitleEdit, &edits.Title}}, {tbArtist, {ArtistEdit, &edits.Artist}},
        {tbAlbum, {AlbumEdit, &edits.Album}}, {tbYear, {YearEdit, &edits.Year}},
        {tbComment, {CommentEdit, &edits.Comment}},
    };
    for (const auto& [box, at] : boxes) {
        if (!(edited & box))
            continue;
        at.second->V2 = at.first->text().toStdString();
        // Bytes of the ID3v1 character set, cut to the field before a
        // character that does not fit whole; the comment's 30th byte may be
        // the track number's.
        at.second->V1 = box == tbComment ? platform::Utf8ToTagComment(*at.second->V2)
                                         : TagBytes(at.first->text(), at.second->Size);
        at.second->V1BeforeTrack = TagBytes(at.first->text(), at.second->Size - 2);
    }
    if (edited & tbGenre) {
        // As for one file: "Unknown" and a typed text are no genre of the
        // ID3v1 table; the ID3v2 frame takes the box's text.
        const QString genre = cbGenre->currentText();
        const bool none = genre == QLatin1String("Unknown") || GenrePosition() < 0;
        edits.GenreV1 = none ? 255 : static_cast<unsigned char>(GenrePosition());
        edits.GenreV2 = genre == QLatin1String("Unknown") ? std::string() : genre.toStdString();
    }

    const std::vector<int> rows = ListBox1->SelectedRows();
    std::vector<std::string> paths;
    paths.reserve(rows.size());
    for (int row : rows)
        paths.push_back(ListBox1->Get(row));
    if (platform::CurrentDialogs().MessageBox(
            "Confirm", "Write the changed fields to " + std::to_string(paths.size()) + " files?",
            platform::TMsgDlgType::mtConfirmation, platform::mbYes | platform::mbNo) != platform::mrYes)
        return;

    // A long command: its progress in the count box, Esc or "Cancel" stop it
    // between two files (those written stay written).
    TLongCommand::TRun run(LongCommand, QStringLiteral("Writing the changed fields:"));
    if (!run)
        return;
    TTagKeeper keeper(*Undo, QStringLiteral("Write ID3 Tag (%1 files)").arg(paths.size()));
    if (!keeper.Keep(paths))
        return;
    struct Busy {
        bool& Writing;
        ~Busy() { Writing = false; }
    } busy{FBatchWriting};
    FBatchWriting = true;
    std::vector<std::string> failures;
    std::int64_t written = 0;
    bool stopped = false;
    const auto count = static_cast<std::int64_t>(paths.size());
    for (std::int64_t i = 0; i < count; ++i) {
        if (!LongCommand.Step(i, count)) {
            LongCommand.Finish(TLongCommand::StoppedText(i, count));
            stopped = true;
            break;
        }
        if (std::string error = WriteEdits(paths[static_cast<std::size_t>(i)], edits); !error.empty()) {
            failures.push_back(std::move(error));
        } else {
            keeper.Written(paths[static_cast<std::size_t>(i)]);
            ++written;
        }
    }
    // The count box says how many files took the fields.
    if (!stopped && written > 0)
        LongCommand.Finish(QStringLiteral("Written to %1 files").arg(TLongCommand::Count(written)));
    // The analyser follows its file, as after every write.
    if (!Analyser->FileName().empty())
        Analyser->ReadData();
    if (failures.empty())
        return;
    std::string text = failures.size() == 1 ? "The changed fields were not written to this file:"
                                            : "The changed fields were not written to these files:";
    for (const std::string& failure : failures)
        text += "\n" + failure;
    platform::CurrentDialogs().MessageBox("Warning", text, platform::TMsgDlgType::mtWarning, platform::mbOK);
}
