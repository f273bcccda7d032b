// A small MPRIS 2 player for tests: no sound, no window. It owns
// org.mpris.MediaPlayer2.<name> (argument 1, default "trackmilltest"), keeps
// a play position that runs while playing, and logs every call it gets on
// org.trackmill.TestPlayer.Calls so the test sees what reached it.
#include <QCoreApplication>
#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QElapsedTimer>
#include <QStringList>
#include <QTimer>

#include <cstdio>

class Player : public QObject {
    Q_OBJECT
public:
    QStringList Calls;
    QString Status = QStringLiteral("Stopped");
    qint64 BaseUs = 0;
    QElapsedTimer Running;

    qint64 PositionUs() const
    {
        return Status == QLatin1String("Playing") ? BaseUs + Running.nsecsElapsed() / 1000 : BaseUs;
    }
    void SetPositionUs(qint64 us)
    {
        BaseUs = us < 0 ? 0 : us;
        Running.restart();
    }
    void Log(const QString& call) { Calls << call; }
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
public:
    explicit PlayerAdaptor(Player* p) : QDBusAbstractAdaptor(p), P(p) {}
    QString PlaybackStatus() const { return P->Status; }
    qlonglong Position() const { return P->PositionUs(); }
public slots:
    void Play()
    {
        P->Log(QStringLiteral("Play"));
        P->SetPositionUs(P->PositionUs());
        P->Status = QStringLiteral("Playing");
    }
    void Pause()
    {
        P->Log(QStringLiteral("Pause"));
        P->SetPositionUs(P->PositionUs());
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
        P->Log(QStringLiteral("Seek %1").arg(offsetUs));
        P->SetPositionUs(P->PositionUs() + offsetUs); // before the start: the start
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

private:
    Player* P;
};

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString name = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("trackmilltest");
    Player player;
    new RootAdaptor(&player);
    new PlayerAdaptor(&player);
    new TestAdaptor(&player);
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.registerObject(QStringLiteral("/org/mpris/MediaPlayer2"), &player) ||
        !bus.registerService(QStringLiteral("org.mpris.MediaPlayer2.") + name)) {
        std::fprintf(stderr, "cannot register on the session bus\n");
        return 1;
    }
    return app.exec();
}

#include "FakeMprisPlayer.moc"
