// Trackmill: the program entry. Answers --help and --version (no display
// needed), installs the Qt dialogs and binds the message pump of long work
// to the event loop, then runs the main window on the real backends with
// the paths of the command line; a later launch hands its paths to the
// running copy instead.
#include "app/CommandLine.h"
#include "app/EventPump.h"
#include "app/HandOver.h"
#include "app/Unit1.h"
#include "platform/Dialogs.h"
#include "platform/InstanceLock.h"
#include "platform/Pump.h"
#include "platform/Rollback.h"
#include "remote/DBusPlayerLink.h"
#include "vumeter/PulsePeakSource.h"
#include "widgets/QtDialogs.h"

#include <QApplication>
#include <QFont>

#include <cstdio>
#include <cstdlib>

namespace {

// The launcher's startup id: the Wayland activation token or the X11
// startup notification id. Read before the application object exists,
// which takes the X11 one for itself.
std::string LaunchStartupId()
{
    for (const char* name : {"XDG_ACTIVATION_TOKEN", "DESKTOP_STARTUP_ID"})
        if (const char* id = std::getenv(name); id && *id)
            return id;
    return {};
}

// What settling a folder's rollback records did (an interrupted in-place
// write rolled back, or a record dropped), gathered and shown in one box
// once the event loop runs again: it happens inside a file's read.
void ShowRollbackReport(const std::string& text)
{
    static std::string pending;
    const bool first = pending.empty();
    pending += (first ? "" : "\n") + text;
    if (!first)
        return;
    QMetaObject::invokeMethod(
        qApp,
        [] {
            const std::string shown = std::move(pending);
            pending.clear();
            platform::CurrentDialogs().MessageBox("Warning", shown, platform::TMsgDlgType::mtWarning, platform::mbOK);
        },
        Qt::QueuedConnection);
}

} // namespace

int main(int argc, char* argv[])
{
    TCommandLine line = ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    switch (line.Action) {
    case TCommandLine::caHelp:
        std::fputs(UsageText().c_str(), stdout);
        return 0;
    case TCommandLine::caVersion:
        std::fputs(VersionText().c_str(), stdout);
        return 0;
    case TCommandLine::caError:
        std::fprintf(stderr, "trackmill: %s\nTry 'trackmill --help' for more information.\n", line.Error.c_str());
        return 2;
    case TCommandLine::caRun:
        break;
    }
    TLaunch launch;
    launch.Paths = std::move(line.Paths);
    launch.KeptList = session::KeptListPath();
    launch.StartupId = LaunchStartupId();

    // The command line is ours alone: Qt is given the program name only.
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    QApplication application(qtArgc, qtArgv);
    QApplication::setApplicationName(QStringLiteral("Trackmill"));
    QApplication::setDesktopFileName(QStringLiteral("trackmill"));
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(11);
    QApplication::setFont(font);

    widgets::QtDialogs dialogs;
    platform::InstallDialogs(&dialogs);
    platform::SetApplicationTitle("Trackmill");
    platform::SetPumpHook(ThrottledEventPump());
    platform::rollback::SetReporter(ShowRollbackReport);

    int result = 0;
    {
        // A second running copy hands its paths over, closes its window
        // while it is created and has asked the application to end: it is
        // never shown, and the loop ends at once.
        // The real backends: the player on the session D-Bus, the level of
        // PulseAudio's default output, the settings in the user's folder.
        launch.HandOver = std::make_unique<THandOver>(platform::ExecutableFileName());
        TForm1 form(CreateDBusPlayerLink(), std::make_unique<vumeter::PulsePeakSource>(), TSettingsFile::UserFile(),
                    std::move(launch));
        if (form.FirstCopy())
            form.show();
        result = QApplication::exec();
    }
    platform::rollback::SetReporter({});
    platform::SetPumpHook({});
    platform::InstallDialogs(nullptr);
    return result;
}
