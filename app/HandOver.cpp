/*
 * Serves one D-Bus method on the session bus and calls the same method from a second process. The
 * constructor turns the executable's file name into FName, so both processes arrive at the same
 * bus name. One process publishes its object and that name in Register; the other polls for the
 * name in Send, then blocks until Open replies. Open keeps the absolute paths and queues OnOpen.
 * An empty FName disables both directions.
 */
#include "app/HandOver.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDeadlineTimer>
#include <QMetaObject>
#include <QStringList>
#include <QThread>

#include <cstdio>

namespace {

// D-Bus allows at most 255 bytes in a bus name.
constexpr std::size_t MaxBusName = 255;

QString BusText(const std::string& utf8)
{
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

bool IsUtf8(const std::string& text)
{
    // Bytes that are not UTF-8 decode to U+FFFD, which encodes back to different bytes, so the
    // round trip shows them. The array borrows the string's memory and must not outlive it.
    const QByteArray bytes = QByteArray::fromRawData(text.data(), static_cast<qsizetype>(text.size()));
    return QString::fromUtf8(bytes).toUtf8() == bytes;
}

} // namespace

THandOver::THandOver(std::string_view executableName, QObject* parent)
    : QObject(parent), FName(BusName(executableName))
{
}

THandOver::~THandOver()
{
    if (FRegistered) {
        QDBusConnection bus = QDBusConnection::sessionBus();
        bus.unregisterObject(QString::fromLatin1(HandOverPath));
        bus.unregisterService(BusText(FName));
    }
}

std::string THandOver::BusName(std::string_view executableName)
{
    static const char hex[] = "0123456789abcdef";
    std::string name = std::string(HandOverInterface) + ".";
    if (executableName.empty())
        return {};
    if (executableName.front() >= '0' && executableName.front() <= '9')
        name += '_';
    for (const char c : executableName) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9')) {
            name += c;
        } else {
            // An escaped byte takes three characters: "my-app" ends as "my_2dapp". An underscore
            // is escaped too, as "_5f", and "7up" becomes "_7up".
            name += '_';
            name += hex[byte >> 4];
            name += hex[byte & 15];
        }
    }
    return name.size() <= MaxBusName ? name : std::string();
}

bool THandOver::Register()
{
    if (FRegistered || FName.empty())
        return FRegistered;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    // The object goes up before the name: Send takes the name's appearance as the sign that Open
    // can be called.
    if (!bus.registerObject(QString::fromLatin1(HandOverPath), QString::fromLatin1(HandOverInterface), this,
                            QDBusConnection::ExportScriptableSlots))
        return false;
    if (!bus.registerService(BusText(FName))) {
        // Without the name nobody looks for the object, so the first step is undone and a later
        // call can start afresh.
        bus.unregisterObject(QString::fromLatin1(HandOverPath));
        return false;
    }
    FRegistered = true;
    return true;
}

void THandOver::Open(const QStringList& paths, const QString& startupId)
{
    std::vector<std::string> absolute;
    absolute.reserve(static_cast<std::size_t>(paths.size()));
    for (const QString& path : paths)
        if (path.startsWith(QLatin1Char('/')))
            absolute.push_back(path.toStdString());
    std::string id = startupId.toStdString();
    // The caller gets its reply first; the files may take a while.
    QMetaObject::invokeMethod(
        this,
        [this, absolute = std::move(absolute), id = std::move(id)] {
            if (OnOpen)
                OnOpen(this, absolute, id);
        },
        Qt::QueuedConnection);
}

bool THandOver::Send(const std::vector<std::string>& paths, const std::string& startupId, int waitMs) const
{
    if (FName.empty())
        return false;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    QStringList list;
    for (const std::string& path : paths) {
        if (IsUtf8(path))
            list << BusText(path);
        else
            std::fprintf(stderr, "trackmill: a file name that is not UTF-8 cannot be handed over: %s\n",
                         QString::fromUtf8(path.data(), static_cast<qsizetype>(path.size())).toLocal8Bit().constData());
    }
    const QString name = BusText(FName);
    const QDeadlineTimer deadline(waitMs);
    // The name is looked up before the deadline is tested, so even a wait of 0 makes one attempt.
    while (!bus.interface()->isServiceRegistered(name).value()) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(20);
    }
    QDBusMessage call = QDBusMessage::createMethodCall(name, QString::fromLatin1(HandOverPath),
                                                       QString::fromLatin1(HandOverInterface), QStringLiteral("Open"));
    call << list << BusText(startupId);
    // This timeout of two seconds comes on top of waitMs, so with the default wait the caller can
    // be held for about four seconds.
    const QDBusMessage reply = bus.call(call, QDBus::Block, 2000);
    return reply.type() == QDBusMessage::ReplyMessage;
}
