// Texts wider than their box. A line edit that does not have the focus, or
// a plain-text label, paints such a text cut at the right with "…", and
// shows it whole as its tool tip while it does not fit; the text itself is
// kept whole, and a box being edited shows it as usual. No box moves or
// grows for its text.
#pragma once

#include <QObject>

class QComboBox;
class QWidget;

class TElidedTexts : public QObject {
public:
    explicit TElidedTexts(QObject* parent) : QObject(parent) {}
    // Watches a QLineEdit or a QLabel.
    void Watch(QWidget* box);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// The drop-down list of `box` as wide as its widest entry, whatever the
// width of the box itself (which stays as it is). Call again when the
// entries or the font change.
void FitPopupToEntries(QComboBox* box);
