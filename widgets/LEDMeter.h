// TLEDMeter: a level shown as a bar of 34 LEDs filling from left to right on
// a scale of 0 to 100: lime below 75, yellow from 75, red from 90, black gaps
// between the LEDs, unlit LEDs dark, in a lowered frame. A value outside the
// scale shows as its nearest end.
#pragma once

#include <QColor>
#include <QFrame>

class TLEDMeter : public QFrame {
public:
    static constexpr int Minimum = 0;
    static constexpr int Maximum = 100;
    static constexpr int LEDCount = 34;

    explicit TLEDMeter(QWidget* parent = nullptr);

    // The level shown, within the scale; writing repaints only on a change.
    int Position() const { return FPosition; }
    void setPosition(int value);

    // LEDs lit at `position`: the scale's share of the 34, to the nearest one.
    static int LitCount(int position);
    // The colour of LED `index` (0 = leftmost) when lit: that of the lowest
    // level that lights it.
    static QColor LitColor(int index);
    static QColor UnlitColor(int index);
    // Left edge and width of LED `index` within the frame's inside.
    static int LEDLeft(int index, int insideWidth) { return index * insideWidth / LEDCount; }
    static int LEDWidth(int index, int insideWidth) { return LEDLeft(index + 1, insideWidth) - LEDLeft(index, insideWidth) - 1; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int FPosition = Minimum;
};
