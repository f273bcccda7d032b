// The tag panel for a selection of several entries: shared values, totals,
// the stepped read and the edits since the selection.
#include "app/Selection.h"

#include "id3v2/ID3v2Tag.h"
#include "platform/DateTime.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPalette>
#include <QTimer>

#include <array>
#include <cmath>
#include <optional>

// Fills the tag panel for a selection of two or more files. Show copies the paths into a TRead and
// starts Step, which loads file after file and folds its values into the TShared members; Finish
// then puts the result into the form's boxes. Up to StepLimit files are read in one call, more in
// slices with the event loop running between them. A read that is no longer wanted is recognised
// by its Cancelled flag, while FRead points to the current one. BoxEdited notes what the user
// types meanwhile, so that Finish leaves those boxes alone.
const QString TSelectionView::Different = QStringLiteral("(different)");

namespace {

// The placeholder's grey on the boxes' black.
const QColor kPlaceholderGrey(128, 128, 128);

// One value of the selection: the first file's, and whether another file
// differs from it.
template <class T>
struct TShared {
    // Empty until the first Add. Finish dereferences it unchecked, which holds because Show starts
    // a read only with at least two paths.
    std::optional<T> Value;
    bool Differs = false;
    void Add(const T& value)
    {
        // Once a difference is found, further values change nothing: "A", "A", "B", "A" leaves
        // Value at "A" and Differs true.
        if (!Value)
            Value = value;
        else if (!Differs && *Value != value)
            Differs = true;
    }
};

// A genre as the box shows it: the entry's position (-1: none), or a name.
struct TGenre {
    int Position = -1;
    QString Name;
    bool operator!=(const TGenre& other) const { return Position != other.Position || Name != other.Name; }
};

// The genre the box shows for `fields`: an entry, or a name as typed.
TGenre GenreShown(const TForm1::TTagFields& fields, const QComboBox& box)
{
    // A position the box has no entry for counts as no genre: with 10 entries, 9 stays 9 and 10
    // becomes -1.
    if (fields.GenreName.isEmpty())
        return {fields.Genre >= 0 && fields.Genre < box.count() ? fields.Genre : -1, {}};
    // MatchFixedString ignores case, so "rock" finds an entry "Rock". A genre given by name and
    // one given by number then compare equal when they mean the same entry.
    const int position = box.findText(fields.GenreName, Qt::MatchFixedString);
    return position >= 0 ? TGenre{position, {}} : TGenre{-1, fields.GenreName};
}

} // namespace

// The state of one read, kept between slices. FRead and the pending timer call share ownership, so
// a cancelled read lives on until its last user has seen the flag.
struct TSelectionView::TRead {
    std::vector<std::string> Paths;
    // Advanced before the file is loaded, so it is also the number of files begun, which Progress
    // shows.
    std::size_t Next = 0;
    bool Cancelled = false;
    mpegaudio::TMPEGAudio Audio; // not the panel's analyser
    // Title, artist, album, year, comment, as the boxes show them.
    std::array<TShared<QString>, 5> Texts;
    TShared<TGenre> Genre;
    TShared<std::int32_t> BitRate, SampleRate;
    std::int64_t Bytes = 0;
    platform::TDateTime Time = 0;
};

TSelectionView::TSelectionView(TForm1& form) : FForm(form)
{
    const std::pair<QLineEdit*, TForm1::TTagBox> boxes[] = {
        {form.TitleEdit, TForm1::tbTitle},     {form.ArtistEdit, TForm1::tbArtist},
        {form.AlbumEdit, TForm1::tbAlbum},     {form.YearEdit, TForm1::tbYear},
        {form.CommentEdit, TForm1::tbComment}, {form.cbGenre->lineEdit(), TForm1::tbGenre},
    };
    for (const auto& [edit, box] : boxes) {
        QPalette palette = edit->palette();
        palette.setColor(QPalette::PlaceholderText, kPlaceholderGrey);
        edit->setPalette(palette);
        QObject::connect(edit, &QLineEdit::textEdited, &form, [this, box = box] { BoxEdited(box); });
    }
    // Picking an entry from the list does not emit textEdited, so it needs its own connection.
    // Both signals come from the user only; the texts Finish sets do not count as edits.
    QObject::connect(form.cbGenre, qOverload<int>(&QComboBox::activated), &form,
                     [this] { BoxEdited(TForm1::tbGenre); });
}

TSelectionView::~TSelectionView()
{
    // A queued slice still holds this view's address; it tests the flag before it uses it.
    if (FRead)
        FRead->Cancelled = true;
}

bool TSelectionView::Reading() const
{
    return FRead && !FRead->Cancelled;
}

