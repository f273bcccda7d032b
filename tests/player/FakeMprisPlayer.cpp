// A small MPRIS 2 player for tests: no sound. It owns
// org.mpris.MediaPlayer2.<name> (argument 1, default "trackmilltest"), keeps
// a play position that runs while playing, and logs every call it gets on
// org.trackmill.TestPlayer.Calls so the test sees what reached it. With an
// X server (DISPLAY) it shows one plain main window of WM_CLASS
// "<name>", "TrackmillTestPlayer" with its _NET_WM_PID.
#include <QCoreApplication>
#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QElapsedTimer>
#include <QStringList>
#include <QTimer>

#include <xcb/xcb.h>

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

// Keeps the player's state in one Player object, which three adaptors expose on the bus. A call
// arrives at an adaptor's slot; the root and player slots log it first and then act, while the
// test adaptor hands out the log without adding to it. Metadata changes are announced by a signal,
// changes of the playback status are not. The object is registered before the bus name, so whoever
// sees the name can already call it.
class Player : public QObject {
    Q_OBJECT
public:
    QStringList Calls;
    QString Status = QStringLiteral("Stopped");
    // The position in microseconds when it was last set; while playing, the time on Running is
    // added to it.
    qint64 BaseUs = 0;
    QElapsedTimer Running;

    qint64 PositionUs() const
    {
        // With a base of 2,000,000 and 1.5 s on the timer this gives 3,500,000. In other states
        // the timer is ignored, so the position stands still.
        return Status == QLatin1String("Playing") ? BaseUs + Running.nsecsElapsed() / 1000 : BaseUs;
    }
    void SetPositionUs(qint64 us)
    {
        BaseUs = us < 0 ? 0 : us;
        Running.restart();
    }
    void Log(const QString& call) { Calls << call; }

    // The current track: the address OpenUri was given ("" = none), and
    // whether Metadata names it in "xesam:url" (many players do not).
    QString Url;
    // Raised by each OpenUri, so that opening the same address twice still gives two different
    // track ids.
    int Track = 0;
    bool NamesFiles = true;
    QVariantMap Metadata() const
    {
        QVariantMap m;
        if (Url.isEmpty())
            return m;
        m.insert(QStringLiteral("mpris:trackid"), QVariant::fromValue(QDBusObjectPath(QStringLiteral("/org/trackmill/track/%1").arg(Track))));
        m.insert(QStringLiteral("xesam:title"), Url.section(QLatin1Char('/'), -1));
        if (NamesFiles)
            m.insert(QStringLiteral("xesam:url"), Url);
        return m;
    }
    // MPRIS's PropertiesChanged for the player's Metadata.
    void MetadataChanged() const
    {
        // Built by hand, because QtDBus does not announce changes of an adaptor's properties
        // itself.
        QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/mpris/MediaPlayer2"),
                                                         QStringLiteral("org.freedesktop.DBus.Properties"),
                                                         QStringLiteral("PropertiesChanged"));
        // The signal's three arguments: the interface, the changed values, and the names of
        // invalidated properties, here none.
        signal << QStringLiteral("org.mpris.MediaPlayer2.Player") << QVariantMap{{QStringLiteral("Metadata"), Metadata()}}
               << QStringList();
        QDBusConnection::sessionBus().send(signal);
    }
};

class RootAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2")
    Q_PROPERTY(QString Identity READ Identity)
    Q_PROPERTY(bool CanQuit READ CanQuit)
    Q_PROPERTY(bool CanRaise READ CanRaise)
public:
    explicit RootAdaptor(Player* p) : QDBusAbstractAdaptor(p), P(p) {}
    QString Identity() const { return QStringLiteral("Trackmill test player"); }
    bool CanQuit() const { return true; }
    bool CanRaise() const { return true; }
public slots:
    void Quit()
    {
        P->Log(QStringLiteral("Quit"));
        // Leaves quitting to the event loop, so the slot returns and its reply can go out first.
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    }
    void Raise() { P->Log(QStringLiteral("Raise")); }

private:
    Player* P;
};

class PlayerAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2.Player")
    Q_PROPERTY(QString PlaybackStatus READ PlaybackStatus)
    Q_PROPERTY(qlonglong Position READ Position)
    Q_PROPERTY(QVariantMap Metadata READ Metadata)
public:
    explicit PlayerAdaptor(Player* p) : QDBusAbstractAdaptor(p), P(p) {}
    QString PlaybackStatus() const { return P->Status; }
    qlonglong Position() const { return P->PositionUs(); }
    QVariantMap Metadata() const { return P->Metadata(); }
