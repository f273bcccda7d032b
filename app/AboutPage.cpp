// The About page: credits, the maker's web address and the badge. The web
// pages open in the user's browser; whether they could be opened is not
// reported.
#include "app/Unit1.h"

#include "platform/Process.h"
#include "widgets/Maker.h"

#include <QTabWidget>

void TForm1::About2Click(QObject*)
{
    PageControl1->setCurrentWidget(TabSheet2);
}

void TForm1::SecretPanel1Click(QObject*)
{
    platform::ShellOpen(maker::Address);
}

void TForm1::Image1Click(QObject*)
{
    platform::ShellOpen(maker::BadgePage);
}
