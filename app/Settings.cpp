#include "app/Settings.h"

#include "platform/Dialogs.h"

#include <QSettings>
#include <QStandardPaths>

#include <cstdio>

TSettingsFile::TSettingsFile(QString path) : FPath(std::move(path)) {}

std::unique_ptr<TSettingsFile> TSettingsFile::UserFile()
{
    // $XDG_CONFIG_HOME, else ~/.config.
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return std::make_unique<TSettingsFile>(folder + QStringLiteral("/Trackmill/Trackmill.conf"));
}

std::map<QString, QVariant> TSettingsFile::Read() const
{
    std::map<QString, QVariant> values;
    const QSettings file(FPath, QSettings::IniFormat);
    // The file is parsed at the first look at its keys; only then does the
    // status tell a malformed one.
    const QStringList keys = file.allKeys();
    // QSettings keeps what it could parse of a malformed file: none of it is
    // trusted. The file is kept beside as Trackmill.conf.bad (one copy, the
    // last one found), so the next write makes a new file without a word.
    if (file.status() == QSettings::FormatError) {
        const std::string path = FPath.toStdString();
        std::rename(path.c_str(), (path + ".bad").c_str());
        return values;
    }
    if (file.status() != QSettings::NoError)
        return values;
    for (const QString& key : keys)
        values.emplace(key, file.value(key));
    return values;
}

bool TSettingsFile::Write(const std::vector<std::pair<QString, QVariant>>& values)
{
    bool written = false;
    {
        // A new object for each write: QSettings keeps the first error it
        // met for its whole life, a read error included.
        QSettings file(FPath, QSettings::IniFormat);
        file.clear();
        for (const auto& [key, value] : values)
            file.setValue(key, value);
        file.sync();
        written = file.status() == QSettings::NoError;
    }
    if (!written && !FReported) {
        FReported = true;
        platform::CurrentDialogs().MessageBox(
            "Warning", "The settings cannot be saved to " + FPath.toStdString() + ".",
            platform::TMsgDlgType::mtWarning, platform::mbOK);
    }
    return written;
}
