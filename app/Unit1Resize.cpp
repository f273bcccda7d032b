// The window resized: the list and its count box grow with it, the tag
// panel, the option groups and the player panel keep their size at the
// right edge. The places the first showing left are the design; the
// window's minimum size is its size then.
#include "app/EventHook.h"
#include "app/Unit1.h"

#include <QEvent>
#include <QTabWidget>

#include <algorithm>

namespace {

// What a control does when the client area grows by dx, dy.
enum TAnchor : int {
    akKeep,         // keeps its place and size
    akGrow,         // grows by dx, dy
    akRight,        // moves right by dx
    akDown,         // moves down by dy
    akDownRight,    // moves right by dx and down by dy
    akDownWider,    // moves down by dy and grows by dx
    akCentred,      // moves right by dx / 2
};

// The controls whose anchor is not their parent's default: on the window
// itself (the panels at the right) akRight, on the page "Main" akKeep, on
// the page "About and Credits" akCentred.
const struct {
    const char* Name;
    TAnchor Anchor;
} kAnchors[] = {
    {"PageControl1", akGrow},
    {"Play", akRight},
    {"TagKindLbl", akRight},
    {"ListBox1", akGrow},
    {"CountLbl", akDownWider},
    {"CalculateBtn", akDownRight},
    {"CancelBtn", akDownRight},
    {"Bevel4", akDown},
    {"RxSpeedButton3", akDown}, {"DeleteBtn", akDown}, {"RenameOneBtn", akDown}, {"AddBtn", akDown},
    {"ShuffleBtn", akDown}, {"ClearBtn", akDown}, {"RenameAllBtn", akDown}, {"RxSpeedButton4", akDown},
};

QRect Anchored(QRect r, int anchor, int dx, int dy)
{
    switch (anchor) {
    case akKeep: break;
    case akGrow: r.setSize(r.size() + QSize(dx, dy)); break;
    case akRight: r.translate(dx, 0); break;
    case akDown: r.translate(0, dy); break;
    case akDownRight: r.translate(dx, dy); break;
    case akDownWider: r.translate(0, dy); r.setWidth(r.width() + dx); break;
    case akCentred: r.translate(dx / 2, 0); break;
    }
    return r;
}

} // namespace

void TForm1::KeepDesignLayout()
{
    setMinimumSize(size());
    QWidget* client = centralWidget();
    FDesignClient = client->size();
    const struct {
        QWidget* Parent;
        TAnchor Default;
    } parents[] = {{client, akRight}, {TabSheet1, akKeep}, {TabSheet2, akCentred}};
    for (const auto& parent : parents) {
        for (QObject* object : parent.Parent->children()) {
            auto* control = qobject_cast<QWidget*>(object);
            if (!control || control->isWindow())
                continue;
            int anchor = parent.Default;
            for (const auto& a : kAnchors)
                if (control->objectName() == QLatin1String(a.Name))
                    anchor = a.Anchor;
            FAnchored.push_back({control, control->geometry(), anchor});
        }
    }
    client->installEventFilter(new TEventHook(this, [this, client](QObject* watched, QEvent* event) {
        if (watched == client && event->type() == QEvent::Resize)
            FollowClientSize();
        return false;
    }));
}

void TForm1::FollowClientSize()
{
    const QSize now = centralWidget()->size();
    // The "More Tags" panel docked at the right takes its width first.
    const int dx = std::max(0, now.width() - FMoreTagsDockedWidth - FDesignClient.width());
    const int dy = std::max(0, now.height() - FDesignClient.height());
    for (const TAnchoredControl& a : FAnchored)
        a.Control->setGeometry(Anchored(a.Design, a.Anchor, dx, dy));
    PlaceMoreTags();
}
