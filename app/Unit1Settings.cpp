// The settings the window keeps between runs, one row each: the key in the
// settings file, the default, how the value is read from the window and put
// into effect, and the change that writes it at once. A value that is not
// one of the setting's (a word it does not know, a text where a number
// belongs) counts as missing: the setting keeps its default.
//
// A new setting is one row here: its key ("Group/Name"), its default, Get
// (the value now, as written to the file), Set (false for a value that is
// not one of the setting's) and Watch (the control's signal of a change by
// the user; nullptr when the setting is written with the others and when the
// window closes).
#include "app/Placement.h"
#include "app/Unit1.h"
#include "platform/Charset.h"

#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QScreen>
#include <QTabWidget>

#include <functional>

namespace {

struct TSettingDef {
    const char* Key;
    QVariant Default;
    QVariant (*Get)(const TForm1& form);
    bool (*Set)(TForm1& form, const QVariant& value);
    void (*Watch)(TForm1& form, const std::function<void()>& changed);
};

// A text value: a string, not the list INI makes of an unquoted "a, b".
bool AsText(const QVariant& value, QString& text)
{
    if (value.typeId() != QMetaType::QString)
        return false;
    text = value.toString();
    return true;
}

// "true" or "false" as the file holds them, or a Boolean.
bool AsBool(const QVariant& value, bool& flag)
{
    if (value.typeId() == QMetaType::Bool) {
        flag = value.toBool();
        return true;
    }
    QString text;
    if (!AsText(value, text) || (text != QLatin1String("true") && text != QLatin1String("false")))
        return false;
    flag = text == QLatin1String("true");
    return true;
}

// An absolute folder path (it need not exist any more: the dialog then
// starts where it would without one).
bool AsFolder(const QVariant& value, std::string& folder)
{
    QString text;
    if (!AsText(value, text) || !(text.isEmpty() || QFileInfo(text).isAbsolute()))
        return false;
    folder = text.toStdString();
    return true;
}

// The folder a file dialog shows next: that of the file last chosen in it,
// else the folder it was given to start in.
QVariant DialogFolder(const platform::FileDialogRequest& dialog)
{
    if (!dialog.FileName.empty())
        return QFileInfo(QString::fromStdString(dialog.FileName)).absolutePath();
    return QString::fromStdString(dialog.InitialDir);
}

} // namespace

// The table names the window's members, so it is the window's own.
struct TForm1::TSettingsTable {
    static QRect WindowGeometry(const TForm1& form)
    {
        // Not shown yet: the geometry read at start stays.
        if (!form.isVisible())
            return form.KeptPlacement.Geometry;
        QRect geometry = form.isMaximized() || form.isFullScreen() ? form.normalGeometry() : form.geometry();
        // Without the "More Tags" panel beside it: the next start grows it again.
        geometry.setWidth(geometry.width() - form.MoreTagsDockedWidth());
        return geometry;
    }
    static const TSettingDef Rows[];
};

