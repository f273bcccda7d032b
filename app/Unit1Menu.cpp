// The menu of the main window in display order, with its access letters
// ("&") and shortcut keys.
#include "app/Unit1.h"

#include "platform/Charset.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QMenuBar>

#include <algorithm>

namespace {

// The kind steers CreateMenu: it decides whether a row opens a menu, fills a submenu or becomes an
// action, and whether that action can be checked. Separators are eItem rows and are told apart by
// their caption.
enum TEntry {
    eItem,    // a command
    eMenu,    // a menu of the bar; the entries after it belong to it
    eCheck,   // a check item, unchecked at start
    eRadio,   // a radio item; radio items in a row exclude each other, the first is checked at start
    eSubmenu, // a submenu of the current menu: the ID3v1 character sets, the player
};

// The menu in display order. "-" is a separator line.
struct TMenuDef {
    // Becomes the object name. The extra action that holds a menu's own key gets the name with
    // "Key" added, such as "FileMenuKey".
    const char* Name;
    const char* Caption;
    QKeyCombination Shortcut; // Ctrl + letter, or none
    // Null where nothing is connected: menus, submenus, separators and the check and radio items
    // that only carry a state.
    void (TForm1::*Handler)(QObject*);
    // Receives the action of the row; for a menu or submenu that is its menuAction(). Null only in
    // separator rows, which CreateMenu leaves before it uses this field.
    QAction* TForm1::*Member;
    TEntry Entry;
};


constexpr QKeyCombination Ctrl(Qt::Key key) { return QKeyCombination(Qt::ControlModifier, key); }
// A default key combination holds Key_unknown, not 0, so CreateMenu tests for that value to see
// that a row has no key.
constexpr QKeyCombination kNone{};

} // namespace

// The table names the window's members, so it is the window's own.
struct TForm1::TMenuTable {
    static const TMenuDef Rows[];
};

