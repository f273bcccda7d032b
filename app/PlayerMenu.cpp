// The "Player" submenu of the Playlist menu: next and previous track, the
// volume in steps of 5 %, and the players on the bus by their identity, the
// one the panel drives checked. Choosing one makes it the player the panel
// drives until the program ends. The items are enabled as the player driven
// says it can (CanGoNext, CanGoPrevious, CanControl).
#include "app/Unit1.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>

namespace {

struct TPlayerItem {
    const char* Name;
    const char* Caption;
    QKeyCombination Shortcut;
    void (TForm1::*Handler)(QObject*);
    QAction* TForm1::*Member;
};

constexpr QKeyCombination CtrlShift(Qt::Key key) { return QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, key); }

} // namespace

// The table names the window's members, so it is the window's own.
struct TForm1::TPlayerMenuTable {
    static const TPlayerItem Rows[];
};

const TPlayerItem TForm1::TPlayerMenuTable::Rows[] = {
    {"NextTrack1", "&Next track", CtrlShift(Qt::Key_Right), &TForm1::NextTrack1Click, &TForm1::NextTrack1},
    {"PreviousTrack1", "&Previous track", CtrlShift(Qt::Key_Left), &TForm1::PreviousTrack1Click, &TForm1::PreviousTrack1},
    {"VolumeUp1", "Volume &up", CtrlShift(Qt::Key_Up), &TForm1::VolumeUp1Click, &TForm1::VolumeUp1},
    {"VolumeDown1", "Volume &down", CtrlShift(Qt::Key_Down), &TForm1::VolumeDown1Click, &TForm1::VolumeDown1},
};

namespace {

const char* const kPlayerProperty = "playerWindow"; // on the items of the players listed

} // namespace

void TForm1::FillPlayerMenu(QMenu* menu)
{
    for (const TPlayerItem& item : TPlayerMenuTable::Rows) {
        QAction* action = menu->addAction(QString::fromUtf8(item.Caption));
        action->setObjectName(QString::fromUtf8(item.Name));
        action->setShortcut(QKeySequence(item.Shortcut));
        action->setShortcutContext(Qt::WindowShortcut);
        action->setEnabled(false); // no player found yet
        this->*item.Member = action;
        auto handler = item.Handler;
        connect(action, &QAction::triggered, this, [this, handler, action] { Guarded([&] { (this->*handler)(action); }); });
        addAction(action); // the keys work while the menu is closed
    }
    menu->addSeparator()->setObjectName(QStringLiteral("PlayersLine"));
    connect(menu, &QMenu::aboutToShow, this, [this] { Guarded([this] { ListPlayersInMenu(); }); });
}

void TForm1::ListPlayersInMenu()
{
    QMenu* menu = Player1->menu();
    for (QAction* action : menu->actions())
        if (action->property(kPlayerProperty).isValid() || action->objectName() == QLatin1String("NoPlayer1"))
            delete action;
    auto* group = new QActionGroup(menu);
    const std::vector<TPlayerEntry> players = Remote->Players();
    const std::string driven = Remote->AmpAlive() ? Remote->AmpWindow().Name : std::string();
    for (const TPlayerEntry& player : players) {
        QAction* action = menu->addAction(QString::fromStdString(player.Name));
        action->setObjectName(QStringLiteral("PlayerChoice"));
        action->setProperty(kPlayerProperty, QString::fromStdString(player.Window));
        action->setCheckable(true);
        action->setChecked(player.Window == driven);
        group->addAction(action);
        connect(action, &QAction::triggered, this, [this, action] { Guarded([&] { PlayerChoiceClick(action); }); });
    }
    if (players.empty()) {
        QAction* none = menu->addAction(QStringLiteral("No player found"));
        none->setObjectName(QStringLiteral("NoPlayer1"));
        none->setEnabled(false);
        delete group;
    }
    FitPlayerItems();
}

void TForm1::FitPlayerItems()
{
    if (!NextTrack1 || !Remote)
        return;
    const bool alive = Remote->AmpAlive();
    const TPlayerStatus status = alive ? Remote->PlayerStatus() : TPlayerStatus{};
    NextTrack1->setEnabled(alive && status.CanGoNext);
    PreviousTrack1->setEnabled(alive && status.CanGoPrevious);
    VolumeUp1->setEnabled(alive && status.CanControl);
    VolumeDown1->setEnabled(alive && status.CanControl);
}

void TForm1::NextTrack1Click(QObject*) { Remote->NextTrack(); }
void TForm1::PreviousTrack1Click(QObject*) { Remote->PreviousTrack(); }
void TForm1::VolumeUp1Click(QObject*) { Remote->VolumeUp(); }
void TForm1::VolumeDown1Click(QObject*) { Remote->VolumeDown(); }

// Sender: the item of the player chosen.
void TForm1::PlayerChoiceClick(QObject* Sender)
{
    const auto* item = qobject_cast<QAction*>(Sender);
    if (!item)
        return;
    Remote->ChooseWinamp(TWindowHandle{item->property(kPlayerProperty).toString().toStdString()});
    FitWindowToggles();
    FitPlayerItems();
    ShowPlayerCaption();
}
