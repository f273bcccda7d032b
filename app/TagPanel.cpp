// The tag panel: the selected file's ID3v1 tag and stream values, the lock
// boxes, and writing the tag back.
#include "app/Unit1.h"

#include "app/Selection.h"

#include "platform/DateTime.h"
#include "platform/Locale.h"
#include "widgets/FlatButton.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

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

TForm1::TTagFields TForm1::AnalyserFields() const
{
    const mpegaudio::TMPEGInfo& info = Analyser->Info;
    return {info.Title, info.Artist, info.Album, info.Year, info.Comment, info.Genre};
}

TForm1::TTagFields TForm1::TagComponentFields() const
{
    return {MP3Tag1.Title(), MP3Tag1.Artist(), MP3Tag1.Album(), MP3Tag1.Year(), MP3Tag1.Comment(),
            Analyser->Info.Genre};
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
    if (boxes & tbTitle) TitleEdit->setText(TagText(fields.Title));
    if (boxes & tbArtist) ArtistEdit->setText(TagText(fields.Artist));
    if (boxes & tbAlbum) AlbumEdit->setText(TagText(fields.Album));
    if (boxes & tbYear) YearEdit->setText(TagText(fields.Year));
    if (boxes & tbComment) CommentEdit->setText(TagText(fields.Comment));
    if (boxes & tbGenre) SelectGenre(fields.Genre);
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
    Analyser->setFileName(path);
    if (FReselect)
        return;
    Play->setEnabled(true);
    if (Selection->Show())
        return; // several entries: Selection.cpp
    FillTagBoxes(AnalyserFields(), UnlockedTagBoxes());
    const mpegaudio::TMPEGInfo& info = Analyser->Info;
    BitEdit->setText(QStringLiteral("%1 kbps").arg(info.BitRate));
    RateEdit->setText(KiloHertz(info.SampleRate) + QStringLiteral(" khz"));
    SizeEdit->setText(QStringLiteral("%1 kb").arg(info.FileLength / 1024));
    DurationEdit->setText(QString::fromStdString(platform::FormatTimeHMS(Analyser->DurationTime())));
    for (QLineEdit* box : {TitleEdit, ArtistEdit, AlbumEdit, YearEdit, CommentEdit})
        box->setCursorPosition(0);
}

void TForm1::WriteIDClick(QObject*)
{
    if (ListBox1->SelCount() > 1) {
        WriteSelectedTags();
        return;
    }
    Analyser->SetArtist(TagBytes(ArtistEdit->text()));
    Analyser->Info.Title = TagBytes(TitleEdit->text());
    Analyser->SetAlbum(TagBytes(AlbumEdit->text()));
    Analyser->SetYear(TagBytes(YearEdit->text()));
    if (cbGenre->currentText() == QLatin1String("Unknown"))
        Analyser->SetGenre(255);
    else
        Analyser->SetGenre(static_cast<std::uint8_t>(GenrePosition())); // -1 is stored as 255
    Analyser->SetComment(TagBytes(CommentEdit->text()));

    if (platform::CurrentDialogs().MessageBox("Confirm", "Are you sure you want to write TAG to this file?",
                                             platform::TMsgDlgType::mtConfirmation,
                                             platform::mbYes | platform::mbNo) != platform::mrYes)
        return;
    if (Analyser->WriteTag() != 0)
        platform::CurrentDialogs().MessageBox("Warning", "Error writing tag to file: " + Analyser->FileName(),
                                              platform::TMsgDlgType::mtWarning, platform::mbOK);
}

void TForm1::MP3Tag1Change(mp3tag::TMP3Tag*)
{
    MP3Tag1.setFilename(ListBox1->Get(ListBox1->ItemIndex()));
    FillTagBoxes(TagComponentFields(), tbAllTagBoxes); // the locks do not count here
}
