// The player panel: the "On" box, "Play", the transport buttons, "Stay on
// Top", "PL", "EQ", the level meters and the close step of the window.
//
// Every player command goes to the window Remote found last; before the
// first click of "On" (directly or through "Play") that is no window, and the
// commands reach nothing.
#include "app/Unit1.h"

#include "widgets/FlatButton.h"
#include "widgets/LEDMeter.h"

#include <QCheckBox>
#include <QLabel>

#include <string>

// Asks a player found during this run to close; without one nothing is sent.
void TForm1::FormClose(QObject*)
{
    Remote->CloseWinamp();
}

// The box already shows its new state.
void TForm1::ckOnClick(QObject*)
{
    Play->setEnabled(false);
    // An answering player is closed whatever the box says: checking "On"
    // while one runs closes it.
    if (Remote->FindWinamp() || !ckOn->isChecked())
        Remote->CloseWinamp();
    else
        Remote->StartWinamp();
    // The meter follows the number of clicks, not the box.
    setRxTimerList1Active(!RxTimerList1Active());
    Vumeter1->OpenMixer();
    Remote->ShowAmpWindow(0);
    FitWindowToggles();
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
    if (Follow1->isChecked())
        FollowPlayer(); // from the reading GetPosition keeps taking
}
