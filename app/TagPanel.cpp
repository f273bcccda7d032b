// The tag panel: the selected file's tags (ID3v2 first, then ID3v1) and
// stream values, the lock boxes, and writing the tags back.
#include "app/Undo.h"
#include "app/Unit1.h"

#include "app/Selection.h"

#include "mpegaudio/ID3v1.h"
#include "platform/Charset.h"
#include "platform/DateTime.h"
#include "platform/Errors.h"
#include "platform/File.h"
#include "platform/Locale.h"
#include "widgets/FlatButton.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include <optional>

namespace {

// The sample rate in kilohertz, exactly: 44100 -> "44.1", 8000 -> "8".
QString KiloHertz(std::int32_t rate)
{
    QString text = QString::number(rate / 1000);
    int rest = rate % 1000;
    if (rest != 0) {
        QString fraction = QStringLiteral("%1").arg(rest < 0 ? -rest : rest, 3, 10, QLatin1Char('0'));
        while (fraction.endsWith(QLatin1Char('0')))
            fraction.chop(1);
        text += QLatin1Char(platform::DecimalSeparator()) + fraction;
    }
    return text;
}

// Whether the file is longer than 128 bytes and its last 128 bytes begin
// with "TAG".
bool HasID3v1Block(const std::string& path)
{
    return platform::id3v1::ReadBlockAtEnd(path).has_value();
}

// The ID3v2 tag of the file; none when it cannot be read (the ID3v1 rules
// then report what is wrong with the file, as for any file).
id3v2::TID3v2Tag ReadID3v2Quietly(const std::string& path)
{
    id3v2::TID3v2Tag tag;
    if (path.empty() || !id3v2::ReadID3v2(path, tag).empty())
        tag = {};
    return tag;
}

} // namespace

QString TForm1::SampleRateText(std::int32_t rate)
{
    return KiloHertz(rate) + QStringLiteral(" khz");
}

void TForm1::SelectGenre(int position)
{
    FGenreTyped = false;
    cbGenre->setCurrentIndex(position >= 0 && position < cbGenre->count() ? position : -1);
}

int TForm1::GenrePosition() const
{
    return FGenreTyped ? -1 : cbGenre->currentIndex();
}

TForm1::TTagFields TForm1::WithID3v2(TTagFields fields, const id3v2::TID3v2Tag& tag)
{
    if (!tag.Version)
        return fields;
    auto take = [](QString& box, const std::string& frame) {
        if (!frame.empty())
            box = ScreenText(frame);
    };
    take(fields.Title, tag.Title);
    take(fields.Artist, tag.Artist);
    take(fields.Album, tag.Album);
    take(fields.Year, tag.Year);
    take(fields.Comment, tag.Comment);
    take(fields.GenreName, tag.Genre);
    return fields;
}

TForm1::TTagFields TForm1::AnalyserFields() const
{
    const mpegaudio::TMPEGInfo& info = Analyser->Info;
    return WithID3v2({TagText(info.Title), TagText(info.Artist), TagText(info.Album), TagText(info.Year),
                      TagText(info.Comment), info.Genre, {}},
                     SelectedID3v2);
}

TForm1::TTagFields TForm1::TagComponentFields() const
{
    return WithID3v2({TagText(MP3Tag1.Title()), TagText(MP3Tag1.Artist()), TagText(MP3Tag1.Album()),
                      TagText(MP3Tag1.Year()), TagText(MP3Tag1.Comment()), Analyser->Info.Genre, {}},
                     ReadID3v2Quietly(MP3Tag1.Filename()));
}

QString TForm1::TagKindText() const
{
    QString kind;
    if (SelectedID3v2.Version)
        kind = QStringLiteral("ID3v2.%1").arg(SelectedID3v2.Version)
            + (SelectedID3v2.Damage.empty() ? QString()
                                            : QStringLiteral(" (damaged: %1)").arg(QString::fromStdString(SelectedID3v2.Damage)));
    if (SelectedHasID3v1)
        kind += kind.isEmpty() ? QStringLiteral("ID3v1") : QStringLiteral(" + ID3v1");
    return kind.isEmpty() ? QStringLiteral("none") : kind;
}

TForm1::TTagBoxes TForm1::UnlockedTagBoxes() const
{
    TTagBoxes boxes = tbTitle; // the title has no lock
    if (!LockArtist->isChecked()) boxes |= tbArtist;
    if (!LockAlbum->isChecked()) boxes |= tbAlbum;
    if (!LockYear->isChecked()) boxes |= tbYear;
    if (!LockComment->isChecked()) boxes |= tbComment;
    if (!LockGenre->isChecked()) boxes |= tbGenre;
    return boxes;
}

