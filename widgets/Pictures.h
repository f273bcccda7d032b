// The pictures of the window, from the widgets' resources (widgets.qrc).
#pragma once

#include <QPixmap>

// The maker's logo below the credits (200 x 50).
QPixmap LogoPicture();
// The badge of the player remote (89 x 32).
QPixmap BadgePicture();

enum class TTransportGlyph { Back, Pause, Stop, Play, Forward };
// A transport button's picture: 32 x 16, the normal glyph on the left, the
// greyed one on the right.
QPixmap TransportGlyph(TTransportGlyph which);
// One half of such a picture: the normal (enabled) or the greyed glyph.
QPixmap GlyphHalf(const QPixmap& strip, bool enabled);
