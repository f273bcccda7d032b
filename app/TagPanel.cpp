// The tag panel: the selected file's ID3v1 tag and stream values, the lock
// boxes, and writing the tag back.
#include "app/Unit1.h"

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

void TForm1::SelectGenre(int position)
{
    FGenreTyped = false;
    cbGenre->setCurrentIndex(position >= 0 && position < cbGenre->count() ? position : -1);
}

int TForm1::GenrePosition() const
{
    return FGenreTyped ? -1 : cbGenre->currentIndex();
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
    const mpegaudio::TMPEGInfo& info = Analyser->Info;
    TitleEdit->setText(TagText(info.Title));
    if (!LockArtist->isChecked()) ArtistEdit->setText(TagText(info.Artist));
    if (!LockAlbum->isChecked()) AlbumEdit->setText(TagText(info.Album));
    if (!LockYear->isChecked()) YearEdit->setText(TagText(info.Year));
    if (!LockComment->isChecked()) CommentEdit->setText(TagText(info.Comment));
    if (!LockGenre->isChecked()) SelectGenre(info.Genre);
    BitEdit->setText(QStringLiteral("%1 kbps").arg(info.BitRate));
    RateEdit->setText(KiloHertz(info.SampleRate) + QStringLiteral(" khz"));
    SizeEdit->setText(QStringLiteral("%1 kb").arg(info.FileLength / 1024));
    DurationEdit->setText(QString::fromStdString(platform::FormatTimeHMS(Analyser->DurationTime())));
    for (QLineEdit* box : {TitleEdit, ArtistEdit, AlbumEdit, YearEdit, CommentEdit})
        box->setCursorPosition(0);
}

void TForm1::WriteIDClick(QObject*)
{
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
    TitleEdit->setText(TagText(MP3Tag1.Title()));
    ArtistEdit->setText(TagText(MP3Tag1.Artist()));
    AlbumEdit->setText(TagText(MP3Tag1.Album()));
    YearEdit->setText(TagText(MP3Tag1.Year()));
    CommentEdit->setText(TagText(MP3Tag1.Comment()));
    SelectGenre(Analyser->Info.Genre);
}
