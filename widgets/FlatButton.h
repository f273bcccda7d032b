// A flat picture button: a caption under a small picture, drawn without a
// frame until the mouse is over it. The picture holds the normal glyph and,
// side by side, its greyed twin shown while the button is disabled.
#pragma once

#include <QPixmap>
#include <QToolButton>

namespace widgets {

class TFlatButton : public QToolButton {
    Q_OBJECT
public:
    explicit TFlatButton(QWidget* parent = nullptr);

    // `glyphs` holds `numGlyphs` pictures of equal width side by side: the
    // first is the normal one, the second the disabled one.
    void setGlyph(const QPixmap& glyphs, int numGlyphs = 2);
    const QPixmap& Glyph() const { return FGlyph; }

private:
    QPixmap FGlyph;
};

} // namespace widgets
