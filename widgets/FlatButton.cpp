/*
 * Cuts a strip of equal-width pictures into the normal and disabled images of a tool button's
 * icon.
 */
#include "widgets/FlatButton.h"

#include <QIcon>

namespace widgets {

TFlatButton::TFlatButton(QWidget* parent) : QToolButton(parent)
{
    setAutoRaise(true);
    setFocusPolicy(Qt::NoFocus);
    setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
}

void TFlatButton::setGlyph(const QPixmap& glyphs, int numGlyphs)
{
    FGlyph = glyphs;
    if (glyphs.isNull() || numGlyphs < 1) {
        setIcon(QIcon());
        return;
    }
    const int width = glyphs.width() / numGlyphs;
    QIcon icon;
    icon.addPixmap(glyphs.copy(0, 0, width, glyphs.height()), QIcon::Normal);
    if (numGlyphs > 1)
        icon.addPixmap(glyphs.copy(width, 0, width, glyphs.height()), QIcon::Disabled);
    setIcon(icon);
    setIconSize(QSize(width, glyphs.height()));
    // Set the caption before the glyph: the style is chosen from the text present now, so a
    // caption first given later stays hidden under the icon-only style.
    setToolButtonStyle(text().isEmpty() ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextUnderIcon);
}

} // namespace widgets
