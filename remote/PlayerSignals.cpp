/*
 * Subscribes one receiver to a single player's bus signals and turns them into OnChange and
 * OnGone. Follow moves the signal connections and the unregistration watch together from the old
 * unique name to the new one, held in FUnique. OnChange carries no position, so its listener has
 * to take a fresh reading.
 */
#include "remote/PlayerSignals.h"

#include "remote/PlayerBus.h"

#include <QDBusConnection>

using namespace playerbus;

namespace {
const QString PropertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
}

TPlayerSignals::TPlayerSignals()
{
    FWatcher.setConnection(QDBusConnection::sessionBus());
    FWatcher.setWatchMode(QDBusServiceWatcher::WatchForUnregistration);
    connect(&FWatcher, &QDBusServiceWatcher::serviceUnregistered, this, [this](const QString& name) {
        if (OnGone)
            OnGone(name.toStdString());
    });
}

void TPlayerSignals::Follow(const std::string& unique)
{
    // Following the same player again must not connect the slots a second time.
    if (unique == FUnique)
        return;
    // Disconnecting reads FUnique, so it must come before the new name is stored, or the old
    // player's signals would keep arriving.
    Connect(false);
    FUnique = unique;
    Connect(true);
    FWatcher.setWatchedServices(unique.empty() ? QStringList() : QStringList{QString::fromStdString(unique)});
}

void TPlayerSignals::Connect(bool on)
{
    if (FUnique.empty())
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    const QString service = QString::fromStdString(FUnique);
    if (on) {
        bus.connect(service, MprisPath, MprisPlayer, QStringLiteral("Seeked"), this, SLOT(Seeked(qlonglong)));
        bus.connect(service, MprisPath, PropertiesInterface, QStringLiteral("PropertiesChanged"), this,
                    SLOT(PropertiesChanged(QString, QVariantMap, QStringList)));
    } else {
        // The arguments must match those of the connect calls exactly, or the old connection
        // stays.
        bus.disconnect(service, MprisPath, MprisPlayer, QStringLiteral("Seeked"), this, SLOT(Seeked(qlonglong)));
        bus.disconnect(service, MprisPath, PropertiesInterface, QStringLiteral("PropertiesChanged"), this,
                       SLOT(PropertiesChanged(QString, QVariantMap, QStringList)));
    }
}

void TPlayerSignals::Seeked(qlonglong)
{
    if (OnChange)
        OnChange();
}

void TPlayerSignals::PropertiesChanged(const QString& interface, const QVariantMap& changed, const QStringList& invalidated)
{
    // The signal reports on whichever interface of the object changed, so others are filtered out.
    if (interface != MprisPlayer)
        return;
    // A new track (Metadata) asks for a fresh reading as a change of state does.
    for (const QString& name : {QStringLiteral("PlaybackStatus"), QStringLiteral("Metadata")})
        if ((changed.contains(name) || invalidated.contains(name)) && OnChange) {
            // Returning here gives one call even when both properties changed in the same signal.
            OnChange();
            return;
        }
}
