// Direct questions to players on the session bus, for checking what the
// remote did (independent of the player link's code).
#pragma once

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QStringList>

#include <string>

namespace playertest {

// Sends one blocking call, waits up to 3 s and returns the first value of the reply; AskBus
// directs it at the bus daemon, and the small helpers convert that answer. An error, a timeout or
// an empty reply gives an invalid QVariant, so they return an empty string, pid 0 or false.
inline QVariant Ask(const QString& service, const QString& path, const QString& interface, const QString& method,
                    const QVariantList& args = {})
{
    QDBusMessage m = QDBusMessage::createMethodCall(service, path, interface, method);
    m.setArguments(args);
    const QDBusMessage r = QDBusConnection::sessionBus().call(m, QDBus::Block, 3000);
    if (r.type() != QDBusMessage::ReplyMessage || r.arguments().isEmpty())
        return {};
    QVariant v = r.arguments().constFirst();
    // Properties.Get wraps its value in a D-Bus variant; unwrapping it here lets callers use
    // toString and the like directly.
    if (v.userType() == qMetaTypeId<QDBusVariant>())
        v = qvariant_cast<QDBusVariant>(v).variant();
    return v;
}

inline QVariant AskBus(const char* method, const QVariantList& args = {})
{
    return Ask(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
               QStringLiteral("org.freedesktop.DBus"), QString::fromLatin1(method), args);
}

inline std::string OwnerOf(const QString& name) { return AskBus("GetNameOwner", {name}).toString().toStdString(); }

inline pid_t PidOf(const QString& name)
{
    return static_cast<pid_t>(AskBus("GetConnectionUnixProcessID", {name}).toUInt());
}

inline bool HasOwner(const QString& name) { return AskBus("NameHasOwner", {name}).toBool(); }

inline void Pump() { QCoreApplication::processEvents(); }

} // namespace playertest
