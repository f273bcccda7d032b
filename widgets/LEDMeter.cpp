/*
 * Paints a level as a row of LEDs. setPosition stores the clamped level and asks for a repaint
 * only when LitCount gives a new number; paintEvent works that number out again and takes each
 * LED's colour from the band table. BandOf inverts the rounding of LitCount, so the two formulas
 * must change together.
 */
#include "widgets/LEDMeter.h"

#include <QPainter>

#include <algorithm>

namespace {

struct Band {
    int From; // lowest level of the band
    QColor Lit;
    QColor Unlit;
};
// Ordered from the top of the scale down.
static const Band kBands[] = {
    {90, QColor(255, 0, 0), QColor(80, 0, 0)},
    {75, QColor(255, 255, 0), QColor(80, 80, 0)},
    {0, QColor(0, 255, 0), QColor(0, 80, 0)},
};

const Band& BandOf(int index)
{
    // The lowest whole level whose lit count reaches this LED.
    const int range = TLEDMeter::Maximum - TLEDMeter::Minimum;
    // The division rounds up: LED 25 gives (5100 + 67) / 68 = 75, the first yellow one, while LED
    // 24 gives 73 and stays green.
    const int level = TLEDMeter::Minimum + (range * (2 * index + 1) + 2 * TLEDMeter::LEDCount - 1) / (2 * TLEDMeter::LEDCount);
    for (const Band& b : kBands)
        if (level >= b.From)
            return b;
    return kBands[std::size(kBands) - 1];
}

} // namespace

TLEDMeter::TLEDMeter(QWidget* parent) : QFrame(parent)
{
    setContentsMargins(1, 1, 1, 1);
    // Qt no longer clears the background, so paintEvent has to cover the whole widget.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TLEDMeter::setPosition(int value)
{
    value = std::clamp(value, Minimum, Maximum);
    if (value == FPosition)
        return;
    const bool changed = LitCount(value) != LitCount(FPosition);
    FPosition = value;
    if (changed)
        update();
}

int TLEDMeter::LitCount(int position)
{
    position = std::clamp(position, Minimum, Maximum);
    const int range = Maximum - Minimum;
    // Adding half the divisor rounds to the nearest LED: 75 gives (5100 + 100) / 200 = 26.
    return ((position - Minimum) * 2 * LEDCount + range) / (2 * range);
}

QColor TLEDMeter::LitColor(int index) { return BandOf(index).Lit; }
QColor TLEDMeter::UnlitColor(int index) { return BandOf(index).Unlit; }

void TLEDMeter::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QRect all = rect();
    // The lowered frame: shadow on the top and left, light on the bottom and right.
    p.setPen(QColor(128, 128, 128));
    p.drawLine(all.topLeft(), all.topRight());
    p.drawLine(all.topLeft(), all.bottomLeft());
    p.setPen(QColor(255, 255, 255));
    p.drawLine(all.bottomLeft(), all.bottomRight());
    p.drawLine(all.topRight(), all.bottomRight());

    const QRect inside = contentsRect();
    p.fillRect(inside, Qt::black);
    const int lit = LitCount(FPosition);
    for (int i = 0; i < LEDCount; ++i) {
        // The width leaves out a one-pixel gap, so a narrow widget can yield zero or less.
        const int w = LEDWidth(i, inside.width());
        if (w <= 0)
            continue;
        p.fillRect(inside.left() + LEDLeft(i, inside.width()), inside.top(), w, inside.height(),
                   i < lit ? LitColor(i) : UnlitColor(i));
    }
}
