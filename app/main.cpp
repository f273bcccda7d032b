// Trackmill: the program entry. Installs the Qt dialogs and binds the
// message pump of long work to the event loop, then runs the main window
// on the real backends (unless another copy of the program runs).
#include "app/Unit1.h"
#include "platform/Dialogs.h"
#include "platform/Pump.h"
#include "remote/DBusPlayerLink.h"
#include "vumeter/PulsePeakSource.h"
#include "widgets/QtDialogs.h"

#include <QApplication>
#include <QFont>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Trackmill"));
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(11);
    QApplication::setFont(font);

    widgets::QtDialogs dialogs;
    platform::InstallDialogs(&dialogs);
    platform::SetApplicationTitle("Trackmill");
    platform::SetPumpHook([] { QCoreApplication::processEvents(); });

    int result = 0;
    {
        // A second running copy closes its window while it is created and
        // has asked the application to end: it is never shown, and the loop
        // ends at once.
        // The real backends: the player on the session D-Bus, the level of
        // PulseAudio's default output, the settings in the user's folder.
        TForm1 form(CreateDBusPlayerLink(), std::make_unique<vumeter::PulsePeakSource>(), TSettingsFile::UserFile());
        if (form.XJustOne1.OwnsMutex())
            form.show();
        result = QApplication::exec();
    }
    platform::SetPumpHook({});
    platform::InstallDialogs(nullptr);
    return result;
}
