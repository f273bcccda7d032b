/*
 * Moves a block of text upwards through the area above a picture by counting timer ticks in one
 * offset, from which painting works out where the lines stand. Step advances that offset and ends
 * or restarts the run. The timer runs only while the panel is both active and visible, so a change
 * to either goes through UpdateTimer.
 */
#include "widgets/SecretPanel.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

TSecretPanel::TSecretPanel(QWidget* parent) : QWidget(parent)
{
    FTimer.setInterval(30);
    QObject::connect(&FTimer, &QTimer::timeout, this, [this] { Step(); });
    // Qt no longer erases the background, so paintEvent has to fill the whole panel itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TSecretPanel::setLines(const QStringList& lines)
{
    FLines = lines;
    update();
}

void TSecretPanel::setActive(bool value)
{
    if (value == FActive)
        return;
    FActive = value;
    // Reset in both directions: a stopped panel shows its text standing still from the top of the
    // area.
    FOffset = 0;
    UpdateTimer();
    update();
}

void TSecretPanel::setGlyph(const QPixmap& glyph)
{
    FGlyph = glyph;
    update();
}

void TSecretPanel::setColor(const QColor& color)
{
    FColor = color;
    update();
}

void TSecretPanel::setTextColor(const QColor& color)
{
    FTextColor = color;
    update();
}

void TSecretPanel::setAlignment(Qt::Alignment alignment)
{
    FAlignment = alignment;
    update();
}

QRect TSecretPanel::TextRect() const
{
    QRect r = rect();
    // The 4 pixels leave 2 above and 2 below the glyph. In a panel 200 high with a glyph of 40,
    // the text area is rows 0 to 155 and the glyph starts at row 158.
    if (!FGlyph.isNull())
        r.setBottom(r.bottom() - qRound(FGlyph.deviceIndependentSize().height()) - 4);
    return r;
}

int TSecretPanel::ContentHeight() const
{
    return static_cast<int>(FLines.size()) * QFontMetrics(font()).lineSpacing();
}

void TSecretPanel::Step()
{
    ++FOffset;
    // Done when the last line has left the top of the text area.
    if (FOffset > TextRect().height() + ContentHeight()) {
        FOffset = 0;
        if (!FCycled) {
            FActive = false;
            UpdateTimer();
        }
    }
    update(TextRect());
}

void TSecretPanel::UpdateTimer()
{
    if (FActive && isVisible())
        FTimer.start();
    else
        FTimer.stop();
}

void TSecretPanel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), FColor);
    if (!FGlyph.isNull()) {
        const QSizeF size = FGlyph.deviceIndependentSize();
        const int x = (width() - qRound(size.width())) / 2;
        const int y = height() - qRound(size.height()) - 2;
        p.drawPixmap(x, y, FGlyph);
    }
    const QRect area = TextRect();
    p.setClipRect(area);
    p.setPen(FTextColor);
    p.setFont(font());
    const int lineHeight = QFontMetrics(font()).lineSpacing();
    // At offset 0 the first line sits just below the area, so a run starts with no text in view.
    int y = FActive ? area.bottom() + 1 - FOffset : area.top();
    for (const QString& line : FLines) {
        // Lines partly inside are still drawn; the clip cuts them at the edges and keeps them off
        // the glyph.
        if (y + lineHeight > area.top() && y <= area.bottom())
            p.drawText(QRect(area.left() + 2, y, area.width() - 4, lineHeight),
                       static_cast<int>((FAlignment & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter), line);
        y += lineHeight;
    }
}

void TSecretPanel::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        FPressed = true;
}

void TSecretPanel::mouseReleaseEvent(QMouseEvent* event)
{
    const bool click = event->button() == Qt::LeftButton && FPressed && rect().contains(event->position().toPoint());
    if (event->button() == Qt::LeftButton)
        FPressed = false;
    if (click && OnClick)
        OnClick(this);
}

void TSecretPanel::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    UpdateTimer();
}

void TSecretPanel::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    UpdateTimer();
}