const TSettingDef TForm1::TSettingsTable::Rows[] = {
    {"Rename/Mode", QStringLiteral("ArtistTitle"),
     [](const TForm1& f) -> QVariant {
         return f.TitleRb->isChecked() ? "Title" : f.TitArtRb->isChecked() ? "ArtistTitle" : "Pattern";
     },
     [](TForm1& f, const QVariant& v) {
         QString mode;
         if (!AsText(v, mode) || (mode != QLatin1String("Title") && mode != QLatin1String("ArtistTitle") &&
                                  mode != QLatin1String("Pattern")))
             return false;
         // "Pattern": the pattern of its own (Rename/Pattern) unchecks both.
         if (mode != QLatin1String("Pattern"))
             (mode == QLatin1String("Title") ? f.TitleRb : f.TitArtRb)->setChecked(true);
         return true;
     },
     [](TForm1& f, const std::function<void()>& changed) {
         QObject::connect(f.TitleRb, &QRadioButton::toggled, &f, changed);
         QObject::connect(f.TitArtRb, &QRadioButton::toggled, &f, changed);
     }},
    {"Rename/Separator", QStringLiteral(" - "),
     [](const TForm1& f) -> QVariant { return f.Separator->text(); },
     [](TForm1& f, const QVariant& v) {
         QString text;
         if (!AsText(v, text))
             return false;
         f.Separator->setText(text);
         f.Separator->setCursorPosition(0);
         return true;
     },
     [](TForm1& f, const std::function<void()>& changed) {
         QObject::connect(f.Separator, &QLineEdit::textEdited, &f, changed);
     }},
    // After the mode and the separator: a pattern that is a mode's checks it.
    {"Rename/Pattern", QString(),
     [](const TForm1& f) -> QVariant { return f.PatternInEffect(); },
     [](TForm1& f, const QVariant& v) {
         QString text;
         if (!AsText(v, text))
             return false;
         if (!text.isEmpty())
             f.PatternBox->setEditText(text);
         return true;
     },
     [](TForm1& f, const std::function<void()>& changed) {
         QObject::connect(f.PatternBox, &QComboBox::editTextChanged, &f, changed);
     }},
    // The last patterns used, newest first, one a line (a pattern holds no
    // line break).
    {"Rename/Patterns", QString(),
     [](const TForm1& f) -> QVariant { return f.RecentPatterns().join(QLatin1Char('\n')); },
     [](TForm1& f, const QVariant& v) {
         QString text;
         if (!AsText(v, text))
             return false;
         f.setRecentPatterns(text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n')));
         return true;
     },
     [](TForm1& f, const std::function<void()>& changed) {
         QObject::connect(f.PatternBox->model(), &QAbstractItemModel::rowsInserted, &f, changed);
         QObject::connect(f.PatternBox->model(), &QAbstractItemModel::rowsRemoved, &f, changed);
     }},
    {"Rename/FatSafe", false,
     [](const TForm1& f) -> QVariant { return f.FatSafeNames->isChecked(); },
     [](TForm1& f, const QVariant& v) {
         bool checked = false;
         if (!AsBool(v, checked))
             return false;
         f.FatSafeNames->setChecked(checked);
         return true;
     },
     [](TForm1& f, const std::function<void()>& changed) {
         QObject::connect(f.FatSafeNames, &QAction::toggled, &f, changed);
     }},
    {"Rename/ReplaceWith", QStringLiteral("-"),
     [](const TForm1& f) -> QVariant { return QString::fromStdString(f.NameOptions().ReplaceWith); },
     [](TForm1& f, const QVariant& v) {
         QString text;
         if (!AsText(v, text) || !TForm1::ReplacementTexts().contains(text))
             return false;
         f.setReplaceWith(text);
         return true;
     },
     [](TForm1& f, const std::function<void()>& changed) {
         QObject::connect(f.ReplaceWithGroup, &QActionGroup::triggered, &f, changed);
     }},
    {"Build/IncludeDriveLetter", true,
     [](const TForm1& f) -> QVariant { return f.ckDrive->isChecked(); },
     [](TForm1& f, const QVariant& v) {
         bool checked = false;
         if (!AsBool(v, checked))
             return false;
         f.ckDrive->setChecked(checked);
         return true;
     },
     [](TForm1& f, const std::function<void()>& changed) {
         QObject::connect(f.ckDrive, &QCheckBox::toggled, &f, changed);
     }},
    {"Folders/Open", QString(),
     [](const TForm1& f) { return DialogFolder(f.OpenDialog1); },
     [](TForm1& f, const QVariant& v) { return AsFolder(v, f.OpenDialog1.InitialDir); }, nullptr},
    {"Folders/Save", QString(),
     [](const TForm1& f) { return DialogFolder(f.SaveDialog1); },
     [](TForm1& f, const QVariant& v) { return AsFolder(v, f.SaveDialog1.InitialDir); }, nullptr},
    {"Folders/Scan", QString(),
     [](const TForm1& f) -> QVariant { return QString::fromStdString(f.FolderDialog.Text()); },
     [](TForm1& f, const QVariant& v) {
         std::string folder;
         if (!AsFolder(v, folder))
             return false;
         f.FolderDialog.setText(folder);
         return true;
     },
     nullptr},
    {"Tags/ID3v1Charset", QStringLiteral("Windows-1252"),
     [](const TForm1&) -> QVariant {
         const std::string_view name = platform::TagCharsets[static_cast<std::size_t>(platform::TagCharset())].Name;
         return QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
     },
     [](TForm1& f, const QVariant& v) {
         QString name;
         const int set = AsText(v, name) ? platform::FindTagCharset(name.toStdString()) : -1;
         if (set < 0)
             return false;
         platform::SetTagCharset(set);
         f.ID3v1Charset->menu()->actions().at(set)->setChecked(true);
         return true;
     },
     [](TForm1& f, const std::function<void()>& changed) {
         for (QAction* item : f.ID3v1Charset->menu()->actions())
             QObject::connect(item, &QAction::triggered, &f, changed);
     }},
    {"Tags/AlsoWriteID3v2", false,
     [](const TForm1& f) -> QVariant { return f.AlsoWriteID3v2->isChecked(); },
     [](TForm1& f, const QVariant& v) {
         bool checked = false;
         if (!AsBool(v, checked))
             return false;
         f.AlsoWriteID3v2->setChecked(checked);
         return true;
     },
     [](TForm1& f, const std::function<void()>& changed) {
         QObject::connect(f.AlsoWriteID3v2, &QAction::triggered, &f, changed);
     }},
    {"Tags/AlsoWriteID3v1", false,
     [](const TForm1& f) -> QVariant { return f.AlsoWriteID3v1; },
     [](TForm1& f, const QVariant& v) {
         if (!AsBool(v, f.AlsoWriteID3v1))
             return false;
         f.AlsoWriteID3v1Item->setChecked(f.AlsoWriteID3v1);
         return true;
     },
     [](TForm1& f, const std::function<void()>& changed) {
         QObject::connect(f.AlsoWriteID3v1Item, &QAction::triggered, &f, changed);
     }},
    {"Tags/KeepModificationTimes", false,
     [](const TForm1& f) -> QVariant { return f.KeepMTimes->isChecked(); },
     [](TForm1& f, const QVariant& v) {
         bool checked = false;
         if (!AsBool(v, checked))
             return false;
         f.KeepMTimes->setChecked(checked);
         return true;
     },
     [](TForm1& f, const std::function<void()>& changed) {
         QObject::connect(f.KeepMTimes, &QAction::triggered, &f, changed);
     }},
    {"Window/MoreTags", false,
     [](const TForm1& f) -> QVariant { return f.MoreTagsShown(); },
     [](TForm1& f, const QVariant& v) {
         bool shown = false;
         if (!AsBool(v, shown))
             return false;
         // Shown once the window is (its first showing places it).
         f.MoreTags1->setChecked(shown);
         return true;
     },
     [](TForm1& f, const std::function<void()>& changed) {
         QObject::connect(f.MoreTags1, &QAction::triggered, &f, changed);
     }},
    {"Playlist/KeepList", true,
     [](const TForm1& f) -> QVariant { return f.KeepList1->isChecked(); },
     [](TForm1& f, const QVariant& v) {
         bool checked = true;
         if (!AsBool(v, checked))
             return false;
         f.KeepList1->setChecked(checked);
         return true;
     },
     [](TForm1& f, const std::function<void()>& changed) {
         QObject::connect(f.KeepList1, &QAction::triggered, &f, changed);
     }},
    {"Tags/NewID3v2Version", QStringLiteral("2.3"),
     [](const TForm1& f) -> QVariant { return f.ID3v24->isChecked() ? "2.4" : "2.3"; },
     [](TForm1& f, const QVariant& v) {
         QString version;
         if (!AsText(v, version) || (version != QLatin1String("2.3") && version != QLatin1String("2.4")))
             return false;
         (version == QLatin1String("2.4") ? f.ID3v24 : f.ID3v23)->setChecked(true);
         return true;
     },
     [](TForm1& f, const std::function<void()>& changed) {
         QObject::connect(f.ID3v23, &QAction::triggered, &f, changed);
         QObject::connect(f.ID3v24, &QAction::triggered, &f, changed);
     }},
    {"Window/Geometry", QRect(),
     [](const TForm1& f) -> QVariant { return WindowGeometry(f); },
     [](TForm1& f, const QVariant& v) {
         // A null rectangle: none kept.
         const QRect geometry = v.toRect();
         if (v.typeId() != QMetaType::QRect || (!geometry.isNull() && !geometry.isValid()))
             return false;
         f.KeptPlacement.Geometry = geometry;
         return true;
     },
     nullptr},
    {"Window/Maximized", false,
     [](const TForm1& f) -> QVariant {
         return f.isVisible() ? f.isMaximized() : f.KeptPlacement.Maximized;
     },
     [](TForm1& f, const QVariant& v) { return AsBool(v, f.KeptPlacement.Maximized); }, nullptr},
    {"Window/Page", QStringLiteral("Main"),
     [](const TForm1& f) -> QVariant {
         return f.PageControl1->currentWidget() == f.TabSheet2 ? "About" : "Main";
     },
     [](TForm1& f, const QVariant& v) {
         QString page;
         if (!AsText(v, page) || (page != QLatin1String("Main") && page != QLatin1String("About")))
             return false;
         f.PageControl1->setCurrentWidget(page == QLatin1String("About") ? f.TabSheet2 : f.TabSheet1);
         return true;
     },
     [](TForm1& f, const std::function<void()>& changed) {
         QObject::connect(f.PageControl1, &QTabWidget::currentChanged, &f, changed);
     }},
};


void TForm1::ReadSettings()
{
    if (!FSettings)
        return;
    const std::map<QString, QVariant> stored = FSettings->Read();
    for (const TSettingDef& def : TSettingsTable::Rows) {
        const auto found = stored.find(QString::fromLatin1(def.Key));
        if (found == stored.end() || !def.Set(*this, found->second))
            def.Set(*this, def.Default);
    }
}

void TForm1::WatchSettings()
{
    if (!FSettings)
        return;
    for (const TSettingDef& def : TSettingsTable::Rows)
        if (def.Watch)
            def.Watch(*this, [this] { Guarded([this] { WriteSettings(); }); });
}

void TForm1::WriteSettings()
{
    if (!FSettings)
        return;
    std::vector<std::pair<QString, QVariant>> values;
    for (const TSettingDef& def : TSettingsTable::Rows)
        values.emplace_back(QString::fromLatin1(def.Key), def.Get(*this));
    FSettings->Write(values);
}

void TForm1::PlaceKeptGeometry()
{
    QList<QRect> screens;
    if (QScreen* primary = QGuiApplication::primaryScreen())
        screens << primary->availableGeometry();
    for (QScreen* screen : QGuiApplication::screens())
        if (screen != QGuiApplication::primaryScreen())
            screens << screen->availableGeometry();
    const QRect frame = frameGeometry();
    const QRect inner = geometry();
    const QMargins margins(inner.left() - frame.left(), inner.top() - frame.top(), frame.right() - inner.right(),
                           frame.bottom() - inner.bottom());
    setGeometry(FitToScreens(KeptPlacement.Geometry, minimumSize(), screens, margins));
    if (KeptPlacement.Maximized)
        setWindowState(windowState() | Qt::WindowMaximized);
}
