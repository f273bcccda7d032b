// The window from the keyboard: every control in the Tab order of reading
// (the list and its buttons, the tag panel, the rename and build options,
// the player panel, the tab bar), Delete in the list as the "Delete" button,
// and Enter as Space on a focused button. The two rename modes are one Tab
// stop, as radio buttons are: at the mode chosen; the arrow keys choose.
#include "app/EventHook.h"
#include "app/Unit1.h"

#include "widgets/FlatButton.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QRadioButton>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>

namespace {

// The Tab order; the tab bar of the pages closes the ring.
const char* const kTabOrder[] = {
    // Page "Main"
    "ListBox1", "Play", "CountLbl", "CalculateBtn", "CancelBtn",
    "RxSpeedButton3", "DeleteBtn", "RenameOneBtn", "AddBtn",
    "ShuffleBtn", "ClearBtn", "RenameAllBtn", "RxSpeedButton4",
    // Tag editor
    "TitleEdit", "ArtistEdit", "LockArtist", "AlbumEdit", "LockAlbum", "YearEdit", "LockYear",
    "cbGenre", "LockGenre", "CommentEdit", "LockComment",
    "SizeEdit", "BitEdit", "RateEdit", "DurationEdit", "WriteID",
    // Rename and build options
    "TitleRb", "TitArtRb", "Separator", "PatternBox", "PatternItemsBtn", "ckDrive",
    // Player panel
    "ckOn", "CheckBox1",
    "RxSpeedButton2", "RxSpeedButton8", "RxSpeedButton9", "RxSpeedButton10", "RxSpeedButton11",
    "RxSpeedButton1", "RxSpeedButton5", "RxSpeedButton6",
};

bool PlainKey(const QKeyEvent& key)
{
    return (key.modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

} // namespace

void TForm1::SetUpKeyboard()
{
    QList<QWidget*> order;
    for (const char* name : kTabOrder) {
        auto* control = findChild<QWidget*>(QString::fromLatin1(name));
        Q_ASSERT_X(control, "TForm1", "a control of the Tab order is not in the layout");
        order << control;
    }
    order << PageControl1->tabBar();
    // Flat buttons take the focus from the keyboard only: a click leaves it
    // where it was (on the list, for "Delete").
    for (auto* button : findChildren<widgets::TFlatButton*>())
        button->setFocusPolicy(Qt::TabFocus);
    for (qsizetype i = 0; i + 1 < order.size(); ++i)
        QWidget::setTabOrder(order[i], order[i + 1]);

    auto* keys = new TEventHook(this, [this](QObject* watched, QEvent* event) {
        // Tab stops once at the two rename modes: at the one chosen.
        if (event->type() == QEvent::FocusIn && (watched == TitleRb || watched == TitArtRb)) {
            const auto reason = static_cast<QFocusEvent*>(event)->reason();
            auto* other = watched == TitleRb ? TitArtRb : TitleRb;
            if ((reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason) && other->isChecked())
                other->setFocus(reason);
            return false;
        }
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto& key = *static_cast<QKeyEvent*>(event);
        if (!PlainKey(key))
            return false;
        if (watched == ListBox1 && key.key() == Qt::Key_Delete && !LongCommand.Running()) {
            Guarded([this] { DeleteBtnClick(ListBox1); });
            return true;
        }
        auto* button = qobject_cast<QAbstractButton*>(watched);
        if (button && (key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter)) {
            if (button->isEnabled())
                button->click();
            return true;
        }
        return false;
    });
    ListBox1->installEventFilter(keys);
    TitleRb->installEventFilter(keys);
    TitArtRb->installEventFilter(keys);
    for (auto* button : findChildren<QAbstractButton*>())
        if (qobject_cast<QPushButton*>(button) || qobject_cast<widgets::TFlatButton*>(button))
            button->installEventFilter(keys);
}
