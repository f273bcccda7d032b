// Where the "More Tags" panel is shown: beside the tag panel, the window
// grown by the panel's width (nothing of the layout moves: the controls see
// the client area without it), or, where the grown window would not fit its
// screen (or the window is maximized), in a tool window of its own beside
// the window. Hidden, the window shrinks back. The Edit menu's "More Tags"
// item is the panel's state and is kept in the settings.
#include "app/EventHook.h"
#include "app/MoreTags.h"
#include "app/Unit1.h"

#include <QAction>
#include <QEvent>
#include <QFrame>
#include <QPointer>
#include <QPushButton>
#include <QScreen>

#include <algorithm>
#include <cmath>

std::function<QRect(const QWidget&)> TForm1::MoreTagsScreenHook;

namespace {

QRect ScreenArea(const QWidget& window)
{
    if (TForm1::MoreTagsScreenHook)
        return TForm1::MoreTagsScreenHook(window);
    const QScreen* screen = window.screen();
    return screen ? screen->availableGeometry() : QRect();
}

} // namespace

bool TForm1::MoreTagsShown() const
{
    return MoreTags1 && MoreTags1->isChecked();
}

bool TForm1::MoreTagsDocked() const
{
    return FMoreTagsDockedWidth > 0;
}

void TForm1::MoreTags1Click(QObject*)
{
    ShowMoreTags(MoreTags1->isChecked());
}

void TForm1::PlaceMoreTags()
{
    if (!MoreTags || !FMoreTagsDockedWidth)
        return;
    const QSize client = centralWidget()->size();
    MoreTags->setGeometry(client.width() - FMoreTagsDockedWidth, 0, FMoreTagsDockedWidth, client.height());
}

void TForm1::ShowMoreTags(bool shown)
{
    MoreTags1->setChecked(shown);
    // Before the first showing the window has no design size yet: the
    // showing places the panel.
    if (!FCentred)
        return;
    // The panel's width at the window's scale: the tag panel's frame is 225
    // pixels wide at the design scale.
    const int width = static_cast<int>(std::lround(TMoreTags::DesignWidth * Bevel5->width() / 225.0));
    if (!shown) {
        if (!MoreTags)
            return;
        MoreTags->hide();
        if (FMoreTagsDockedWidth) {
            const int grown = FMoreTagsDockedWidth;
            FMoreTagsDockedWidth = 0;
            const int shrunk = this->width() - grown;
            setMinimumWidth(minimumWidth() - grown);
            resize(shrunk, height());
            FollowClientSize();
        }
        return;
    }
    if (MoreTags && MoreTags->isVisible())
        return;
    if (!MoreTags) {
        MoreTags = new TMoreTags(centralWidget());
        MoreTags->setFont(font());
        QObject::connect(MoreTags->WriteBtn, &QPushButton::clicked, this,
                         [this] {
                             // Locked with "Write ID3 Tag" while a long command runs.
                             if (!LongCommand.Running())
                                 Guarded([this] { WriteIDClick(WriteID); });
                         });
        // Its tool window closed by its frame: the menu item follows.
        // The hook lives with the panel and holds no pointer to the window,
        // which may be going already when the panel closes.
        TMoreTags* panel = MoreTags;
        QPointer<QAction> item = MoreTags1;
        panel->installEventFilter(new TEventHook(panel, [panel, item](QObject* watched, QEvent* event) {
            if (watched == panel && event->type() == QEvent::Close && panel->isWindow() && item)
                item->setChecked(false);
            return false;
        }));
    }
    const QRect area = ScreenArea(*this);
    const QRect frame = frameGeometry();
    const bool fits = !isMaximized() && !isFullScreen() && (area.isEmpty() || frame.width() + width <= area.width());
    if (fits) {
        if (MoreTags->isWindow())
            MoreTags->setParent(centralWidget(), Qt::Widget);
        FMoreTagsDockedWidth = width;
        // Raising the minimum may already widen the window: the new width first.
        const int grown = this->width() + width;
        setMinimumWidth(minimumWidth() + width);
        resize(grown, height());
        // The grown window stays on its screen.
        if (!area.isEmpty() && frame.right() + width > area.right())
            move(std::max(area.left(), x() - (frame.right() + width - area.right())), y());
        FollowClientSize();
        MoreTags->show();
        MoreTags->raise();
    } else {
        FMoreTagsDockedWidth = 0;
        MoreTags->setParent(this, Qt::Tool);
        MoreTags->setWindowTitle(QStringLiteral("More Tags"));
        MoreTags->resize(width, centralWidget()->height());
        // Beside the window: right of it where there is room, else left of
        // it, else at the screen's right edge.
        int left = frame.right() + 1;
        if (!area.isEmpty() && left + width > area.right() + 1)
            left = frame.left() - width >= area.left() ? frame.left() - width : area.right() + 1 - width;
        MoreTags->move(left, frame.top());
        MoreTags->show();
    }
    FollowMoreTags();
}

void TForm1::FollowMoreTags()
{
    if (!MoreTags || !MoreTagsShown())
        return;
    MoreTags->Show(SelectedPaths());
}
