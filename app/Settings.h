// TSettingsFile: the file the window keeps its settings in, an INI file read
// and written through QSettings. The program's file is
// ~/.config/Trackmill/Trackmill.conf ($XDG_CONFIG_HOME honoured); tests
// give a file of their own.
//
// A missing, unreadable or malformed file, or anything but a regular file,
// reads as empty, so every setting keeps its default; the file is opened
// without blocking. A malformed one is moved to the same name with ".bad"
// added (replacing an older one), and the next write makes a new file. A
// write replaces the whole file with the values given through the crash-safe
// replace (a link to anything but the user's regular file is refused);
// the first write that fails is reported in one warning box, later failures
// are silent, and the program runs on with the values it has.
#pragma once

#include <QString>
#include <QVariant>

#include <map>
#include <memory>
#include <utility>
#include <vector>

class TSettingsFile {
public:
    explicit TSettingsFile(QString path);

    // The user's file: Trackmill/Trackmill.conf in the configuration folder.
    static std::unique_ptr<TSettingsFile> UserFile();

    const QString& Path() const { return FPath; }

    // The values the file holds, by key ("Group/Name"); empty when the file
    // is missing, cannot be read or is not a well-formed settings file.
    std::map<QString, QVariant> Read() const;

    // Replaces the file's contents with `values`. False when the file cannot
    // be written; the first such failure shows a warning box.
    bool Write(const std::vector<std::pair<QString, QVariant>>& values);

    // A failure to write has been reported.
    bool FailureReported() const { return FReported; }

private:
    QString FPath;
    bool FReported = false;
};
