// Saves a screenshot of the main window as the X server shows it: run under
// Xvfb by tools/screenshot.sh. Argument: the PNG file to write.
#include "app/Unit1.h"
#include "remote/DBusPlayerLink.h"
#include "vumeter/PulsePeakSource.h"

#include <QApplication>
#include <QFont>
#include <QPixmap>
#include <QScreen>
#include <QTimer>

#include <cstdio>

int main(int argc, char* argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT.png\n", argv[0]);
        return 2;
    }
    QApplication application(argc, argv);
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(11);
    QApplication::setFont(font);
    TForm1 form(CreateDBusPlayerLink(), std::make_unique<vumeter::PulsePeakSource>());
    form.move(0, 0);
    form.show();
    int result = 1;
    QTimer::singleShot(1000, [&] {
        // The window's frame area on the screen (no window manager: no frame).
        const QRect area = form.frameGeometry();
        const QPixmap shot = form.screen()->grabWindow(0, area.x(), area.y(), area.width(), area.height());
        result = shot.save(QString::fromLocal8Bit(argv[1]), "PNG") ? 0 : 1;
        QApplication::quit();
    });
    QApplication::exec();
    return result;
}
