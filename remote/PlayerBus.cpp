/*
 * Wraps session bus calls in short timeouts and uses them to find, probe and choose a media
 * player. ListPlayers asks the bus daemon for names and folds those with the same owner into one
 * entry, ChoosePlayer picks from that list, and Answers probes an entry by its unique name. Calls
 * to players wait in a nested event loop, so other handlers can run before Call returns and may
 * change the caller's state; calls to the daemon block. Bus failures come back as error messages
 * or empty values.
 */
#include "remote/PlayerBus.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QEventLoop>
#include <QStringList>
#include <QTimer>

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <thread>

namespace playerbus {

namespace {

const QString BusService = QStringLiteral("org.freedesktop.DBus");
const QString BusPath = QStringLiteral("/org/freedesktop/DBus");
const QString BusInterface = QStringLiteral("org.freedesktop.DBus");

std::string Lower(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Resolves symbolic links so that the path can be compared with the exe link in /proc, which names
// the real file. A path that cannot be resolved comes back unchanged.
std::string RealPath(const std::string& path)
{
    char buffer[PATH_MAX];
    return realpath(path.c_str(), buffer) ? std::string(buffer) : path;
}

// Empty when the pid is unknown (0), the process has gone or its link may not be read; such a
// player then matches no program in ChoosePlayer.
std::string ExecutableOf(pid_t pid)
{
    if (pid <= 0)
        return {};
    char buffer[PATH_MAX];
    const std::string link = "/proc/" + std::to_string(pid) + "/exe";
    // readlink writes no closing zero, so the string is built from the returned length.
    const ssize_t n = readlink(link.c_str(), buffer, sizeof buffer - 1);
    return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string();
}

} // namespace

namespace {

QDBusMessage Message(const QString& service, const QString& path, const QString& interface, const QString& method,
                     const QVariantList& args)
{
    QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
    if (!args.isEmpty())
        message.setArguments(args);
    return message;
}

} // namespace

QDBusMessage Call(const QString& service, const QString& path, const QString& interface, const QString& method,
                  const QVariantList& args, int timeoutMs)
{
    const QDBusMessage message = Message(service, path, interface, method, args);
    if (!QCoreApplication::instance())
        return QDBusConnection::sessionBus().call(message, QDBus::Block, timeoutMs);
    QDBusPendingCall pending = QDBusConnection::sessionBus().asyncCall(message, timeoutMs);
    // A call that has already finished, such as one that failed at once, needs no loop.
    if (!pending.isFinished()) {
        QDBusPendingCallWatcher watcher(pending);
        QEventLoop loop;
        QObject::connect(&watcher, &QDBusPendingCallWatcher::finished, &loop, &QEventLoop::quit);
        // Qt D-Bus ends the call at its timeout; this only guards the loop.
        QTimer::singleShot(timeoutMs + 100, &loop, &QEventLoop::quit);
        loop.exec();
    }
    // If the guard timer ended the loop first, this blocks until the reply or the call's own
    // timeout, so the reply read next is final.
    pending.waitForFinished();
    return pending.reply();
}

void Send(const QString& service, const QString& path, const QString& interface, const QString& method,
          const QVariantList& args)
{
    // The reply, when it comes, is dropped by Qt D-Bus.
    QDBusConnection::sessionBus().asyncCall(Message(service, path, interface, method, args), CallTimeoutMs);
}

QDBusPendingCall AsyncCall(const QString& service, const QString& path, const QString& interface,
                           const QString& method, const QVariantList& args, int timeoutMs)
{
    return QDBusConnection::sessionBus().asyncCall(Message(service, path, interface, method, args), timeoutMs);
}

// Runs no events while it waits, so no other handler can step in between the successive calls of
// ListPlayers.
QDBusMessage BusCall(const QString& method, const QVariantList& args)
{
    return QDBusConnection::sessionBus().call(Message(BusService, BusPath, BusInterface, method, args), QDBus::Block,
                                              CallTimeoutMs);
}

void RunEventLoopFor(int ms)
{
    if (!QCoreApplication::instance()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        return;
    }
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Both errors mean that the name has no owner. A timeout or an error from a living player gives
// false, so a slow player is not taken for one that quit.
bool NameGone(const QDBusMessage& reply)
{
    return reply.type() == QDBusMessage::ErrorMessage &&
           (reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown") ||
            reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner"));
}

bool Ok(const QDBusMessage& reply)
{
    return reply.type() == QDBusMessage::ReplyMessage;
}

// A failed or empty reply gives an invalid QVariant, which converts to false, 0 or "", so callers
// can chain the conversion without a check of their own.
QVariant FirstArgument(const QDBusMessage& reply)
{
    if (!Ok(reply) || reply.arguments().isEmpty())
        return {};
    QVariant v = reply.arguments().constFirst();
    // Properties.Get returns its value inside a D-Bus variant; one layer is taken off here.
    if (v.canConvert<QDBusVariant>() && v.userType() == qMetaTypeId<QDBusVariant>())
        v = qvariant_cast<QDBusVariant>(v).variant();
    return v;
}

QDBusMessage GetProperty(const QString& service, const QString& interface, const QString& name, int timeoutMs)
{
    return Call(service, MprisPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
                {interface, name}, timeoutMs);
}

bool NameHasOwner(const QString& name)
{
    return FirstArgument(BusCall(QStringLiteral("NameHasOwner"), {name})).toBool();
}

std::vector<TBusPlayer> ListPlayers(bool* ok)
{
    std::vector<TBusPlayer> players;
    const QDBusMessage reply = BusCall(QStringLiteral("ListNames"));
    if (ok)
        *ok = Ok(reply);
    QStringList names = FirstArgument(reply).toStringList();
    // The order decides which name an entry keeps when one owner has several: BusName is the
    // first. "org.atheme.audacious" sorts before the "org.mpris" names, so it wins for a player
    // that owns both.
    names.sort();
    for (const QString& name : names) {
        const bool audacious = name == AudaciousService;
        if (!audacious && !name.startsWith(MprisPrefix))
            continue;
        const QDBusMessage owner = BusCall(QStringLiteral("GetNameOwner"), {name});
        if (!Ok(owner))
            continue; // gone meanwhile
        const std::string unique = FirstArgument(owner).toString().toStdString();
        // The unique name identifies the connection, so a player that owns two names is listed
        // once.
        auto it = std::find_if(players.begin(), players.end(), [&](const auto& p) { return p.Unique == unique; });
        if (it == players.end()) {
            TBusPlayer p;
            p.Unique = unique;
            p.BusName = name.toStdString();
            // Stays 0 when the daemon cannot tell the process, which ExecutableOf treats as
            // unknown.
            p.Pid = static_cast<pid_t>(
                FirstArgument(BusCall(QStringLiteral("GetConnectionUnixProcessID"), {QString::fromStdString(unique)}))
                    .toUInt());
            players.push_back(p);
            it = players.end() - 1;
        }
        if (audacious) {
            it->Audacious = true;
            it->WmClass = "audacious";
        } else if (it->WmClass.empty()) {
            // org.mpris.MediaPlayer2.vlc.instance123 -> vlc
            const QString rest = name.mid(MprisPrefix.size());
            it->WmClass = rest.section(QLatin1Char('.'), 0, 0).toStdString();
        }
    }
    return players;
}

bool Answers(const TBusPlayer& player, int timeoutMs)
{
    // The unique name is used because a restarted player could own the same well-known name, and
    // its answer would be mistaken for this one's.
    const QString service = QString::fromStdString(player.Unique);
    if (player.Audacious)
        return Ok(Call(service, AudaciousPath, AudaciousInterface, QStringLiteral("Version"), {}, timeoutMs));
    return Ok(GetProperty(service, MprisRoot, QStringLiteral("Identity"), timeoutMs));
}

// The result points into `players`, so it is valid only while that vector lives unchanged; an
// empty list gives null.
const TBusPlayer* ChoosePlayer(const std::vector<TBusPlayer>& players,
                                             const std::string& program)
{
    if (players.empty())
        return nullptr;
    // A lone player is taken whatever the registered program is; matching matters only between
    // several.
    if (players.size() > 1 && !program.empty()) {
        // All executables are compared before any class name, so an exact path later in the list
        // beats a mere name match earlier in it.
        const std::string wanted = RealPath(program);
        for (const auto& p : players)
            if (ExecutableOf(p.Pid) == wanted)
                return &p;
        // "/usr/bin/VLC" gives "vlc". Without a slash, rfind gives npos, and adding 1 wraps to 0,
        // so the whole string is used.
        const std::string base = Lower(program.substr(program.rfind('/') + 1));
        for (const auto& p : players)
            if (Lower(p.WmClass) == base)
                return &p;
    }
    for (const auto& p : players)
        if (p.Audacious)
            return &p;
    return &players.front();
}

QString FileUri(const std::string& path)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string uri = "file://";
    // Bytes must be unsigned for the table lookups: 0xE9 splits into 14 and 9 and becomes "%E9",
    // while a negative char would index outside the table.
    for (unsigned char c : path) {
        const bool alnum = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        if (alnum || c == '-' || c == '.' || c == '_' || c == '~' || c == '/') {
            uri.push_back(static_cast<char>(c));
        } else {
            uri.push_back('%');
            uri.push_back(hex[c >> 4]);
            uri.push_back(hex[c & 15]);
        }
    }
    return QString::fromLatin1(uri.data(), static_cast<qsizetype>(uri.size()));
}

} // namespace playerbus
