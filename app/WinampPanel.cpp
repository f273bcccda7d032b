// The player panel: the "On" box, "Play", the transport buttons, "Stay on
// Top", "PL", "EQ", the level meters and the close step of the window.
//
// Every player command goes to the window Remote found last; before the
// first click of "On" (directly or through "Play") that is no window, and the
// commands reach nothing. The caption above the panel names the player it
// drives.
#include "app/Unit1.h"

#include "platform/Dialogs.h"
#include "widgets/FlatButton.h"
#include "widgets/LEDMeter.h"

#include <QCheckBox>
#include <QFrame>
#include <QLabel>

#include <algorithm>
#include <string>

// Asks the player to close when this program started it in this run; a
// player the user started runs on, and without one nothing is sent.
void TForm1::FormClose(QObject*)
{
    if (Remote->StartedWinamp())
        Remote->CloseWinamp();
}

// The box already shows its new state. Checking it drives the player that
// answers, or starts the registered one (a box says why when that fails,
// and the box unchecks itself); unchecking it closes the player only when
// this program started it, so a player the user started runs on.
void TForm1::ckOnClick(QObject*)
{
    Play->setEnabled(false);
    bool failed = false;
    if (ckOn->isChecked()) {
        if (!Remote->FindWinamp() && !Remote->StartWinamp())
            failed = true;
    } else if (Remote->StartedWinamp()) {
        Remote->CloseWinamp();
    }
    // The meter follows the number of clicks, not the box.
    setRxTimerList1Active(!RxTimerList1Active());
    Vumeter1->OpenMixer();
    Remote->ShowAmpWindow(0);
    FitWindowToggles();
    FitPlayerItems();
    ShowPlayerCaption();
    if (failed) {
        ckOn->setChecked(false);
        setRxTimerList1Active(false);
        const TMP3Remote::TStartFailure& why = Remote->StartFailure();
        std::string text = "The player could not be started.";
        if (!why.Command.empty())
            text += "\n\nCommand: " + why.Command;
        text += "\n\n" + why.Reason;
        platform::CurrentDialogs().MessageBox("Warning", text, platform::TMsgDlgType::mtWarning, platform::mbOK);
    }
}

// The player quit or left the bus: the box and the meters follow it.
void TForm1::RemoteAmpGone(TMP3Remote*)
{
    if (ckOn->isChecked()) {
        ckOn->setChecked(false);
        setRxTimerList1Active(false);
        LEDMeter1->setPosition(0);
        LEDMeter2->setPosition(0);
    }
    FitWindowToggles();
    FitPlayerItems();
    ShowPlayerCaption();
}

namespace {

// "Player: NAME", and from the last reading while the meter runs: nothing
// playing, or " — Artist – Title" and the state when it is not playing.
std::string PlayerCaption(const TPlayerStatus& status, bool reading)
{
    std::string caption = "Player: " + status.Name;
    if (!reading || !status.Read)
        return caption;
    if (!status.Track)
        return caption + " (nothing playing)";
    std::string song = status.Title;
    if (!status.Artist.empty())
        song = song.empty() ? status.Artist : status.Artist + " \u2013 " + song;
    if (!song.empty())
        caption += " \u2014 " + song;
    if (status.State == TPlayState::psPaused)
        caption += " (paused)";
    else if (status.State == TPlayState::psStopped)
        caption += " (stopped)";
    return caption;
}

} // namespace

// What the panel drives: no player, the player by its name, and what its
// last reading said it plays (no question of its own).
void TForm1::ShowPlayerCaption()
{
    std::string caption = "Winamp remote control:";
    if (Remote->AmpAlive()) {
        const TPlayerStatus status = Remote->PlayerStatus();
        if (!status.Name.empty())
            caption = PlayerCaption(status, RxTimerList1Active());
    }
    const QString text = QString::fromStdString(caption);
    if (text == Label3->toolTip() && !Label3->text().isEmpty())
        return;
    // Elided to the panel's frame, whole in the tool tip.
    const int room = std::max(40, Bevel1->geometry().right() - Label3->x() - 6);
    Label3->setToolTip(text);
    Label3->setText(Label3->fontMetrics().elidedText(text, Qt::ElideRight, room));
    Label3->resize(Label3->sizeHint());
}

void TForm1::FitWindowToggles()
{
    const bool offered = Remote->OffersWindowToggles();
    RxSpeedButton5->setEnabled(offered);
    RxSpeedButton6->setEnabled(offered);
}

void TForm1::PlayClick(QObject*)
{
    if (ListBox1->Count() == 0)
        return;
    // Checking the box by code emits no click: run the click's steps here.
    if (!ckOn->isChecked()) {
        ckOn->setChecked(true);
        ckOnClick(ckOn);
        if (!ckOn->isChecked())
            return; // the player did not start: its box has said why
    }
    // No entry selected: the list's index error ends the command here.
    const std::string path = ListBox1->Get(ListBox1->ItemIndex());
    Remote->PlayFile(path);
}

void TForm1::RxSpeedButton2Click(QObject*) { Remote->Seek5s(false); }
void TForm1::RxSpeedButton8Click(QObject*) { Remote->Pause(); }
void TForm1::RxSpeedButton9Click(QObject*) { Remote->Stop(); }
void TForm1::RxSpeedButton10Click(QObject*) { Remote->Play(); }
void TForm1::RxSpeedButton11Click(QObject*) { Remote->Seek5s(true); }

// The box's state after the click; the player's toggle is sent only when its
// window is not in that state already.
void TForm1::CheckBox1Click(QObject*)
{
    Remote->SetStayOnTop(CheckBox1->isChecked());
}

void TForm1::RxSpeedButton5Click(QObject*) { Remote->TogglePlaylistEditor(); }
void TForm1::RxSpeedButton6Click(QObject*) { Remote->ToggleEqualizer(); }

// Every tick while the timer list is active. Nothing here waits: the peaks
// are read without blocking and the position comes from the remote's
// tracker. The meters repaint only when their lit count changes, the label
// only when its text does, and at most every PositionEveryTicks-th tick.
void TForm1::VuMeterTimerTimer(QObject*)
{
    Vumeter1->ReadPeaks();
    LEDMeter1->setPosition(Vumeter1->LeftPeak());
    LEDMeter2->setPosition(Vumeter1->RightPeak());
    const bool positionTick = FMeterTicks++ % PositionEveryTicks == 0;
    const std::int32_t position = Remote->GetPosition(); // keeps the player asked
    if (positionTick) {
        const QString text = QString::fromStdString(FormatMilliseconds(position, 0));
        if (text != Label4->text())
            Label4->setText(text);
    }
    FitWindowToggles(); // the player may switch its interface meanwhile
    if (positionTick) {
        ShowPlayerCaption();
        FitPlayerItems();
    }
    if (Follow1->isChecked())
        FollowPlayer(); // from the reading GetPosition keeps taking
}