void TForm1::FillTagBoxes(const TTagFields& fields, TTagBoxes boxes)
{
    if (boxes & tbTitle) TitleEdit->setText(fields.Title);
    if (boxes & tbArtist) ArtistEdit->setText(fields.Artist);
    if (boxes & tbAlbum) AlbumEdit->setText(fields.Album);
    if (boxes & tbYear) YearEdit->setText(fields.Year);
    if (boxes & tbComment) CommentEdit->setText(fields.Comment);
    if (!(boxes & tbGenre))
        return;
    if (fields.GenreName.isEmpty()) {
        SelectGenre(fields.Genre);
        return;
    }
    // An ID3v2 genre: its entry of the box, or the name as if typed (no
    // entry selected).
    const int position = cbGenre->findText(fields.GenreName, Qt::MatchFixedString);
    if (position >= 0) {
        SelectGenre(position);
    } else {
        cbGenre->setCurrentIndex(-1);
        cbGenre->setEditText(fields.GenreName);
        FGenreTyped = true;
    }
}

void TForm1::ListBox1Click(QObject*)
{
    // A selection made while a load runs (the load pumps messages) is run
    // again when that load has finished, so the analyser always holds the
    // entry last selected.
    if (FSelecting) {
        FReselect = true;
        return;
    }
    struct Reset {
        TForm1& Form;
        ~Reset() { Form.FSelecting = false; Form.FReselect = false; }
    } reset{*this};
    FSelecting = true;
    do {
        FReselect = false;
        ShowSelectedFile();
    } while (FReselect);
}

void TForm1::ShowSelectedFile()
{
    // A copy: the list may change while the load pumps messages.
    const std::string path = ListBox1->Get(ListBox1->ItemIndex());
    const std::int32_t result = Analyser->setFileName(path);
    if (FReselect)
        return;
    SelectedID3v2 = ReadID3v2Quietly(Analyser->FileName());
    SelectedHasID3v1 = HasID3v1Block(Analyser->FileName());
    // A file that cannot be read has no tags to show: say why.
    const std::string unread = result != 0 ? FileReason(path, mpegaudio::ResultErrno(result)) : std::string();
    TagKindLbl->setText(unread.empty() ? QStringLiteral("Tags: ") + TagKindText()
                                       : QStringLiteral("Tags: cannot be read (%1)").arg(ScreenText(unread)));
    Play->setEnabled(true);
    if (Selection->Show()) {
        FTagEdited = false;
        return; // several entries: Selection.cpp
    }
    FillTagBoxes(AnalyserFields(), UnlockedTagBoxes());
    const mpegaudio::TMPEGInfo& info = Analyser->Info;
    BitEdit->setText(QStringLiteral("%1 kbps").arg(info.BitRate));
    RateEdit->setText(KiloHertz(info.SampleRate) + QStringLiteral(" khz"));
    SizeEdit->setText(QStringLiteral("%1 kb").arg(info.FileLength / 1024));
    DurationEdit->setText(QString::fromStdString(platform::FormatTimeHMS(Analyser->DurationTime())));
    for (QLineEdit* box : {TitleEdit, ArtistEdit, AlbumEdit, YearEdit, CommentEdit})
        box->setCursorPosition(0);
    FTagEdited = false;
}

void TForm1::EmptyTagPanel()
{
    const TTagBoxes boxes = UnlockedTagBoxes();
    FillTagBoxes({}, boxes & ~tbGenre);
    if (boxes & tbGenre) {
        SelectGenre(-1);
        cbGenre->setEditText(QString());
    }
    for (QLineEdit* box : {SizeEdit, BitEdit, RateEdit, DurationEdit})
        box->clear();
    TagKindLbl->clear();
    // No file is shown, so none is written to: "Write ID3 Tag" says so.
    Analyser->ResetData();
    SelectedID3v2 = {};
    SelectedHasID3v1 = false;
    FTagEdited = false;
}

