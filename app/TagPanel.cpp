// The tag panel: the selected file's tags (ID3v2 first, then ID3v1) and
// stream values, the lock boxes, and writing the tags back.
#include "session/TagSteps.h"
#include "app/Unit1.h"

#include "app/MoreTags.h"
#include "app/Selection.h"

#include "id3v1/Block.h"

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

// The file's ID3v2 tag (none when it cannot be read) and whether it is
// longer than 128 bytes and its last 128 bytes begin with "TAG", through one
// opening of the file where it can be read.
void ReadSelectedTags(const std::string& path, id3v2::TID3v2Tag& tag, bool& hasV1)
{
    std::optional<id3v1::TBlock> block;
    if (path.empty() || !id3v2::ReadID3v2(path, tag, &block).empty()) {
        tag = {};
        block = id3v1::ReadBlockAtEnd(path);
    }
    hasV1 = block.has_value();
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
    cbGenre->setCurrentIndex(position >= 0 && position < cbGenre->count() ? position : -1);
}


TForm1::TTagFields TForm1::FieldsOf(const session::TShownTags& shown)
{
    TTagFields fields;
    QString* texts[] = {&fields.Title, &fields.Artist, &fields.Album, &fields.Year, &fields.Comment};
    const TTagBox boxes[] = {tbTitle, tbArtist, tbAlbum, tbYear, tbComment};
    for (std::size_t i = 0; i < shown.Texts.size(); ++i) {
        *texts[i] = ScreenText(shown.Texts[i].Text);
        if (shown.Texts[i].Placeholder)
            fields.Placeholders |= boxes[i];
    }
    fields.Genre = shown.Genre;
    fields.GenreName = ScreenText(shown.GenreName);
    return fields;
}

TForm1::TTagFields TForm1::AnalyserFields() const
{
    return FieldsOf(session::ShownTags(Analyser->Info, SelectedID3v2));
}

TForm1::TTagFields TForm1::TagComponentFields() const
{
    return FieldsOf(session::ShownTags(MP3Tag1, Analyser->Info.Genre, ReadID3v2Quietly(MP3Tag1.Filename())));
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
    const std::pair<TTagBox, std::pair<QLineEdit*, const QString*>> texts[] = {
        {tbTitle, {TitleEdit, &fields.Title}}, {tbArtist, {ArtistEdit, &fields.Artist}},
        {tbAlbum, {AlbumEdit, &fields.Album}}, {tbYear, {YearEdit, &fields.Year}},
        {tbComment, {CommentEdit, &fields.Comment}},
    };
    for (const auto& [box, to] : texts) {
        if (!(boxes & box))
            continue;
        // A placeholder stands grey in an empty box.
        const bool placeholder = fields.Placeholders & box;
        to.first->setText(placeholder ? QString() : *to.second);
        to.first->setPlaceholderText(placeholder ? *to.second : QString());
        PlaceholderBoxes = placeholder ? PlaceholderBoxes | box : PlaceholderBoxes & ~box;
    }
    if (!(boxes & tbGenre))
        return;
    PlaceholderBoxes &= ~tbGenre;
    cbGenre->lineEdit()->setPlaceholderText(QString());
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
    ReadSelectedTags(Analyser->FileName(), SelectedID3v2, SelectedHasID3v1);
    // A file that cannot be read has no tags to show: say why.
    const std::string unread = result != 0 ? FileReason(path, mpegaudio::ResultErrno(result)) : std::string();
    TagKindLbl->setText(unread.empty() ? QStringLiteral("Tags: ") + TagKindText()
                                       : QStringLiteral("Tags: cannot be read (%1)").arg(ScreenText(unread)));
    Play->setEnabled(true);
    FollowMoreTags();
    if (Selection->Show()) {
        FTagEdited = false;
        return; // several entries: Selection.cpp
    }
    FileFields = AnalyserFields();
    FileFieldsDiffer = 0;
    FillTagBoxes(FileFields, UnlockedTagBoxes());
    const mpegaudio::TMPEGInfo& info = Analyser->Info;
    BitEdit->setText(QStringLiteral("%1 kbps").arg(info.BitRate));
    RateEdit->setText(KiloHertz(info.SampleRate) + QStringLiteral(" khz"));
    SizeEdit->setText(QStringLiteral("%1 kb").arg(info.FileLength / 1024));
    DurationEdit->setText(QString::fromStdString(platform::FormatTimeHMS(Analyser->DurationTime())));
    for (QLineEdit* box : {TitleEdit, ArtistEdit, AlbumEdit, YearEdit, CommentEdit})
        box->setCursorPosition(0);
    FTagEdited = false;
}

namespace {

// The genre box's text for the fields: the ID3v2 genre's name, else the
// entry at the position, else nothing.
QString GenreTextOf(const TForm1::TTagFields& fields, const QComboBox& box)
{
    if (!fields.GenreName.isEmpty())
        return fields.GenreName;
    return fields.Genre >= 0 && fields.Genre < box.count() ? box.itemText(fields.Genre) : QString();
}

} // namespace

