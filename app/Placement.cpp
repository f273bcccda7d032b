/*
 * Brings a remembered window rectangle onto a screen by working on its outer rectangle, frame
 * included, from the overlap test to the clamp on each axis, and takes the frame off again only in
 * the returned geometry.
 */
#include "app/Placement.h"

#include <algorithm>

namespace {

long long OverlapArea(const QRect& a, const QRect& b)
{
    const QRect common = a.intersected(b);
    return common.isEmpty() ? 0 : static_cast<long long>(common.width()) * common.height();
}

// The start of a span of `length` inside [low, low + room), as near `start`
// as it fits; `low` when it is longer than the room.
int Clamp(int start, int length, int low, int room)
{
    if (length >= room)
        return low;
    // Start 1800 and length 400 in a room of 1920 from 0 give 1520; the return above keeps the
    // upper bound from falling below `low`.
    return std::clamp(start, low, low + room - length);
}

} // namespace

QRect FitToScreens(const QRect& kept, const QSize& minimum, const QList<QRect>& screens, const QMargins& frame)
{
    QSize size = kept.size().expandedTo(minimum);
    if (screens.isEmpty())
        return {kept.topLeft(), size};

    const QRect outer = QRect(kept.topLeft(), size).marginsAdded(frame);
    const QRect* screen = nullptr;
    long long best = 0;
    for (const QRect& candidate : screens) {
        const long long area = OverlapArea(outer, candidate);
        // Strictly greater: on equal overlap the earlier screen wins, and no overlap leaves the
        // pointer null.
        if (area > best) {
            best = area;
            screen = &candidate;
        }
    }
    const bool offScreens = !screen;
    if (offScreens)
        screen = &screens.front();
    size = size.boundedTo(screen->size().shrunkBy(frame)).expandedTo(minimum);
    QRect target(outer.topLeft(), size.grownBy(frame));
    if (offScreens)
        target.moveCenter(screen->center());
    const int left = Clamp(target.left(), target.width(), screen->left(), screen->width());
    const int top = Clamp(target.top(), target.height(), screen->top(), screen->height());
    return {left + frame.left(), top + frame.top(), size.width(), size.height()};
}