public slots:
    void Play()
    {
        P->Log(QStringLiteral("Play"));
        // Must come before the status changes. Paused at 2 s for a minute, the base stays 2 s and
        // the timer restarts; the other way round, the minute would count as played.
        P->SetPositionUs(P->PositionUs());
        P->Status = QStringLiteral("Playing");
    }
    void Pause()
    {
        P->Log(QStringLiteral("Pause"));
        // Also before the status changes: it moves the time played so far into the base, which
        // would otherwise be lost.
        P->SetPositionUs(P->PositionUs());
        // Pausing a stopped player leaves it stopped, and a second Pause does not resume.
        if (P->Status == QLatin1String("Playing"))
            P->Status = QStringLiteral("Paused");
    }
    void Stop()
    {
        P->Log(QStringLiteral("Stop"));
        P->Status = QStringLiteral("Stopped");
        P->SetPositionUs(0);
    }
    void Seek(qlonglong offsetUs)
    {
        // Logs the offset as it was asked for, before any clamping, so a test sees exactly what
        // was sent.
        P->Log(QStringLiteral("Seek %1").arg(offsetUs));
        P->SetPositionUs(P->PositionUs() + offsetUs); // before the start: the start
        // Carries the position reached and not the offset: from 1,200,000 a step of -5,000,000
        // reports 0.
        emit Seeked(P->PositionUs());
    }
signals:
    void Seeked(qlonglong Position);

public slots:
    void OpenUri(const QString& uri)
    {
        P->Log(QStringLiteral("OpenUri ") + uri);
        P->SetPositionUs(0);
        P->Status = QStringLiteral("Playing");
        P->Url = uri; // played at once: the current track
        ++P->Track;
        P->MetadataChanged();
    }

private:
    Player* P;
};

class TestAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.trackmill.TestPlayer")
public:
    explicit TestAdaptor(Player* p) : QDBusAbstractAdaptor(p), P(p) {}
public slots:
    QStringList Calls() const { return P->Calls; }
    // Whether Metadata names the track's file ("xesam:url").
    void SetNamesFiles(bool on)
    {
        P->NamesFiles = on;
        // Sent even when the value is the same as before, so a listener gets the metadata afresh.
        P->MetadataChanged();
    }

private:
    Player* P;
};

// The player's main window, for as long as the process runs; nothing
// without an X server.
void ShowMainWindow(const std::string& name)
{
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    // xcb_connect never returns null; a failure shows only here, and the player then runs on
    // without a window.
    if (xcb_connection_has_error(c))
        return;
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_window_t w = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, w, screen->root, 0, 0, 200, 100, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      screen->root_visual, 0, nullptr);
    // WM_CLASS is two strings, each ended by a NUL. The NULs are added as std::string because one
    // inside a literal would end it early; the default name gives 13 + 1 + 19 + 1 = 34 bytes.
    const std::string wmClass = name + std::string(1, '\0') + "TrackmillTestPlayer" + std::string(1, '\0');
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                        static_cast<std::uint32_t>(wmClass.size()), wmClass.data());
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                        static_cast<std::uint32_t>(name.size()), name.data());
    // 11 is the length of the name, and 0 has the server create the atom if it does not exist. The
    // reply belongs to the caller, hence the free below.
    xcb_intern_atom_reply_t* pidAtom = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, 11, "_NET_WM_PID"), nullptr);
    if (pidAtom) {
        const std::uint32_t pid = static_cast<std::uint32_t>(getpid());
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, pidAtom->atom, XCB_ATOM_CARDINAL, 32, 1, &pid);
        std::free(pidAtom);
    }
    xcb_map_window(c, w);
    // xcb buffers its requests, and nothing later uses this connection, so without the flush the
    // window might never appear.
    xcb_flush(c);
    // The connection stays open: the window lives as long as the player.
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString name = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("trackmilltest");
    Player player;
    // The adaptors are children of player: registerObject exports them by default, and they are
    // deleted with it.
    new RootAdaptor(&player);
    new PlayerAdaptor(&player);
    new TestAdaptor(&player);
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.registerObject(QStringLiteral("/org/mpris/MediaPlayer2"), &player) ||
        !bus.registerService(QStringLiteral("org.mpris.MediaPlayer2.") + name)) {
        std::fprintf(stderr, "cannot register on the session bus\n");
        return 1;
    }
    if (std::getenv("DISPLAY"))
        ShowMainWindow(name.toStdString());
    return app.exec();
}

#include "FakeMprisPlayer.moc"