TForm1::TTagBoxes TForm1::EditedTagBoxes() const
{
    const TTagBoxes changed = Selection->Edited();
    const TTagBoxes locked = ~UnlockedTagBoxes();
    const std::pair<TTagBox, std::pair<QString, QString>> boxes[] = {
        {tbTitle, {TitleEdit->text(), FileFields.Title}},
        {tbArtist, {ArtistEdit->text(), FileFields.Artist}},
        {tbAlbum, {AlbumEdit->text(), FileFields.Album}},
        {tbYear, {YearEdit->text(), FileFields.Year}},
        {tbComment, {CommentEdit->text(), FileFields.Comment}},
        {tbGenre, {cbGenre->currentText(), GenreTextOf(FileFields, *cbGenre)}},
    };
    TTagBoxes edited = 0;
    for (const auto& [box, texts] : boxes) {
        const session::TBoxState state{texts.first.toStdString(), (changed & box) != 0, (locked & box) != 0,
                                       (PlaceholderBoxes & box) != 0};
        std::optional<std::string> file;
        if (!(FileFieldsDiffer & box))
            file = (FileFields.Placeholders & box) ? std::string() : texts.second.toStdString();
        if (session::EditOfBox(state, file).Changed())
            edited |= box;
    }
    return edited;
}

session::TTagEdits TForm1::TagEdits(TTagBoxes boxes) const
{
    session::TTagEdits edits;
    const std::pair<TTagBox, std::pair<const QLineEdit*, session::TFieldEdit*>> texts[] = {
        {tbTitle, {TitleEdit, &edits.Title}},   {tbArtist, {ArtistEdit, &edits.Artist}},
        {tbAlbum, {AlbumEdit, &edits.Album}},   {tbYear, {YearEdit, &edits.Year}},
        {tbComment, {CommentEdit, &edits.Comment}},
    };
    for (const auto& [box, at] : texts)
        if (boxes & box)
            *at.second = session::TFieldEdit::Set(at.first->text().toStdString());
    if (boxes & tbGenre)
        edits.Genre = session::TFieldEdit::Set(cbGenre->currentText().toStdString());
    return edits;
}

session::TEditOptions TForm1::TagEditOptions() const
{
    session::TEditOptions options;
    options.V2 = AlsoWriteID3v2->isChecked() ? id3v2::TV2Action::Create : id3v2::TV2Action::Update;
    options.NewVersion = ID3v24->isChecked() ? 4 : 3;
    options.AlsoV1 = AlsoWriteID3v1;
    options.KeepModificationTime = KeepMTimes->isChecked();
    return options;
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
    FileFields = {};
    FileFieldsDiffer = 0;
    FTagEdited = false;
    FollowMoreTags();
}

bool TForm1::EditsToWrite(TTagBoxes& edited, bool& more)
{
    edited = EditedTagBoxes();
    // The "More Tags" panel's edits go with the same write.
    more = MoreTags && MoreTagsShown() && MoreTags->Edited();
    if (!edited && !more) {
        CountLbl->setText(QStringLiteral("Nothing to write"));
        return false;
    }
    if (more) {
        if (const std::string reason = MoreTags->CheckEdits(); !reason.empty()) {
            platform::CurrentDialogs().MessageBox("Warning", reason, platform::TMsgDlgType::mtWarning, platform::mbOK);
            return false;
        }
    }
    return true;
}

void TForm1::WriteIDClick(QObject*)
{
    if (ListBox1->SelCount() > 1) {
        WriteSelectedTags();
        return;
    }
    TTagBoxes edited = 0;
    bool more = false;
    if (!EditsToWrite(edited, more))
        return;
    session::TTagEdits edits = TagEdits(edited);
    if (platform::CurrentDialogs().MessageBox("Confirm", "Are you sure you want to write TAG to this file?",
                                             platform::TMsgDlgType::mtConfirmation,
                                             platform::mbYes | platform::mbNo) != platform::mrYes)
        return;
    // The file as it is now: a tag added or removed since the selection counts.
    const std::string path = Analyser->FileName();
    if (more)
        MoreTags->AddEditsFor(path, edits);
    session::TTagKeeper keeper(Session->History, "Write ID3 Tag");
    if (!keeper.Keep({path}))
        return;
    session::TEditOptions options = TagEditOptions();
    if (options.V2 == id3v2::TV2Action::Update && TMoreTags::HoldsV2Only(edits))
        options.V2 = id3v2::TV2Action::Create; // the fields only an ID3v2 tag holds
    // A write of the ID3v1 block alone reports as the analyser's write does:
    // the file and the reason (a folder, a missing file, no permission).
    const bool v1Alone = !platform::FileExists(path) ||
                         (ReadID3v2Quietly(path).Version == 0 && options.V2 != id3v2::TV2Action::Create);
    const std::string error = session::WriteTagEdit(path, edits, options);
    if (!path.empty())
        Analyser->ReadData(); // the record follows the file, as after every write
    if (!error.empty()) {
        if (!v1Alone)
            throw platform::Exception(error);
        std::string reason = FileReason(path);
        if (reason.empty())
            reason = error.compare(0, path.size() + 2, path + ": ") == 0 ? error.substr(path.size() + 2) : error;
        platform::CurrentDialogs().MessageBox(
            "Warning", "Error writing tag to file: " + (path.empty() ? reason : path + ": " + reason),
            platform::TMsgDlgType::mtWarning, platform::mbOK);
        return;
    }
    keeper.Written(path);
    FTagEdited = false;
    CountLbl->setText(QStringLiteral("Written"));
    if (MoreTags && MoreTagsShown())
        MoreTags->Refresh(); // the panel shows what the file holds now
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
    FileFields = TagComponentFields();
    FileFieldsDiffer = 0;
    FillTagBoxes(FileFields, tbAllTagBoxes); // the locks do not count here
    FTagEdited = false;
}