void TSelectionView::BoxEdited(TForm1::TTagBox box)
{
    // Collected since the last Show; Finish takes these boxes out of those it fills.
    FEdited |= box;
    FForm.PlaceholderBoxes &= ~box;
    // An edited box shows what was typed, even nothing.
    const std::pair<TForm1::TTagBox, QLineEdit*> edits[] = {
        {TForm1::tbTitle, FForm.TitleEdit},     {TForm1::tbArtist, FForm.ArtistEdit},
        {TForm1::tbAlbum, FForm.AlbumEdit},     {TForm1::tbYear, FForm.YearEdit},
        {TForm1::tbComment, FForm.CommentEdit}, {TForm1::tbGenre, FForm.cbGenre->lineEdit()},
    };
    for (const auto& [b, edit] : edits)
        if (b == box)
            edit->setPlaceholderText(QString());
}

void TSelectionView::Cancel()
{
    // The flag is set before the pointer is dropped, as a running Step or a queued timer call
    // keeps its own reference and learns of the end only this way.
    if (FRead) {
        FRead->Cancelled = true;
        FRead.reset();
    }
    if (FProgressShown) {
        FForm.CountLbl->setText(FCountText);
        FProgressShown = false;
    }
}

// False for fewer than two rows, but by then the old read is cancelled and the unlocked boxes have
// lost their placeholders.
bool TSelectionView::Show()
{
    Cancel();
    FEdited = 0;
    // A locked box keeps what it shows, its placeholder too.
    const TForm1::TTagBoxes unlocked = FForm.UnlockedTagBoxes();
    for (auto [box, edit] : {std::pair{TForm1::tbTitle, FForm.TitleEdit}, {TForm1::tbArtist, FForm.ArtistEdit},
                             {TForm1::tbAlbum, FForm.AlbumEdit}, {TForm1::tbYear, FForm.YearEdit},
                             {TForm1::tbComment, FForm.CommentEdit}, {TForm1::tbGenre, FForm.cbGenre->lineEdit()}})
        if (unlocked & box) {
            edit->setPlaceholderText(QString());
            FForm.PlaceholderBoxes &= ~box;
        }
    const std::vector<int> rows = FForm.ListBox1->SelectedRows();
    if (rows.size() < 2)
        return false;

    auto read = std::make_shared<TRead>();
    read->Paths.reserve(rows.size());
    for (int row : rows)
        read->Paths.push_back(FForm.ListBox1->Get(row));
    // Set before Step runs, so that a Cancel arriving during a load reaches this read.
    FRead = read;
    if (read->Paths.size() > static_cast<std::size_t>(StepLimit)) {
        // The boxes wait for the read: nothing shown is a value of it yet.
        const TForm1::TTagBoxes boxes = FForm.UnlockedTagBoxes();
        for (auto [box, edit] : {std::pair{TForm1::tbTitle, FForm.TitleEdit}, {TForm1::tbArtist, FForm.ArtistEdit},
                                 {TForm1::tbAlbum, FForm.AlbumEdit}, {TForm1::tbYear, FForm.YearEdit},
                                 {TForm1::tbComment, FForm.CommentEdit}})
            if (boxes & box)
                edit->clear();
        if (boxes & TForm1::tbGenre) {
            FForm.SelectGenre(-1);
            FForm.cbGenre->setEditText(QString());
        }
        for (QLineEdit* edit : {FForm.SizeEdit, FForm.BitEdit, FForm.RateEdit, FForm.DurationEdit})
            edit->clear();
    }
    Step(read);
    return true;
}

// The caller holds the pointer passed in, not FRead, so the read survives a Cancel in the middle
// of a load.
void TSelectionView::Step(const std::shared_ptr<TRead>& read)
{
    const bool stepped = read->Paths.size() > static_cast<std::size_t>(StepLimit);
    QElapsedTimer clock;
    clock.start();
    const std::size_t first = read->Next;
    while (read->Next < read->Paths.size()) {
        // A copy: the load may pump messages, and a new selection then
        // ends this read.
        const std::string path = read->Paths[read->Next++];
        read->Audio.setFileName(path);
        if (read->Cancelled)
            return;
        const mpegaudio::TMPEGInfo& info = read->Audio.Info;
        // What the boxes would show for this file alone: ID3v2 first; a
        // placeholder is no text.
        id3v2::TID3v2Tag tag;
        // A non-empty result discards whatever was parsed into the tag, and the file counts as
        // having no ID3v2 tag.
        if (!id3v2::ReadID3v2(read->Audio.FileName(), tag).empty())
            tag = {};
        const TForm1::TTagFields fields = TForm1::FieldsOf(session::ShownTags(info, tag));
        const QString* texts[] = {&fields.Title, &fields.Artist, &fields.Album, &fields.Year, &fields.Comment};
        const TForm1::TTagBox boxes[] = {TForm1::tbTitle, TForm1::tbArtist, TForm1::tbAlbum, TForm1::tbYear,
                                         TForm1::tbComment};
        // The order of texts, boxes, Texts and the table in Finish must agree. A placeholder is
        // added as an empty string, so it equals a blank field in another file.
        for (std::size_t i = 0; i < read->Texts.size(); ++i)
            read->Texts[i].Add((fields.Placeholders & boxes[i]) ? QString() : *texts[i]);
        read->Genre.Add(GenreShown(fields, *FForm.cbGenre));
        read->BitRate.Add(info.BitRate);
        read->SampleRate.Add(info.SampleRate);
        read->Bytes += info.FileLength;
        read->Time += read->Audio.DurationTime();
        // The limits are tested after a file is done, so each slice advances by at least one.
        // After the last file no new slice is queued and Finish follows at once.
        if (stepped && (clock.elapsed() >= StepMilliseconds || read->Next - first >= StepFiles) &&
            read->Next < read->Paths.size()) {
            Progress(*read);
            // The zero timer lets pending events run first. With the form as context the call is
            // dropped if the form is destroyed.
            QTimer::singleShot(0, &FForm, [this, read] {
                if (!read->Cancelled)
                    TForm1::Guarded([&] { Step(read); });
            });
            return;
        }
    }
    Finish(*read);
    if (FRead == read) {
        FRead.reset();
        Cancel(); // puts CountLbl's text back
    }
}

