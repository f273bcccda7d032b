// TSecretPanel: a panel whose lines of text scroll upwards, one pixel a step,
// through the area above its picture (the glyph, fixed at the bottom centre).
// With Cycled the text starts again from the bottom after its last line has
// gone. The timer pauses while the panel is hidden.
#pragma once

#include <QColor>
#include <QPixmap>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <functional>

class TSecretPanel : public QWidget {
public:
    explicit TSecretPanel(QWidget* parent = nullptr);

    const QStringList& Lines() const { return FLines; }
    void setLines(const QStringList& lines);
    // Scrolling on or off; switching it on starts from the bottom again.
    bool Active() const { return FActive; }
    void setActive(bool value);
    bool Cycled() const { return FCycled; }
    void setCycled(bool value) { FCycled = value; }
    // Milliseconds between two steps.
    int Interval() const { return FTimer.interval(); }
    void setInterval(int ms) { FTimer.setInterval(ms); }
    const QPixmap& Glyph() const { return FGlyph; }
    void setGlyph(const QPixmap& glyph);
    QColor Color() const { return FColor; }
    void setColor(const QColor& color);
    QColor TextColor() const { return FTextColor; }
    void setTextColor(const QColor& color);
    Qt::Alignment Alignment() const { return FAlignment; }
    void setAlignment(Qt::Alignment alignment);

    // Pixels scrolled since the text started from the bottom.
    int Offset() const { return FOffset; }
    // The area the text scrolls through: above the glyph.
    QRect TextRect() const;
    // One step of the scrolling (the timer's tick).
    void Step();

    std::function<void(QObject* Sender)> OnClick;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void UpdateTimer();
    int ContentHeight() const;

    QStringList FLines;
    QPixmap FGlyph;
    QColor FColor = Qt::black;
    QColor FTextColor = Qt::white;
    Qt::Alignment FAlignment = Qt::AlignHCenter;
    QTimer FTimer;
    int FOffset = 0;
    bool FActive = false;
    bool FCycled = true;
    bool FPressed = false;
};