// The order carries meaning. The first row must be a menu, because the rows after it are added to
// the current one. Radio rows stay in one group only while they are adjacent, and of two rows with
// the same key the earlier one gets it.
const TMenuDef TForm1::TMenuTable::Rows[] = {
    {"FileMenu", "&File", Ctrl(Qt::Key_F), nullptr, &TForm1::FileMenu, eMenu},
    {"Openlist1", "&Add...", Ctrl(Qt::Key_O), &TForm1::Openlist1Click, &TForm1::Openlist1, eItem},
    {"ScanDir", "Open &directory...", Ctrl(Qt::Key_D), &TForm1::ScanDirClick, &TForm1::ScanDir, eItem},
    {"N1", "-", kNone, nullptr, nullptr, eItem},
    {"Close2", "&Close", Ctrl(Qt::Key_X), &TForm1::Close2Click, &TForm1::Close2, eItem},
    {"Edit1", "&Edit", Ctrl(Qt::Key_E), nullptr, &TForm1::Edit1, eMenu},
    {"Undo1", "&Undo", Ctrl(Qt::Key_Z), &TForm1::Undo1Click, &TForm1::Undo1, eItem},
    {"Redo1", "Re&do", QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Z), &TForm1::Redo1Click,
     &TForm1::Redo1, eItem},
    {"N8", "-", kNone, nullptr, nullptr, eItem},
    {"Delete1", "D&elete", Ctrl(Qt::Key_E), &TForm1::Delete1Click, &TForm1::Delete1, eItem},
    {"Rename1", "&Rename", Ctrl(Qt::Key_R), &TForm1::Rename1Click, &TForm1::Rename1, eItem},
    {"RenameAll1", "Rena&me All", Ctrl(Qt::Key_M), &TForm1::RenameAll1Click, &TForm1::RenameAll1, eItem},
    {"N5", "-", kNone, nullptr, nullptr, eItem},
    {"WriteID3Tag1", "Write &ID3 Tag", Ctrl(Qt::Key_I), &TForm1::WriteID3Tag1Click, &TForm1::WriteID3Tag1, eItem},
    {"TagsFromNames1", "&Tags from File Names", kNone, &TForm1::TagsFromNames1Click, &TForm1::TagsFromNames1, eItem},
    {"CaseAndReplace1", "&Case and Replace...", kNone, &TForm1::CaseAndReplace1Click, &TForm1::CaseAndReplace1, eItem},
    {"N6", "-", kNone, nullptr, nullptr, eItem},
    {"AlsoWriteID3v2", "Also write ID3&v2 tags", kNone, nullptr, &TForm1::AlsoWriteID3v2, eCheck},
    {"AlsoWriteID3v1Item", "Also write ID3v&1 tags", kNone, &TForm1::AlsoWriteID3v1Click, &TForm1::AlsoWriteID3v1Item, eCheck},
    {"KeepMTimes", "&Keep modification times", kNone, nullptr, &TForm1::KeepMTimes, eCheck},
    {"ID3v23", "New ID3v2 tags: 2.&3 (UTF-16)", kNone, nullptr, &TForm1::ID3v23, eRadio},
    {"ID3v24", "New ID3v2 tags: 2.&4 (UTF-8)", kNone, nullptr, &TForm1::ID3v24, eRadio},
    {"ID3v1Charset", "ID3v1 c&haracter set", kNone, nullptr, &TForm1::ID3v1Charset, eSubmenu},
    {"N9", "-", kNone, nullptr, nullptr, eItem},
    {"MoreTags1", "More Ta&gs", kNone, &TForm1::MoreTags1Click, &TForm1::MoreTags1, eCheck},
    {"NumberTracks1", "&Number tracks...", kNone, &TForm1::NumberTracks1Click, &TForm1::NumberTracks1, eItem},
    {"CopyV1ToV2", "C&opy ID3v1 to ID3v2", kNone, &TForm1::CopyV1ToV2Click, &TForm1::CopyV1ToV2, eItem},
    {"CopyV2ToV1", "Cop&y ID3v2 to ID3v1", kNone, &TForm1::CopyV2ToV1Click, &TForm1::CopyV2ToV1, eItem},
    {"ConvertTo23", "Convert to ID3v2.3", kNone, &TForm1::ConvertTo23Click, &TForm1::ConvertTo23, eItem},
    {"ConvertTo24", "Convert to ID3v2.4", kNone, &TForm1::ConvertTo24Click, &TForm1::ConvertTo24, eItem},
    {"RemoveID3v1", "Remove the ID3v1 block", kNone, &TForm1::RemoveID3v1Click, &TForm1::RemoveID3v1, eItem},
    {"RemoveID3v2", "Remove the ID3v2 tag", kNone, &TForm1::RemoveID3v2Click, &TForm1::RemoveID3v2, eItem},
    {"List1", "&Playlist", Ctrl(Qt::Key_L), nullptr, &TForm1::List1, eMenu},
    {"N2", "Ope&n...", Ctrl(Qt::Key_N), &TForm1::N2Click, &TForm1::N2, eItem},
    {"N3", "-", kNone, nullptr, nullptr, eItem},
    {"Shuffle1", "&Shuffle", Ctrl(Qt::Key_S), &TForm1::Shuffle1Click, &TForm1::Shuffle1, eItem},
    {"Calculate1", "&Calculate", Ctrl(Qt::Key_C), &TForm1::Calculate1Click, &TForm1::Calculate1, eItem},
    {"N4", "-", kNone, nullptr, nullptr, eItem},
    {"Build1", "&Build...", Ctrl(Qt::Key_B), &TForm1::Build1Click, &TForm1::Build1, eItem},
    {"ExportList", "Export to &Winamp", Ctrl(Qt::Key_W), &TForm1::ExportListClick, &TForm1::ExportList, eItem},
    {"Saveastext1", "Save as &text...", Ctrl(Qt::Key_T), &TForm1::Saveastext1Click, &TForm1::Saveastext1, eItem},
    {"N7", "-", kNone, nullptr, nullptr, eItem},
    {"Follow1", "&Follow", kNone, &TForm1::Follow1Click, &TForm1::Follow1, eCheck},
    {"Player1", "Pla&yer", kNone, nullptr, &TForm1::Player1, eSubmenu},
    {"KeepList1", "&Keep the list between runs", kNone, nullptr, &TForm1::KeepList1, eCheck},
    {"About1", "Hel&p", Ctrl(Qt::Key_P), nullptr, &TForm1::About1, eMenu},
    {"About2", "Abo&ut", Ctrl(Qt::Key_U), &TForm1::About2Click, &TForm1::About2, eItem},
};


// The character sets of ID3v1 texts as radio items of `menu`, the one in
// use checked; each runs ID3v1CharsetClick.
void TForm1::FillCharsetMenu(QMenu* menu)
{
    // Exclusive by default, so checking one character set unchecks the one before. The menu owns
    // the group.
    auto* group = new QActionGroup(menu);
    for (std::size_t i = 0; i < platform::TagCharsets.size(); ++i) {
        // A string view need not end in a zero byte, so its length is passed along with its data.
        const std::string_view name = platform::TagCharsets[i].Name;
        QAction* action = menu->addAction(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())));
        action->setObjectName(QStringLiteral("Charset%1").arg(i));
        // The index into TagCharsets travels with the action, so the entry can be identified
        // without its caption. The same index is compared with TagCharset() to find the one in
        // use.
        action->setData(static_cast<int>(i));
        action->setCheckable(true);
        action->setChecked(static_cast<int>(i) == platform::TagCharset());
        group->addAction(action);
        // `triggered` comes from the user's choice and not from setChecked, so marking the current
        // set above doesn't run the handler.
        connect(action, &QAction::triggered, this, [this, action] { Guarded([&] { ID3v1CharsetClick(action); }); });
    }
}