void TForm1::WriteIDClick(QObject*)
{
    if (ListBox1->SelCount() > 1) {
        WriteSelectedTags();
        return;
    }
    Analyser->SetArtist(TagBytes(ArtistEdit->text(), mpegaudio::String30::MaxLength));
    Analyser->Info.Title = TagBytes(TitleEdit->text(), mpegaudio::String30::MaxLength);
    Analyser->SetAlbum(TagBytes(AlbumEdit->text(), mpegaudio::String30::MaxLength));
    Analyser->SetYear(TagBytes(YearEdit->text(), mpegaudio::String04::MaxLength));
    if (cbGenre->currentText() == QLatin1String("Unknown"))
        Analyser->SetGenre(255);
    else
        Analyser->SetGenre(static_cast<std::uint8_t>(GenrePosition())); // -1 is stored as 255
    // The track number takes the comment's last byte: no character of more
    // than one byte may reach it.
    Analyser->SetComment(platform::Utf8ToTagComment(CommentEdit->text().toStdString()));

    if (platform::CurrentDialogs().MessageBox("Confirm", "Are you sure you want to write TAG to this file?",
                                             platform::TMsgDlgType::mtConfirmation,
                                             platform::mbYes | platform::mbNo) != platform::mrYes)
        return;
    // The file as it is now: a tag added or removed since the selection counts.
    const std::string path = Analyser->FileName();
    TTagKeeper keeper(*Undo, QStringLiteral("Write ID3 Tag"));
    if (!keeper.Keep({path}))
        return;
    const bool hasID3v2 = platform::FileExists(path) && ReadID3v2Quietly(path).Version != 0;
    if (!hasID3v2 && !(AlsoWriteID3v2->isChecked() && platform::FileExists(path))) {
        if (const std::int32_t result = Analyser->WriteTag(); result != 0) {
            // The file and the reason: a folder, a missing file, no permission.
            std::string reason = FileReason(path, mpegaudio::ResultErrno(result));
            if (reason.empty())
                reason = platform::IoErrorText(mpegaudio::ResultErrno(result));
            platform::CurrentDialogs().MessageBox(
                "Warning", "Error writing tag to file: " + (path.empty() ? reason : path + ": " + reason),
                platform::TMsgDlgType::mtWarning, platform::mbOK);
            return;
        }
        keeper.Written(path);
        FTagEdited = false;
        CountLbl->setText(QStringLiteral("Written"));
        return;
    }
    WriteBothTags(hasID3v2); // raises on a failure
    keeper.Written(path);
    FTagEdited = false;
    CountLbl->setText(QStringLiteral("Written"));
}

void TForm1::WriteBothTags(bool hasID3v2)
{
    const mpegaudio::TMPEGInfo& info = Analyser->Info;
    id3v2::TTagWrite request;
    request.V2 = hasID3v2 ? id3v2::TV2Action::Update : id3v2::TV2Action::Create;
    request.NewVersion = ID3v24->isChecked() ? 4 : 3;
    // A box's text as its frame. What the analyser shows for a field of a
    // missing ID3v1 tag ("[notag]", a year of blanks) is no value: the frame
    // stays as it is. An empty box removes the frame.
    auto frame = [](const QLineEdit* box) -> std::optional<std::string> {
        const QString text = box->text();
        if (text == QLatin1String("[notag]") || (!text.isEmpty() && text.trimmed().isEmpty()))
            return std::nullopt;
        return text.toStdString();
    };
    request.Title = frame(TitleEdit);
    request.Artist = frame(ArtistEdit);
    request.Album = frame(AlbumEdit);
    request.Year = frame(YearEdit);
    request.Comment = frame(CommentEdit);
    // The genre box's text; "Unknown" and an empty box mean no genre.
    const QString genre = cbGenre->currentText();
    request.Genre = genre == QLatin1String("Unknown") ? std::string() : genre.toStdString();
    // A new tag takes the track number of an ID3v1.1 block (a comment that
    // leaves byte 125 zero).
    if (!hasID3v2 && info.Track != 0 && info.Comment.size() < platform::id3v1::CommentSize - 1)
        request.Track = std::to_string(info.Track);
    request.V1 = id3v2::TV1Action::Set;
    mpegaudio::EncodeTagBlock(info, request.V1Block.data());

    const std::string error = id3v2::WriteTags(Analyser->FileName(), request);
    Analyser->ReadData(); // the record follows the file, as after every write
    if (!error.empty())
        throw platform::Exception(error);
}

void TForm1::ID3v1CharsetClick(QObject* Sender)
{
    auto* item = qobject_cast<QAction*>(Sender);
    if (!item)
        return;
    platform::SetTagCharset(item->data().toInt());
    if (ListBox1->ItemIndex() >= 0)
        ListBox1Click(ListBox1);
}

void TForm1::MP3Tag1Change(mp3tag::TMP3Tag*)
{
    MP3Tag1.setFilename(ListBox1->Get(ListBox1->ItemIndex()));
    FillTagBoxes(TagComponentFields(), tbAllTagBoxes); // the locks do not count here
    FTagEdited = false;
}
