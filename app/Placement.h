// Where a window kept from an earlier run is placed now.
#pragma once

#include <QList>
#include <QMargins>
#include <QRect>
#include <QSize>

// The geometry (`kept`, without the frame) at least `minimum` in size and,
// frame included (`frame`), inside one of `screens` (their available areas,
// the primary first): the screen it overlaps most, or the primary centred
// when it overlaps none. It is made no larger than that screen unless its
// minimum is larger; then it starts at the screen's top left corner.
QRect FitToScreens(const QRect& kept, const QSize& minimum, const QList<QRect>& screens,
                   const QMargins& frame = {});