// Goes through the table once, keeping the current menu, the open radio group and the keys already
// given out from row to row. The window's menu members are filled here, so it must run before they
// are used.
void TForm1::CreateMenu()
{
    QMenu* current = nullptr;
    QActionGroup* radios = nullptr;
    // Holds the key codes that already have an active shortcut. FMenuKeys differs: it gets the key
    // of every row that has one, so a shared key is in it twice.
    std::vector<int> claimed;
    for (const TMenuDef& def : TMenuTable::Rows) {
        const QString caption = QString::fromUtf8(def.Caption);
        // Any other row ends a run of radio items, so the next radio row starts a new group with
        // itself checked.
        if (def.Entry != eRadio)
            radios = nullptr;
        if (def.Entry == eMenu) {
            current = menuBar()->addMenu(caption);
            current->setObjectName(QString::fromUtf8(def.Name));
            this->*def.Member = current->menuAction();
        }
        if (caption == QLatin1String("-")) {
            current->addSeparator()->setObjectName(QString::fromUtf8(def.Name));
            continue;
        }
        if (def.Entry == eSubmenu) {
            QMenu* submenu = current->addMenu(caption);
            submenu->setObjectName(QString::fromUtf8(def.Name));
            this->*def.Member = submenu->menuAction();
            // Player1 is the only submenu told apart; any other eSubmenu row would be filled with
            // the character sets.
            if (def.Member == &TForm1::Player1)
                FillPlayerMenu(submenu);
            else
                FillCharsetMenu(submenu);
            continue;
        }
        // The code includes the modifiers, so Ctrl+Z of Undo1 and Ctrl+Shift+Z of Redo1 count as
        // two different keys.
        const int key = def.Shortcut.toCombined();
        const bool hasKey = def.Shortcut.key() != Qt::Key_unknown && key != 0;
        // A key already held by an item found earlier stays with that item;
        // this one only shows it.
        const bool firstHolder =
            hasKey && std::find(claimed.begin(), claimed.end(), key) == claimed.end();
        if (hasKey)
            FMenuKeys.push_back(key);
        QAction* action = nullptr;
        if (def.Entry == eMenu) {
            // The menu's own shortcut: held, does nothing.
            action = new QAction(this);
            action->setObjectName(QString::fromUtf8(def.Name) + QStringLiteral("Key"));
            // The action is in no menu, so it has to be added to the window for its shortcut to be
            // active.
            addAction(action);
        } else {
            action = current->addAction(caption);
            action->setObjectName(QString::fromUtf8(def.Name));
            this->*def.Member = action;
            if (def.Entry == eCheck || def.Entry == eRadio)
                action->setCheckable(true);
            if (def.Entry == eRadio) {
                // No group yet means this is the first of its run: ID3v23 starts checked, and
                // ID3v24, which finds the group already made, starts unchecked.
                action->setChecked(radios == nullptr);
                if (!radios)
                    radios = new QActionGroup(current);
                radios->addAction(action);
            }
            if (def.Handler) {
                auto handler = def.Handler;
                // Qt switches a checkable item before it emits this signal, so a handler finds the
                // new state in its sender.
                connect(action, &QAction::triggered, this,
                        [this, handler, action] { Guarded([&] { (this->*handler)(action); }); });
            }
        }
        // Two active shortcuts with one key in the same window would be ambiguous to Qt, and
        // neither would be triggered normally. Ctrl+E shows the rule: Edit1 comes first and its
        // key action holds it, while Delete1 gets the key only as text after a tab in its caption.
        if (firstHolder) {
            action->setShortcut(QKeySequence(def.Shortcut));
            action->setShortcutContext(Qt::WindowShortcut);
            claimed.push_back(key);
        } else if (hasKey) {
            action->setText(caption + QLatin1Char('\t') + QKeySequence(def.Shortcut).toString(QKeySequence::NativeText));
        }
    }
    // These starting states come after the loop because the loop is what fills the members. They
    // override the defaults of the table, where items start enabled and check items unchecked.
    ExportList->setEnabled(false);
    Undo1->setEnabled(false);
    Redo1->setEnabled(false);
    KeepList1->setChecked(true);
}
