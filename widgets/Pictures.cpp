/*
 * Loads the window's pictures from the Qt resources built into the program and cuts two-glyph
 * strips in half.
 */
#include "widgets/Pictures.h"

// The resources of a static library are linked in only when referenced.
static void InitWidgetsResources()
{
    // Q_INIT_RESOURCE must not be used inside a namespace, so this function stays out of the
    // anonymous one below.
    static const bool done = [] {
        Q_INIT_RESOURCE(widgets);
        return true;
    }();
    (void)done;
}

namespace {

QPixmap Load(const char* name)
{
    InitWidgetsResources();
    return QPixmap(QStringLiteral(":/widgets/pictures/") + QLatin1String(name));
}

} // namespace

QPixmap LogoPicture() { return Load("logo.png"); }
QPixmap BadgePicture() { return Load("badge.png"); }

QPixmap TransportGlyph(TTransportGlyph which)
{
    // Same order as TTransportGlyph, whose value is the index.
    static const char* const files[] = {"back.png", "pause.png", "stop.png", "play.png", "forward.png"};
    return Load(files[static_cast<int>(which)]);
}

QPixmap GlyphHalf(const QPixmap& strip, bool enabled)
{
    const int half = strip.width() / 2;
    return strip.copy(enabled ? 0 : half, 0, half, strip.height());
}
