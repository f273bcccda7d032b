// Small helpers over the session bus for the player link: method calls with
// a timeout (awaited with the event loop running, sent without waiting, or
// asynchronous), and the list of media players on the bus.
#pragma once

#include "remote/BusPlayer.h"

#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QString>
#include <QVariant>

#include <string>
#include <vector>

namespace playerbus {

inline const QString AudaciousService = QStringLiteral("org.atheme.audacious");
inline const QString AudaciousPath = QStringLiteral("/org/atheme/audacious");
inline const QString AudaciousInterface = QStringLiteral("org.atheme.audacious");
inline const QString MprisPrefix = QStringLiteral("org.mpris.MediaPlayer2.");
inline const QString MprisPath = QStringLiteral("/org/mpris/MediaPlayer2");
inline const QString MprisRoot = QStringLiteral("org.mpris.MediaPlayer2");
inline const QString MprisPlayer = QStringLiteral("org.mpris.MediaPlayer2.Player");

// Timeouts of calls: commands and questions, and the position query.
constexpr int CallTimeoutMs = 500;
constexpr int PositionTimeoutMs = 250;

// A method call to a player whose reply is awaited while the event loop
// runs (a slow or frozen player never holds the window): the reply, or an
// error message on failure or timeout. Without an application object it
// blocks instead.
QDBusMessage Call(const QString& service, const QString& path, const QString& interface, const QString& method,
                  const QVariantList& args = {}, int timeoutMs = CallTimeoutMs);
// A method call whose reply nobody waits for (a command).
void Send(const QString& service, const QString& path, const QString& interface, const QString& method,
          const QVariantList& args = {});
// An asynchronous method call; its reply comes through the event loop.
QDBusPendingCall AsyncCall(const QString& service, const QString& path, const QString& interface,
                           const QString& method, const QVariantList& args = {}, int timeoutMs = CallTimeoutMs);
// A blocking call to the bus daemon itself (it answers in microseconds).
QDBusMessage BusCall(const QString& method, const QVariantList& args = {});
// Lets the event loop run for `ms` milliseconds (sleeps without one).
void RunEventLoopFor(int ms);
// Whether an error reply says the player's name has no owner any more.
bool NameGone(const QDBusMessage& reply);
bool Ok(const QDBusMessage& reply);
// The first argument of a successful reply (a property's value unwrapped).
QVariant FirstArgument(const QDBusMessage& reply);

// org.freedesktop.Properties.Get on a player's MPRIS object.
QDBusMessage GetProperty(const QString& service, const QString& interface, const QString& name,
                         int timeoutMs = CallTimeoutMs);

// Whether the bus name has an owner.
bool NameHasOwner(const QString& name);

// The media players on the bus (owners of org.atheme.audacious or of an
// org.mpris.MediaPlayer2.* name), in the sorted order of their names.
// `ok` is false when the bus could not be asked.
std::vector<TBusPlayer> ListPlayers(bool* ok = nullptr);

// Whether the player answers a harmless question (its version, its
// identity): a player owns its name a moment before its objects are there.
bool Answers(const TBusPlayer& player, int timeoutMs = PositionTimeoutMs);

// The player to drive: the one whose program is the registered open command
// (`program`, may be empty), then Audacious, then the first in sorted order.
const TBusPlayer* ChoosePlayer(const std::vector<TBusPlayer>& players,
                                             const std::string& program);

// A local path as a file:// URI, every byte outside the unreserved set and
// '/' percent-encoded (so any byte sequence survives).
QString FileUri(const std::string& path);

} // namespace playerbus
