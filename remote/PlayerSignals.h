// The signals of the player the link tracks, as plain callbacks: MPRIS's
// Seeked and PropertiesChanged of its player object, and the player leaving
// the bus. Qt D-Bus delivers signals only to slots of a QObject, hence this
// small receiver.
#pragma once

#include <QDBusServiceWatcher>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <string>

class TPlayerSignals : public QObject {
    Q_OBJECT
public:
    // The position jumped, or the play state changed.
    std::function<void()> OnChange;
    // The player with this unique name left the bus.
    std::function<void(const std::string& unique)> OnGone;

    TPlayerSignals();
    // Listens to this player (its unique name) only; "" listens to none.
    void Follow(const std::string& unique);

public slots:
    void Seeked(qlonglong positionUs);
    void PropertiesChanged(const QString& interface, const QVariantMap& changed, const QStringList& invalidated);

private:
    void Connect(bool on);

    std::string FUnique;
    QDBusServiceWatcher FWatcher;
};
