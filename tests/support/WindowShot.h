// Pictures of a program's main window on the X server, taken from outside
// the program: used by trackmill-grab-window (tools/start-window.sh) and the
// start-up benchmark. Needs a QGuiApplication on the xcb platform.
#pragma once

#include "remote/X11Windows.h"

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QSet>

#include <sys/types.h>

#include <chrono>
#include <thread>

namespace windowshot {

// Painted: the window shows more than a handful of colours (a window that is
// mapped but not yet drawn is one flat colour).
inline bool LooksPainted(const QImage& image)
{
    if (image.isNull() || image.width() < 50 || image.height() < 50)
        return false;
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += 3)
        for (int x = 0; x < image.width(); x += 3) {
            colours.insert(image.pixel(x, y));
            if (colours.size() >= 8)
                return true;
        }
    return false;
}

// The picture of the main window of process `pid` (WM_CLASS instance or
// class `wmClass`) once it is on screen and painted, polling every `pollMs`;
// a null image when that did not happen within `timeoutMs`.
inline QImage WaitForPaintedWindow(const char* wmClass, pid_t pid, int timeoutMs, int pollMs = 5)
{
    TX11Windows x11;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    QScreen* screen = QGuiApplication::primaryScreen();
    while (screen) {
        if (const TX11Windows::Window w = x11.FindMainWindow(wmClass, pid)) {
            const QImage image = screen->grabWindow(w).toImage();
            if (LooksPainted(image))
                return image;
        }
        if (std::chrono::steady_clock::now() >= deadline)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(pollMs));
    }
    return {};
}

} // namespace windowshot
