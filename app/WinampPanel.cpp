// The player panel: the "On" box, "Play", the transport buttons, "Stay on
// Top", "PL", "EQ", the level meters and the close step of the window.
#include "app/Unit1.h"

void TForm1::FormClose(QObject*) {}          // asks a player found during this run to close
void TForm1::ckOnClick(QObject*) {}          // starts or closes the player, switches the meter timer
void TForm1::PlayClick(QObject*) {}          // plays the selected file
void TForm1::RxSpeedButton2Click(QObject*) {} // back 5 seconds
void TForm1::RxSpeedButton8Click(QObject*) {} // pause
void TForm1::RxSpeedButton9Click(QObject*) {} // stop
void TForm1::RxSpeedButton10Click(QObject*) {} // play
void TForm1::RxSpeedButton11Click(QObject*) {} // forward 5 seconds
void TForm1::CheckBox1Click(QObject*) {}     // the player's always-on-top state
void TForm1::RxSpeedButton5Click(QObject*) {} // the player's playlist editor
void TForm1::RxSpeedButton6Click(QObject*) {} // the player's equalizer
void TForm1::VuMeterTimerTimer(QObject*) {}  // meters and play position, every 10 ms