void TSelectionView::Progress(const TRead& read)
{
    // Only the first slice saves the label; a later one would save the progress text itself.
    if (!FProgressShown) {
        FCountText = FForm.CountLbl->text();
        FProgressShown = true;
    }
    FForm.CountLbl->setText(
        QStringLiteral("Reading the selected files: %1 of %2").arg(read.Next).arg(read.Paths.size()));
}

void TSelectionView::Finish(const TRead& read)
{
    // The boxes a selection fills, but none the user has edited meanwhile.
    const TForm1::TTagBoxes boxes = FForm.UnlockedTagBoxes() & ~FEdited;
    const std::pair<TForm1::TTagBox, std::pair<QLineEdit*, QString*>> edits[] = {
        {TForm1::tbTitle, {FForm.TitleEdit, &FForm.FileFields.Title}},
        {TForm1::tbArtist, {FForm.ArtistEdit, &FForm.FileFields.Artist}},
        {TForm1::tbAlbum, {FForm.AlbumEdit, &FForm.FileFields.Album}},
        {TForm1::tbYear, {FForm.YearEdit, &FForm.FileFields.Year}},
        {TForm1::tbComment, {FForm.CommentEdit, &FForm.FileFields.Comment}},
    };
    // What the files hold, for the locked boxes.
    FForm.FileFields = {};
    // Assigned, not added to, so bits of the previous selection vanish; the loop below adds those
    // of the text boxes.
    FForm.FileFieldsDiffer = read.Genre.Differs ? TForm1::TTagBoxes(TForm1::tbGenre) : 0;
    if (!read.Genre.Differs) {
        FForm.FileFields.Genre = read.Genre.Value->Position;
        FForm.FileFields.GenreName = read.Genre.Value->Name;
    }
    for (std::size_t i = 0; i < read.Texts.size(); ++i) {
        const auto& [box, to] = edits[i];
        const TShared<QString>& text = read.Texts[i];
        if (text.Differs)
            FForm.FileFieldsDiffer |= box;
        else
            *to.second = *text.Value;
        // The skip comes after FileFields is recorded, so locked and edited boxes still have the
        // files' values noted.
        if (!(boxes & box))
            continue;
        QLineEdit* edit = to.first;
        edit->setText(text.Differs ? QString() : *text.Value);
        edit->setPlaceholderText(text.Differs ? Different : QString());
        // A long text shows its beginning.
        edit->setCursorPosition(0);
        // "(different)" is no text of the box's own.
        FForm.PlaceholderBoxes = text.Differs ? FForm.PlaceholderBoxes | box : FForm.PlaceholderBoxes & ~box;
    }
    if (boxes & TForm1::tbGenre) {
        if (read.Genre.Differs) {
            FForm.SelectGenre(-1);
            FForm.cbGenre->setEditText(QString());
            FForm.cbGenre->lineEdit()->setPlaceholderText(Different);
            FForm.PlaceholderBoxes |= TForm1::tbGenre;
        } else {
            TForm1::TTagFields genre;
            genre.Genre = read.Genre.Value->Position;
            genre.GenreName = read.Genre.Value->Name;
            FForm.FillTagBoxes(genre, TForm1::tbGenre);
        }
    }
    // Whole kilobytes of the sum, rounded down: 2047 bytes give 1 kb.
    FForm.SizeEdit->setText(QStringLiteral("%1 kb").arg(read.Bytes / 1024));
    FForm.DurationEdit->setText(QString::fromStdString(platform::FormatHoursHMS(read.Time)));
    // No average is formed: 128 and 192 show as different, here as the box's text and not as a
    // placeholder.
    FForm.BitEdit->setText(read.BitRate.Differs ? Different : QStringLiteral("%1 kbps").arg(*read.BitRate.Value));
    FForm.RateEdit->setText(read.SampleRate.Differs ? Different
                                                    : TForm1::SampleRateText(*read.SampleRate.Value));
}
