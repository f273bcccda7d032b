/*
 * Takes over the painting of watched edits and labels through an event filter. Each paint event
 * measures the text against the room inside the box, sets or clears the tool tip, and then either
 * draws the cut text here or lets the widget paint itself. Nothing is stored between paints, so a
 * changed text, font or width is picked up at the next one. The fitting of a combo box's popup
 * stands apart and runs only when called.
 */
#include "app/ElidedTexts.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionFrame>

namespace {

// The margins a line edit keeps around its text inside its contents.
constexpr int kLineEditHMargin = 2;
constexpr int kLineEditVMargin = 1;

// Runs at every paint, so an unchanged tip is left alone: setToolTip() sends the widget a
// ToolTipChange event each time.
void SetTip(QWidget* box, const QString& tip)
{
    if (box->toolTip() != tip)
        box->setToolTip(tip);
}

// Describes the edit to its style as the edit would itself, so that the text area and the panel
// drawn from it match the normal look.
QStyleOptionFrame FrameOption(const QLineEdit* edit)
{
    QStyleOptionFrame option;
    option.initFrom(edit);
    option.rect = edit->contentsRect();
    option.lineWidth = edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit) : 0;
    option.midLineWidth = 0;
    option.state |= QStyle::State_Sunken;
    if (edit->isReadOnly())
        option.state |= QStyle::State_ReadOnly;
    return option;
}

// Paints an edit's text elided when it does not fit and the edit has no
// focus; true when it did.
bool PaintLineEdit(QLineEdit* edit)
{
    const QString text = edit->text();
    const QStyleOptionFrame option = FrameOption(edit);
    QRect area = edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit);
    // With no text margins, a contents rectangle 100 wide leaves 96 for the text.
    area = area.marginsRemoved(edit->textMargins()).adjusted(kLineEditHMargin, kLineEditVMargin, -kLineEditHMargin,
                                                              -kLineEditVMargin);
    const QFontMetrics metrics = edit->fontMetrics();
    // An empty box shows its placeholder, which the box elides itself.
    const QString shown = text.isEmpty() ? edit->placeholderText() : text;
    // Any other echo mode counts as fitting, which keeps a password out of the tool tip.
    const bool fits = edit->echoMode() != QLineEdit::Normal || metrics.horizontalAdvance(shown) <= area.width();
    // Set before the focus check, so an edit being typed in still has its tip.
    SetTip(edit, fits ? QString() : shown);
    if (fits || text.isEmpty() || edit->hasFocus())
        return false;
    QPainter painter(edit);
    // The edit's own painting is skipped from here on, so the panel has to be drawn before the
    // text.
    edit->style()->drawPrimitive(QStyle::PE_PanelLineEdit, &option, &painter, edit);
    painter.setPen(edit->palette().color(edit->isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Text));
    painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter, metrics.elidedText(text, Qt::ElideRight, area.width()));
    return true;
}

bool PaintLabel(QLabel* label)
{
    if (label->textFormat() == Qt::RichText || !label->pixmap().isNull())
        return false;
    const QString text = label->text();
    int indent = label->indent();
    // A negative indent means QLabel's automatic one: with a frame and an "x" 7 wide it is 3,
    // without a frame 0.
    if (indent < 0)
        indent = label->frameWidth() > 0 ? label->fontMetrics().horizontalAdvance(QLatin1Char('x')) / 2 : 0;
    const QRect area = label->contentsRect().adjusted(label->margin() + indent, label->margin(),
                                                      -label->margin() - indent, -label->margin());
    const QFontMetrics metrics = label->fontMetrics();
    const bool fits = metrics.horizontalAdvance(text) <= area.width();
    SetTip(label, fits ? QString() : text);
    if (fits)
        return false;
    QPainter painter(label);
    painter.setPen(label->palette().color(label->foregroundRole()));
    painter.drawText(area, static_cast<int>(label->alignment()),
                     metrics.elidedText(text, Qt::ElideRight, area.width()));
    return true;
}

} // namespace

void TElidedTexts::Watch(QWidget* box)
{
    box->installEventFilter(this);
}

bool TElidedTexts::eventFilter(QObject* watched, QEvent* event)
{
    // True ends the event here; false passes it on to the widget, which then paints as usual.
    if (event->type() == QEvent::Paint) {
        if (auto* edit = qobject_cast<QLineEdit*>(watched))
            return PaintLineEdit(edit);
        if (auto* label = qobject_cast<QLabel*>(watched))
            return PaintLabel(label);
    }
    // Focus comes or goes: the text is shown whole or cut.
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)
        if (auto* widget = qobject_cast<QWidget*>(watched))
            widget->update();
    return QObject::eventFilter(watched, event);
}

void FitPopupToEntries(QComboBox* box)
{
    QAbstractItemView* view = box->view();
    view->setTextElideMode(Qt::ElideNone);
    const QFontMetrics metrics(view->font());
    int widest = 0;
    for (int i = 0; i < box->count(); ++i)
        widest = std::max(widest, metrics.horizontalAdvance(box->itemText(i)));
    // The entry's own margins, the frame and room for the scroll bar.
    const int margins = 2 * (view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1) +
                        2 * view->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, view) +
                        view->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, view) + 8;
    // A minimum only; with no entries it comes down to the margins.
    view->setMinimumWidth(widest + margins);
}
