#include "app/Settings.h"

#include "platform/Dialogs.h"
#include "platform/Errors.h"
#include "platform/LineFile.h"
#include "platform/SaveWhole.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// A settings file larger than this is no settings file of ours.
constexpr std::int64_t kMaxSettingsSize = 1 << 20;

} // namespace

TSettingsFile::TSettingsFile(QString path) : FPath(std::move(path)) {}

std::unique_ptr<TSettingsFile> TSettingsFile::UserFile()
{
    // $XDG_CONFIG_HOME, else ~/.config.
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return std::make_unique<TSettingsFile>(folder + QStringLiteral("/Trackmill/Trackmill.conf"));
}

// QSettings parses and writes only files it opens itself, blocking on a FIFO
// and writing through any link: it is given a copy in a private folder, and
// the bytes go in and out through the platform's reading and crash-safe
// replace.
std::map<QString, QVariant> TSettingsFile::Read() const
{
    std::map<QString, QVariant> values;
    std::string bytes;
    try {
        bytes = platform::ReadSmallFile(FPath.toStdString(), kMaxSettingsSize);
    } catch (const platform::Exception&) {
        return values; // missing, not a regular file, unreadable: the defaults
    }
    QTemporaryDir scratch;
    const QString copy = scratch.filePath(QStringLiteral("settings.conf"));
    QFile out(copy);
    if (!scratch.isValid() || !out.open(QIODevice::WriteOnly)
        || out.write(bytes.data(), static_cast<qint64>(bytes.size())) != static_cast<qint64>(bytes.size()))
        return values;
    out.close();
    const QSettings file(copy, QSettings::IniFormat);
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
    QTemporaryDir scratch;
    const QString copy = scratch.filePath(QStringLiteral("settings.conf"));
    if (scratch.isValid()) {
        {
            QSettings file(copy, QSettings::IniFormat);
            for (const auto& [key, value] : values)
                file.setValue(key, value);
            file.sync();
            written = file.status() == QSettings::NoError;
        }
        QFile in(copy);
        const QByteArray bytes = written && in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
        const std::string path = FPath.toStdString();
        if (written) {
            QDir().mkpath(QFileInfo(FPath).absolutePath());
            try {
                platform::SaveWhole(path, [&](platform::File& f) { f.Write(bytes.constData(), static_cast<std::size_t>(bytes.size())); });
            } catch (const platform::Exception&) {
                written = false;
            }
        }
    }
    if (!written && !FReported) {
        FReported = true;
        platform::CurrentDialogs().MessageBox(
            "Warning", "The settings cannot be saved to " + FPath.toStdString() + ".",
            platform::TMsgDlgType::mtWarning, platform::mbOK);
    }
    return written;
}
