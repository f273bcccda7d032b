// trackmill-grab-window PID OUTPUT.png [TIMEOUT_MS]: waits until the main
// window of the Trackmill process PID is on the X server of $DISPLAY and
// painted, then saves its picture (the window's own area, without the
// window manager's frame). Exit status 0 when saved, 1 when the window did
// not appear in time (default 20 s), 2 for wrong arguments.
#include "tests/support/WindowShot.h"

#include <QGuiApplication>

#include <cstdio>
#include <cstdlib>

int main(int argc, char* argv[])
{
    if (argc < 3 || argc > 4 || std::atoi(argv[1]) <= 0) {
        std::fprintf(stderr, "usage: %s PID OUTPUT.png [TIMEOUT_MS]\n", argv[0]);
        return 2;
    }
    const pid_t pid = static_cast<pid_t>(std::atoi(argv[1]));
    const int timeout = argc == 4 ? std::atoi(argv[3]) : 20000;
    qputenv("QT_QPA_PLATFORM", "xcb");
    QGuiApplication app(argc, argv);
    const QImage image = windowshot::WaitForPaintedWindow("trackmill", pid, timeout, 50);
    if (image.isNull()) {
        std::fprintf(stderr, "%s: no painted window of process %d within %d ms\n", argv[0], pid, timeout);
        return 1;
    }
    if (!image.save(QString::fromLocal8Bit(argv[2]), "PNG")) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[2]);
        return 1;
    }
    return 0;
}
