// The menu of the main window in display order, with its access letters
// ("&") and shortcut keys.
#include "app/Unit1.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include <algorithm>

namespace {

// The menu in display order. An entry with no menu is a menu of the bar;
// "-" is a separator line.
struct TMenuDef {
    const char* Name;
    const char* Caption;
    QKeyCombination Shortcut; // Ctrl + letter, or none
    void (TForm1::*Handler)(QObject*);
    QAction* TForm1::*Member;
    bool IsMenu;
};

constexpr QKeyCombination Ctrl(Qt::Key key) { return QKeyCombination(Qt::ControlModifier, key); }
constexpr QKeyCombination kNone{};

static const TMenuDef kMenu[] = {
    {"FileMenu", "&File", Ctrl(Qt::Key_F), nullptr, &TForm1::FileMenu, true},
    {"Openlist1", "&Add...", Ctrl(Qt::Key_O), &TForm1::Openlist1Click, &TForm1::Openlist1, false},
    {"ScanDir", "Open &directory...", Ctrl(Qt::Key_D), &TForm1::ScanDirClick, &TForm1::ScanDir, false},
    {"N1", "-", kNone, nullptr, nullptr, false},
    {"Close2", "&Close", Ctrl(Qt::Key_X), &TForm1::Close2Click, &TForm1::Close2, false},
    {"Edit1", "&Edit", Ctrl(Qt::Key_E), nullptr, &TForm1::Edit1, true},
    {"Delete1", "D&elete", Ctrl(Qt::Key_E), &TForm1::Delete1Click, &TForm1::Delete1, false},
    {"Rename1", "&Rename", Ctrl(Qt::Key_R), &TForm1::Rename1Click, &TForm1::Rename1, false},
    {"RenameAll1", "Rena&me All", Ctrl(Qt::Key_M), &TForm1::RenameAll1Click, &TForm1::RenameAll1, false},
    {"N5", "-", kNone, nullptr, nullptr, false},
    {"WriteID3Tag1", "Write &ID3 Tag", Ctrl(Qt::Key_I), &TForm1::WriteID3Tag1Click, &TForm1::WriteID3Tag1, false},
    {"List1", "&Playlist", Ctrl(Qt::Key_L), nullptr, &TForm1::List1, true},
    {"N2", "Ope&n...", Ctrl(Qt::Key_N), &TForm1::N2Click, &TForm1::N2, false},
    {"N3", "-", kNone, nullptr, nullptr, false},
    {"Shuffle1", "&Shuffle", Ctrl(Qt::Key_S), &TForm1::Shuffle1Click, &TForm1::Shuffle1, false},
    {"Calculate1", "&Calculate", Ctrl(Qt::Key_C), &TForm1::Calculate1Click, &TForm1::Calculate1, false},
    {"N4", "-", kNone, nullptr, nullptr, false},
    {"Build1", "&Build...", Ctrl(Qt::Key_B), &TForm1::Build1Click, &TForm1::Build1, false},
    {"ExportList", "Export to &Winamp", Ctrl(Qt::Key_W), &TForm1::ExportListClick, &TForm1::ExportList, false},
    {"Saveastext1", "Save as &text...", Ctrl(Qt::Key_T), &TForm1::Saveastext1Click, &TForm1::Saveastext1, false},
    {"N6", "-", kNone, nullptr, nullptr, false},
    {"Follow1", "&Follow", kNone, &TForm1::Follow1Click, &TForm1::Follow1, false},
    {"About1", "Hel&p", Ctrl(Qt::Key_P), nullptr, &TForm1::About1, true},
    {"About2", "Abo&ut", Ctrl(Qt::Key_U), &TForm1::About2Click, &TForm1::About2, false},
};

} // namespace

void TForm1::CreateMenu()
{
    QMenu* current = nullptr;
    std::vector<int> claimed;
    for (const TMenuDef& def : kMenu) {
        const QString caption = QString::fromUtf8(def.Caption);
        if (def.IsMenu) {
            current = menuBar()->addMenu(caption);
            current->setObjectName(QString::fromUtf8(def.Name));
            this->*def.Member = current->menuAction();
        }
        if (caption == QLatin1String("-")) {
            current->addSeparator()->setObjectName(QString::fromUtf8(def.Name));
            continue;
        }
        const int key = def.Shortcut.toCombined();
        const bool hasKey = def.Shortcut.key() != Qt::Key_unknown && key != 0;
        // A key already held by an item found earlier stays with that item;
        // this one only shows it.
        const bool firstHolder =
            hasKey && std::find(claimed.begin(), claimed.end(), key) == claimed.end();
        if (hasKey)
            FMenuKeys.push_back(key);
        QAction* action = nullptr;
        if (def.IsMenu) {
            // The menu's own shortcut: held, does nothing.
            action = new QAction(this);
            action->setObjectName(QString::fromUtf8(def.Name) + QStringLiteral("Key"));
            addAction(action);
        } else {
            action = current->addAction(caption);
            action->setObjectName(QString::fromUtf8(def.Name));
            this->*def.Member = action;
            if (def.Handler) {
                auto handler = def.Handler;
                connect(action, &QAction::triggered, this,
                        [this, handler, action] { Guarded([&] { (this->*handler)(action); }); });
            }
        }
        if (firstHolder) {
            action->setShortcut(QKeySequence(def.Shortcut));
            action->setShortcutContext(Qt::WindowShortcut);
            claimed.push_back(key);
        } else if (hasKey) {
            action->setText(caption + QLatin1Char('\t') + QKeySequence(def.Shortcut).toString(QKeySequence::NativeText));
        }
    }
    ExportList->setEnabled(false);
    Follow1->setCheckable(true); // a click has checked or unchecked it when its handler runs
}
