#include "remote/DBusPlayerLink.h"

#include "platform/DesktopExec.h"
#include "platform/MimeApps.h"
#include "platform/Path.h"
#include "platform/Process.h"
#include "platform/Pump.h"
#include "remote/PlayerBus.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusPendingCallWatcher>
#include <QGuiApplication>
#include <QTimer>
#include <QRegularExpression>
#include <QWindow>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

using namespace playerbus;

namespace {

// Audacious's own keys for its window toggles, in its classic interface.
struct Accelerator {
    TWParam Command;
    std::uint32_t Keysym;
    std::uint16_t Modifiers;
};
static const Accelerator AudaciousAccelerators[] = {
    {cmTogglePlaylistEditor, 'e', TX11Windows::Mod1Mask}, // Alt+E
    {cmToggleEqualizer, 'g', TX11Windows::Mod1Mask},      // Alt+G
};

constexpr int SeekStepMs = 5000;
constexpr auto StartBound = std::chrono::seconds(10);
constexpr std::size_t MaxHandOver = 64 * 1024; // longer than any path
// Every this many readings of Audacious also ask which interface it runs.
constexpr unsigned InterfaceEvery = 10;
// Unless the track may have changed, every this many readings of Audacious
// also ask which file it plays (MPRIS players tell it in every reading).
constexpr unsigned FileNameEvery = 5;
// A reading younger than this is good enough to seek from.
constexpr auto SeekReadingAge = std::chrono::milliseconds(500);

// A value outside the 32-bit range sticks at its limit instead of wrapping, so a position beyond
// 2147483647 ms (almost 25 days) does not turn negative.
TLResult ClampToLResult(qint64 value)
{
    return static_cast<TLResult>(std::clamp<qint64>(value, INT32_MIN, INT32_MAX));
}

// Calls go to the unique name, not the well-known one, so they cannot reach another process that
// takes over the well-known name later.
QString Service(const TBusPlayer& p) { return QString::fromStdString(p.Unique); }

// Waits for the reply with the event loop running, so signals and other replies can change the
// link's state before this returns.
QDBusMessage Audacious(const TBusPlayer& p, const char* method, const QVariantList& args = {},
                       int timeoutMs = CallTimeoutMs)
{
    return Call(Service(p), AudaciousPath, AudaciousInterface, QString::fromLatin1(method), args, timeoutMs);
}

// Commands: sent, never waited for.
void SendAudacious(const TBusPlayer& p, const char* method, const QVariantList& args = {})
{
    Send(Service(p), AudaciousPath, AudaciousInterface, QString::fromLatin1(method), args);
}

void SendMpris(const TBusPlayer& p, const QString& interface, const char* method,
               const QVariantList& args = {})
{
    Send(Service(p), MprisPath, interface, QString::fromLatin1(method), args);
}

// One function serves both interfaces, hence the comparison without case. Any other text counts as
// stopped, also the empty one that a missing property gives.
TPlayState StateOf(const QString& status)
{
    if (status.compare(QLatin1String("playing"), Qt::CaseInsensitive) == 0)
        return TPlayState::psPlaying;
    if (status.compare(QLatin1String("paused"), Qt::CaseInsensitive) == 0)
        return TPlayState::psPaused;
    return TPlayState::psStopped;
}

// Runs `done` with the reply of `call` when it comes, unless `context`
// has gone by then.
template <class Done>
void OnReply(const QDBusPendingCall& call, QObject* context, Done done)
{
    // The watcher is a child of the context and the context is also the receiver, so destroying
    // the context drops the callback together with the pending reply.
    auto* watcher = new QDBusPendingCallWatcher(call, context);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context, [watcher, done]() {
        // Deleted later, not at once, because this runs inside the watcher's own signal and its
        // reply is still read below.
        watcher->deleteLater();
        done(watcher->reply());
    });
}

// A value of a{sv} as Qt D-Bus hands it over: plain, or still marshalled.
QVariantMap MapOf(const QVariant& value)
{
    if (value.canConvert<QDBusArgument>())
        return qdbus_cast<QVariantMap>(value);
    return value.toMap();
}

QVariant Unwrapped(QVariant v)
{
    if (v.userType() == qMetaTypeId<QDBusVariant>())
        v = qvariant_cast<QDBusVariant>(v).variant();
    return v;
}

QStringList StringsOf(const QVariant& value)
{
    const QVariant v = Unwrapped(value);
    if (v.canConvert<QDBusArgument>() && v.userType() == qMetaTypeId<QDBusArgument>())
        return qdbus_cast<QStringList>(v);
    return v.toStringList();
}

// What an MPRIS player's Metadata says of its current track.
struct TMprisTrack {
    bool Track = false; // there is one
    TPlayingFile File;  // none, a track without an address, or what its address names
    std::string Artist, Title;
};

// No track: no metadata, the track id MPRIS reserves for none or the one
// mpv-mpris gives while it idles ("/noplaylist"), or a stopped player
// whose track has no address. A track without an address tells no file.
TMprisTrack TrackOfMetadata(const QVariant& metadata, TPlayState state)
{
    const QVariantMap fields = MapOf(Unwrapped(metadata));
    const QVariant trackId = Unwrapped(fields.value(QStringLiteral("mpris:trackid")));
    QString id = trackId.toString();
    if (trackId.userType() == qMetaTypeId<QDBusObjectPath>())
        id = qvariant_cast<QDBusObjectPath>(trackId).path();
    const QString url = Unwrapped(fields.value(QStringLiteral("xesam:url"))).toString();
    if (fields.isEmpty() || id == QLatin1String("/org/mpris/MediaPlayer2/TrackList/NoTrack") ||
        id == QLatin1String("/noplaylist") || (url.isEmpty() && state == TPlayState::psStopped))
        return {false, {TPlayingFileState::pfNone, {}}, {}, {}};
    TMprisTrack track{true, {TPlayingFileState::pfUnnamed, {}}, {}, {}};
    if (!url.isEmpty())
        track.File = PlayingFileOfUri(url.toStdString());
    track.Title = Unwrapped(fields.value(QStringLiteral("xesam:title"))).toString().toStdString();
    track.Artist = StringsOf(fields.value(QStringLiteral("xesam:artist"))).join(QStringLiteral(", ")).toStdString();
    return track;
}

bool Flag(const QVariantMap& properties, const char* name)
{
    const QVariant v = Unwrapped(properties.value(QLatin1String(name)));
    return !v.isValid() || v.toBool(); // not told: assumed
}

// The parent of a process, 0 when it cannot be read.
pid_t ParentOf(pid_t pid)
{
    if (pid <= 0)
        return 0;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    const auto paren = line.rfind(')');
    if (paren == std::string::npos)
        return 0;
    std::istringstream rest(line.substr(paren + 1));
    std::string state;
    pid_t parent = 0;
    rest >> state >> parent;
    return parent;
}

std::string ExitText(int status)
{
    if (WIFSIGNALED(status))
        return "The player's program was ended by signal " + std::to_string(WTERMSIG(status)) +
               " before a player answered on the session bus.";
    return "The player's program ended with exit status " + std::to_string(WEXITSTATUS(status)) +
           " before a player answered on the session bus.";
}

} // namespace

std::unique_ptr<TPlayerLink> CreateDBusPlayerLink()
{
    return std::make_unique<TDBusPlayerLink>();
}

TDBusPlayerLink::TDBusPlayerLink() : FTracker([this](unsigned serial) { AskReading(serial); })
{
    FSignals.OnChange = [this] {
        // A new track, maybe. Not for Audacious: its track round answers
        // with signals of its own, and a new track starts at 0 anyway.
        auto it = FPlayers.find(FFollowed);
        if (it == FPlayers.end() || !it->second.Audacious)
            FFileDue = true;
        FTracker.Refresh();
    };
    FSignals.OnGone = [this](const std::string& unique) { Gone(unique); };
}

TDBusPlayerLink::~TDBusPlayerLink() = default;

// Only handles that FindWindow gave out are found. Entries are replaced but never erased, so the
// pointer stays valid as long as the link lives.
const TBusPlayer* TDBusPlayerLink::Player(const TWindowHandle& window) const
{
    if (window.IsNull())
        return nullptr;
    auto it = FPlayers.find(window.Name);
    return it == FPlayers.end() ? nullptr : &it->second;
}

// FGone is checked first, which saves a question to the bus for a player already known to have
// left.
bool TDBusPlayerLink::Alive(const TBusPlayer& player) const
{
    return !FGone.count(player.Unique) && NameHasOwner(QString::fromStdString(player.Unique));
}

TX11Windows::Window TDBusPlayerLink::MainWindow(const TBusPlayer& player)
{
    // Players recreate their windows (a skin change, a restart of the
    // interface): look it up for every call.
    if (!Alive(player))
        return 0;
    // Found by window class and process id together; a player that has left gives 0 above, without
    // a search.
    return FX11.FindMainWindow(player.WmClass, player.Pid);
}

TLResult TDBusPlayerLink::SendMessage(const TWindowHandle& window, unsigned msg, TWParam wParam, TLParam lParam)
{
    const TBusPlayer* player = Player(window);
    if (!player)
        return 0;
    switch (msg) {
    case WM_COMMAND:
        Command(*player, wParam);
        return 0;
    case WM_USER:
        // For WM_USER the request is in lParam and its data in wParam; only ipcPlayFile uses the
        // data, one byte of a path per message.
        switch (lParam) {
        case ipcGetVersion: return Version(*player);
        case ipcPlayFile: HandOver(*player, wParam); return 0;
        case ipcGetOutputTime: return Position(*player);
        default: return 0;
        }
    case WM_CLOSE:
        if (player->Audacious)
            SendAudacious(*player, "Quit");
        else
            SendMpris(*player, MprisRoot, "Quit");
        Follow(*player).Refresh();
        return 0;
    default:
        return 0;
    }
}

TLResult TDBusPlayerLink::Version(const TBusPlayer& player)
{
    if (!player.Audacious) { // MPRIS has no version: any answer counts
        const QDBusMessage r = GetProperty(Service(player), MprisRoot, QStringLiteral("Identity"));
        Failed(player.Unique, r);
        if (Ok(r))
            FIdentity[player.Unique] = FirstArgument(r).toString().toStdString();
        return Ok(r) ? 1 : 0;
    }
    const QDBusMessage r = Audacious(player, "Version");
    Failed(player.Unique, r);
    if (!Ok(r))
        return 0;
    AskInterface(player);
    static const QRegularExpression numbers(QStringLiteral("^\\s*(\\d{1,5})(?:\\.(\\d{1,5}))?"));
    const auto m = numbers.match(FirstArgument(r).toString());
    if (!m.hasMatch())
        return 1;
    const qint64 version = m.captured(1).toLongLong() * 256 + m.captured(2).toLongLong();
    const TLResult reply = ClampToLResult(version);
    return (reply & 0xFFFF) != 0 ? reply : 1;
}

void TDBusPlayerLink::AskInterface(const TBusPlayer& player)
{
    // A failed call leaves the former answer in place, so one timeout does not take the toggles
    // away.
    const QDBusMessage r = Audacious(player, "PluginIsEnabled", {QStringLiteral("skins")}, PositionTimeoutMs);
    if (Ok(r))
        FSkinned[player.Unique] = FirstArgument(r).toBool();
}

bool TDBusPlayerLink::OffersWindowToggles(const TWindowHandle& window)
{
    const TBusPlayer* player = Player(window);
    if (!player || !player->Audacious)
        return false;
    auto it = FSkinned.find(player->Unique);
    return it != FSkinned.end() && it->second;
}

TPositionTracker& TDBusPlayerLink::Follow(const TBusPlayer& player)
{
    if (FFollowed != player.Unique) {
        FTracker.Reset();
        FFollowed = player.Unique;
        FReadings = 0;
        FPlayingFile = {};
        FTrackRead = false;
        FTrackInfo = {};
        FLastMprisMs = -1;
        FFileDue = true;
        FSignals.Follow(player.Unique);
    }
    return FTracker;
}

TLResult TDBusPlayerLink::Position(const TBusPlayer& player)
{
    // Checked before Follow, so that asking about a departed player does not take the tracker away
    // from a running one.
    if (FGone.count(player.Unique))
        return 0;
    return ClampToLResult(Follow(player).Position());
}

// One reading of the followed player: its play state and position.
// Audacious answers them on its own interface, one call after the other;
// an MPRIS player in one call for all of its player's properties.
void TDBusPlayerLink::AskReading(unsigned serial)
{
    auto it = FPlayers.find(FFollowed);
    if (it == FPlayers.end())
        return;
    const TBusPlayer player = it->second;
    const std::string unique = player.Unique;
    if (!player.Audacious) {
        OnReply(AsyncCall(Service(player), MprisPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                          QStringLiteral("GetAll"), {MprisPlayer}, PositionTimeoutMs),
                &FReplies, [this, serial, unique](const QDBusMessage& r) {
                    Failed(unique, r);
                    if (!Ok(r) || r.arguments().isEmpty())
                        return FTracker.Answer(serial, std::nullopt);
                    const QVariantMap properties = qdbus_cast<QVariantMap>(r.arguments().constFirst());
                    const QVariant position = properties.value(QStringLiteral("Position"));
                    if (!position.isValid())
                        return FTracker.Answer(serial, std::nullopt);
                    TPlayState state = StateOf(Unwrapped(properties.value(QStringLiteral("PlaybackStatus"))).toString());
                    const TMprisTrack track = TrackOfMetadata(properties.value(QStringLiteral("Metadata")), state);
                    const qint64 ms = position.toLongLong() / 1000;
                    if (unique == FFollowed) {
                        // A track whose position runs plays, whatever the status
                        // says (mpv-mpris stays "Stopped" after an OpenUri).
                        if (state == TPlayState::psStopped && track.Track && FLastMprisMs >= 0 && ms > FLastMprisMs)
                            state = TPlayState::psPlaying;
                        FLastMprisMs = ms;
                        FTrackRead = true;
                        FTrack = track.Track;
                        FTrackInfo.Artist = track.Artist;
                        FTrackInfo.Title = track.Title;
                        FTrackInfo.CanGoNext = Flag(properties, "CanGoNext");
                        FTrackInfo.CanGoPrevious = Flag(properties, "CanGoPrevious");
                        FTrackInfo.CanControl = Flag(properties, "CanControl");
                    }
                    if (FAskFile)
                        TakePlayingFile(serial, track.File);
                    FTracker.Answer(serial, TPlayerReading{ms, state});
                });
        return;
    }
    const bool askInterface = FReadings++ % InterfaceEvery == InterfaceEvery - 1;
    OnReply(AsyncCall(Service(player), AudaciousPath, AudaciousInterface, QStringLiteral("Status"), {}, PositionTimeoutMs),
            &FReplies, [this, serial, player, askInterface](const QDBusMessage& status) {
                Failed(player.Unique, status);
                if (!Ok(status))
                    return FTracker.Answer(serial, std::nullopt);
                const TPlayState state = StateOf(FirstArgument(status).toString());
                if (player.Unique == FFollowed) {
                    FTrackRead = true;
                    FTrack = state != TPlayState::psStopped;
                }
                OnReply(AsyncCall(Service(player), AudaciousPath, AudaciousInterface, QStringLiteral("Time"), {},
                                  PositionTimeoutMs),
                        &FReplies, [this, serial, state, player](const QDBusMessage& time) {
                            if (!Ok(time))
                                return FTracker.Answer(serial, std::nullopt);
                            const qint64 ms = FirstArgument(time).toUInt();
                            AskAudaciousFile(player, serial, ms);
                            FTracker.Answer(serial, TPlayerReading{ms, state});
                        });
                if (askInterface) {
                    const std::string unique = player.Unique;
                    OnReply(AsyncCall(Service(player), AudaciousPath, AudaciousInterface, QStringLiteral("PluginIsEnabled"),
                                      {QStringLiteral("skins")}, PositionTimeoutMs),
                            &FReplies, [this, unique](const QDBusMessage& r) {
                                if (Ok(r))
                                    FSkinned[unique] = FirstArgument(r).toBool();
                            });
                }
            });
}

// Audacious's current entry of its playlist, then its track's title and
// artist (for the caption) and the entry's file name (for Follow): when
// something may have changed the track (a command of ours, the time going
// back, as a new track starts at 0) and else only every FileNameEvery-th
// reading.
void TDBusPlayerLink::AskAudaciousFile(const TBusPlayer& player, unsigned serial, qint64 timeMs)
{
    const bool wentBack = timeMs < FLastTimeMs;
    FLastTimeMs = timeMs;
    if (!FFileDue && !wentBack && FFileReadings++ % FileNameEvery != 0)
        return;
    FFileDue = false;
    OnReply(AsyncCall(Service(player), AudaciousPath, AudaciousInterface, QStringLiteral("Position"), {},
                      PositionTimeoutMs),
            &FReplies, [this, serial, player](const QDBusMessage& position) {
                if (!Ok(position))
                    return;
                const uint entry = FirstArgument(position).toUInt();
                if (entry == UINT_MAX) // an empty playlist
                    return TakePlayingFile(serial, {TPlayingFileState::pfNone, {}});
                // Title and artist as its MPRIS object tells them (its own
                // interface would read the entry's tuple, which may rescan it).
                const std::string unique = player.Unique;
                OnReply(AsyncCall(Service(player), MprisPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                                  QStringLiteral("Get"), {MprisPlayer, QStringLiteral("Metadata")}, PositionTimeoutMs),
                        &FReplies, [this, unique](const QDBusMessage& metadata) {
                            if (!Ok(metadata) || unique != FFollowed)
                                return;
                            const TMprisTrack track = TrackOfMetadata(FirstArgument(metadata), TPlayState::psPlaying);
                            FTrackInfo.Artist = track.Artist;
                            FTrackInfo.Title = track.Title;
                        });
                if (!FAskFile)
                    return;
                OnReply(AsyncCall(Service(player), AudaciousPath, AudaciousInterface, QStringLiteral("SongFilename"),
                                  {entry}, PositionTimeoutMs),
                        &FReplies, [this, serial](const QDBusMessage& name) {
                            if (Ok(name))
                                TakePlayingFile(serial, PlayingFileOfUri(FirstArgument(name).toString().toStdString()));
                        });
            });
}

// A reading's word on the file, unless a later reading has spoken already
// or the player tracked changed meanwhile.
void TDBusPlayerLink::TakePlayingFile(unsigned serial, TPlayingFile file)
{
    // Replies can overtake each other: once reading 8 has named its file, a late answer from
    // reading 7 is dropped. So is an answer that arrives after asking was switched off.
    if (!FAskFile || serial <= FFileSerial)
        return;
    FFileSerial = serial;
    FPlayingFile = std::move(file);
}

void TDBusPlayerLink::AskPlayingFile(bool on)
{
    // Repeating the current setting must not throw away the file already known.
    if (on == FAskFile)
        return;
    FAskFile = on;
    FPlayingFile = {};
    FFileSerial = 0;
    FFileReadings = 0;
    FFileDue = on;
    if (on && FPlayers.count(FFollowed) && !FGone.count(FFollowed))
        FTracker.Refresh(); // the file at once, not at the next due reading
}

// Gives what the last readings brought and asks nothing itself. FPlayingFile belongs to the
// followed player alone, so for any other player the answer is the default value.
TPlayingFile TDBusPlayerLink::PlayingFile(const TWindowHandle& window)
{
    const TBusPlayer* player = Player(window);
    if (!FAskFile || !player || player->Unique != FFollowed || FGone.count(player->Unique))
        return {};
    return FPlayingFile;
}

// Takes good and bad replies alike; only one that shows the name has no owner marks the player as
// gone. A mere timeout does not.
void TDBusPlayerLink::Failed(const std::string& unique, const QDBusMessage& reply)
{
    if (NameGone(reply))
        Gone(unique);
}

void TDBusPlayerLink::Gone(const std::string& unique)
{
    const bool known = FPlayers.count(unique) != 0;
    if (!FGone.insert(unique).second) // a unique name never comes back
        return;
    if (unique == FFollowed) {
        FTracker.Reset();
        FPlayingFile = {};
        FTrackRead = false;
    }
    // Told from the event loop: this may run inside a call of the caller's.
    if (known)
        QTimer::singleShot(0, &FReplies, [this, unique] {
            if (OnWindowDestroyed)
                OnWindowDestroyed(TWindowHandle{unique});
        });
}

void TDBusPlayerLink::Command(const TBusPlayer& player, TWParam id)
{
    const char* method = nullptr;
    switch (id) {
    case cmPlay: method = "Play"; break;
    case cmPause: method = "Pause"; break;
    case cmStop: method = "Stop"; break;
    case cmForward5s:
    case cmBack5s:
        Seek(player, id == cmForward5s);
        return;
    case cmNextTrack: method = player.Audacious ? "Advance" : "Next"; break;
    case cmPreviousTrack: method = player.Audacious ? "Reverse" : "Previous"; break;
    case cmVolumeUp:
    case cmVolumeDown:
        StepVolume(player, id == cmVolumeUp);
        Follow(player).Refresh();
        return;
    case cmToggleAlwaysOnTop:
        // The window manager keeps the state, for every player.
        FX11.ToggleAbove(MainWindow(player));
        return;
    default:
        break;
    }
    if (method) {
        if (id == cmPlay && !player.Audacious)
            PlayMpris(player);
        else
            player.Audacious ? SendAudacious(player, method) : SendMpris(player, MprisPlayer, method);
        FFileDue = true;
        if (id == cmStop)
            Follow(player).Stopped();
        else
            Follow(player).Refresh();
        return;
    }
    // The window toggles: Audacious's keys, only where they mean them.
    if (!OffersWindowToggles(TWindowHandle{player.Unique}))
        return;
    for (const auto& a : AudaciousAccelerators)
        if (a.Command == id) {
            FX11.SendKey(MainWindow(player), a.Keysym, a.Modifiers);
            return;
        }
}

// Play; but a player that emptied its list on Stop (mpv-mpris does) has
// nothing to play: it gets the file it was handed last again.
void TDBusPlayerLink::PlayMpris(const TBusPlayer& player)
{
    auto last = FLastOpened.find(player.Unique);
    if (last != FLastOpened.end()) {
        const QDBusMessage r = GetProperty(Service(player), MprisPlayer, QStringLiteral("Metadata"), PositionTimeoutMs);
        Failed(player.Unique, r);
        if (Ok(r) && !TrackOfMetadata(FirstArgument(r), TPlayState::psPlaying).Track) {
            SendMpris(player, MprisPlayer, "OpenUri", {last->second});
            return;
        }
    }
    SendMpris(player, MprisPlayer, "Play");
}

// The volume one step from where it is now (asked, the loop running).
void TDBusPlayerLink::StepVolume(const TBusPlayer& player, bool up)
{
    constexpr int StepPercent = 5;
    if (player.Audacious) {
        const QDBusMessage r = Audacious(player, "Volume", {}, PositionTimeoutMs);
        Failed(player.Unique, r);
        if (!Ok(r) || r.arguments().size() < 2)
            return;
        const int left = r.arguments().at(0).toInt(), right = r.arguments().at(1).toInt();
        const int level = std::clamp(std::max(left, right) + (up ? StepPercent : -StepPercent), 0, 100);
        SendAudacious(player, "SetVolume", {level, level});
        return;
    }
    const QDBusMessage r = GetProperty(Service(player), MprisPlayer, QStringLiteral("Volume"), PositionTimeoutMs);
    Failed(player.Unique, r);
    if (!Ok(r))
        return;
    const double now = FirstArgument(r).toDouble();
    // Whole steps, so five steps up and five down come back to the start.
    const double steps = std::round(now * 100 / StepPercent) + (up ? 1 : -1);
    const double level = std::clamp(steps * StepPercent / 100.0, 0.0, std::max(1.0, now));
    Send(Service(player), MprisPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Set"),
         {MprisPlayer, QStringLiteral("Volume"), QVariant::fromValue(QDBusVariant(level))});
}

// Audacious takes an absolute time and MPRIS an offset, so an unknown position ends the seek for
// Audacious but not for MPRIS. The position comes from a recent reading or else from one short
// awaited call.
void TDBusPlayerLink::Seek(const TBusPlayer& player, bool forward)
{
    TPositionTracker& tracker = Follow(player);
    std::optional<qint64> now = tracker.Recent(SeekReadingAge);
    if (!now && player.Audacious) { // not followed lately: ask once
        const QDBusMessage r = Audacious(player, "Time", {}, PositionTimeoutMs);
        Failed(player.Unique, r);
        if (Ok(r))
            now = static_cast<qint64>(FirstArgument(r).toUInt());
    }
    if (!now && !player.Audacious) {
        const QDBusMessage r = GetProperty(Service(player), MprisPlayer, QStringLiteral("Position"), PositionTimeoutMs);
        Failed(player.Unique, r);
        if (Ok(r))
            now = FirstArgument(r).toLongLong() / 1000;
    }
    const qint64 step = forward ? SeekStepMs : -SeekStepMs;
    if (player.Audacious) {
        if (!now)
            return;
        // A step back stops at the start: from 3000 ms the target is 0, and the tracker is shifted
        // by -3000, the distance really asked for, not by -5000.
        const qint64 target = std::max<qint64>(0, *now + step);
        // The method takes an unsigned 32-bit number, so the target is capped before the cast,
        // which would otherwise wrap.
        SendAudacious(player, "Seek", {static_cast<uint>(std::min<qint64>(target, UINT_MAX))});
        tracker.Shift(target - *now);
        return;
    }
    // MPRIS seeks by an offset in microseconds; never before the start.
    const qint64 offsetMs = forward ? SeekStepMs : -std::min<qint64>(SeekStepMs, std::max<qint64>(0, now.value_or(SeekStepMs)));
    SendMpris(player, MprisPlayer, "Seek", {static_cast<qlonglong>(offsetMs * 1000)});
    tracker.Shift(offsetMs);
}

// A path arrives one byte per call and a zero byte ends it; only then is anything sent to the
// player.
void TDBusPlayerLink::HandOver(const TBusPlayer& player, TWParam byte)
{
    // Bytes begun for another player are dropped, so two paths never mix.
    if (FPendingFor != player.Unique) {
        FPending.clear();
        FPendingFor = player.Unique;
    }
    if (byte != 0) {
        if (FPending.size() < MaxHandOver)
            FPending.push_back(static_cast<char>(byte & 0xFF));
        return;
    }
    std::string path = std::move(FPending);
    // A moved-from string may hold anything, so it is emptied explicitly before the next path
    // starts.
    FPending.clear();
    if (path.empty())
        return;
    // A file URI needs an absolute path, and the player may run in another directory.
    if (path.front() != '/')
        path = platform::ExpandFileName(path);
    const QString uri = FileUri(path);
    if (player.Audacious)
        SendAudacious(player, "Add", {uri});
    else
        SendMpris(player, MprisPlayer, "OpenUri", {uri});
    FFileDue = true;
    Follow(player).Refresh();
}

// Only the topmost bit of the extended style is reported; every other index gives 0.
std::int32_t TDBusPlayerLink::GetWindowLong(const TWindowHandle& window, int index)
{
    const TBusPlayer* player = Player(window);
    if (!player || index != GWL_EXSTYLE)
        return 0;
    return FX11.IsAbove(MainWindow(*player)) ? WS_EX_TOPMOST : 0;
}

void TDBusPlayerLink::ShowWindow(const TWindowHandle& window, int showCmd)
{
    const TBusPlayer* player = Player(window);
    if (!player)
        return;
    switch (showCmd) {
    case SW_RESTORE: {
        if (player->Audacious)
            SendAudacious(*player, "ShowMainWin", {true});
        else
            SendMpris(*player, MprisRoot, "Raise");
        // Looked up after the player was asked to show itself, though that request is not waited
        // for. The maximized state is taken off before the window is activated.
        const TX11Windows::Window w = MainWindow(*player);
        if (FX11.IsMaximized(w))
            FX11.SetMaximized(w, false);
        FX11.Activate(w);
        return;
    }
    case SW_SHOWMINNOACTIVE:
        FX11.Iconify(MainWindow(*player));
        return;
    case SW_SHOWMAXIMIZED:
        FX11.SetMaximized(MainWindow(*player), true);
        return;
    default:
        return;
    }
}

TWindowHandle TDBusPlayerLink::FindWindow(std::string_view className)
{
    if (className != AmpWindowClass)
        return {};
    const auto players = ListPlayers();
    std::string program;
    if (players.size() > 1) {
        const platform::TStartCommand command = ReadStartCommand();
        if (!command.Arguments.empty()) {
            program = platform::FindOnPath(command.Arguments.front());
            if (program.empty())
                program = command.Arguments.front();
        }
    }
    const TBusPlayer* chosen = ChoosePlayer(players, program);
    for (const auto& p : players)
        if (p.Unique == FPreferred)
            chosen = &p; // the player chosen in the menu, while it runs
    if (!chosen)
        return {};
    FPlayers[chosen->Unique] = *chosen;
    if (!FGone.count(chosen->Unique))
        Follow(FPlayers[chosen->Unique]); // and told when it leaves the bus
    return TWindowHandle{chosen->Unique};
}

std::optional<std::string> TDBusPlayerLink::ReadOpenCommand()
{
    std::string command = platform::OpenCommandFor("audio/mpeg");
    if (command.empty())
        return std::nullopt;
    return command;
}

platform::TStartCommand TDBusPlayerLink::ReadStartCommand()
{
    return platform::StartCommandFor("audio/mpeg");
}

bool TDBusPlayerLink::CreateProcess(const platform::TStartCommand& command, std::string& why)
{
    FStarted = -1;
    if (command.Arguments.empty()) {
        why = "There is no command to run.";
        return false;
    }
    FBeforeStart.clear();
    for (const auto& p : ListPlayers())
        FBeforeStart.insert(p.Unique);
    int error = 0;
    FStarted = platform::SpawnCommand(command.Arguments, command.WorkingDir, error);
    if (FStarted > 0) {
        FStartedPids.insert(FStarted);
        return true;
    }
    const std::string& program = command.Arguments.front();
    if (error == ENOENT && platform::FindOnPath(program).empty())
        why = "The program " + program + " was not found.";
    else
        why = std::strerror(error);
    return false;
}

bool TDBusPlayerLink::WaitForInputIdle(std::string& why)
{
    // "Idle" is the started player answering on the bus: a name owned by the
    // process we started, or by any player that was not there before (a
    // launcher that forks, or one that hands over to a running copy), whose
    // objects answer (a player owns its name a moment before they exist).
    if (FStarted <= 0) {
        why = "Nothing was started.";
        return false;
    }
    const auto deadline = std::chrono::steady_clock::now() + StartBound;
    while (std::chrono::steady_clock::now() < deadline) {
        bool ok = false;
        const auto players = ListPlayers(&ok);
        if (!ok) {
            why = "There is no session bus to find the player on.";
            return false;
        }
        for (const auto& p : players)
            if ((p.Pid == FStarted || !FBeforeStart.count(p.Unique)) && Answers(p)) {
                FStartedNames.insert(p.Unique);
                return true;
            }
        if (const auto status = platform::DetachedExitStatus(FStarted)) {
            const bool success = WIFEXITED(*status) && WEXITSTATUS(*status) == 0;
            if (success && !players.empty())
                return true; // it handed over to a running player
            if (!success) {
                why = ExitText(*status);
                return false;
            }
            // Ended well with nothing on the bus yet: its player may follow.
        }
        RunEventLoopFor(10); // the window goes on meanwhile
    }
    why = "No player answered on the session bus within " + std::to_string(StartBound.count()) + " seconds.";
    return false;
}

bool TDBusPlayerLink::StartedHere(const TWindowHandle& window)
{
    const TBusPlayer* player = Player(window);
    if (!player)
        return false;
    return FStartedNames.count(player->Unique) || FStartedPids.count(player->Pid) ||
           (player->Pid > 0 && ParentOf(player->Pid) == getpid());
}

bool TDBusPlayerLink::IsWindow(const TWindowHandle& window)
{
    // Asked on every tick: no call. The player found is watched on the bus
    // (FindWindow follows it), so its leaving is known here.
    const TBusPlayer* player = Player(window);
    return player && !FGone.count(player->Unique);
}

std::string TDBusPlayerLink::NameOf(const TBusPlayer& player) const
{
    if (player.Audacious)
        return "Audacious";
    auto it = FIdentity.find(player.Unique);
    if (it != FIdentity.end() && !it->second.empty())
        return it->second;
    return player.BusName.substr(std::min(player.BusName.size(), std::size_t(MprisPrefix.size())));
}

TPlayerLink::TOpenResult TDBusPlayerLink::OpenInPlayer(const TWindowHandle& window, std::string_view path,
                                                       std::string& why)
{
    const TBusPlayer* found = Player(window);
    if (!found || !Alive(*found))
        return TOpenResult::orNoWindow;
    const TBusPlayer player = *found;
    std::string full(path);
    if (full.empty() || full.front() != '/')
        full = platform::ExpandFileName(full);
    const QString uri = FileUri(full);
    if (player.Audacious) {
        SendAudacious(player, "OpenList", {QStringList{uri}});
    } else {
        // A player takes local files when it lists the file scheme, or MP3
        // among its types (mpv-mpris lists only network schemes, yet opens
        // file:// URIs).
        const QDBusMessage r = Call(Service(player), MprisPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                                    QStringLiteral("GetAll"), {MprisRoot});
        Failed(player.Unique, r);
        if (NameGone(r))
            return TOpenResult::orNoWindow;
        if (!Ok(r) || r.arguments().isEmpty()) {
            why = "The player " + NameOf(player) + " does not answer: " + r.errorMessage().toStdString();
            return TOpenResult::orRefused;
        }
        const QVariantMap root = MapOf(r.arguments().constFirst());
        const QStringList schemes = StringsOf(root.value(QStringLiteral("SupportedUriSchemes")));
        const QStringList types = StringsOf(root.value(QStringLiteral("SupportedMimeTypes")));
        if (!schemes.contains(QStringLiteral("file"), Qt::CaseInsensitive) &&
            !types.contains(QStringLiteral("audio/mpeg"), Qt::CaseInsensitive)) {
            why = "The player " + NameOf(player) +
                  " cannot open local files: it lists neither \"file\" among its address schemes nor "
                  "audio/mpeg among its file types.";
            return TOpenResult::orRefused;
        }
        SendMpris(player, MprisPlayer, "OpenUri", {uri});
    }
    FLastOpened[player.Unique] = uri;
    FFileDue = true;
    Follow(player).Refresh();
    return TOpenResult::orPlaying;
}

std::vector<TPlayerEntry> TDBusPlayerLink::Players()
{
    std::vector<TPlayerEntry> entries;
    for (const TBusPlayer& p : ListPlayers()) {
        if (!FPlayers.count(p.Unique))
            FPlayers[p.Unique] = p;
        if (!p.Audacious && !FIdentity.count(p.Unique)) {
            const QDBusMessage r = GetProperty(Service(p), MprisRoot, QStringLiteral("Identity"), PositionTimeoutMs);
            if (!Ok(r))
                continue; // not answering: not offered
            FIdentity[p.Unique] = FirstArgument(r).toString().toStdString();
        }
        entries.push_back({p.Unique, NameOf(p)});
    }
    return entries;
}

TPlayerStatus TDBusPlayerLink::Status(const TWindowHandle& window)
{
    const TBusPlayer* player = Player(window);
    if (!player || FGone.count(player->Unique))
        return {};
    TPlayerStatus status;
    status.Name = NameOf(*player);
    if (player->Unique == FFollowed && FTrackRead) {
        status.Read = true;
        status.State = FTracker.State();
        status.Track = FTrack;
        status.Artist = FTrackInfo.Artist;
        status.Title = FTrackInfo.Title;
        status.CanGoNext = FTrackInfo.CanGoNext;
        status.CanGoPrevious = FTrackInfo.CanGoPrevious;
        status.CanControl = FTrackInfo.CanControl;
    }
    return status;
}

void TDBusPlayerLink::BringApplicationToFront()
{
    // Without a GUI application there are no windows to raise; the cast also gives null when no
    // application object exists.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return;
    // Popups, tooltips and hidden windows are left as they are.
    for (QWindow* w : QGuiApplication::topLevelWindows())
        if (w->isVisible() && (w->type() == Qt::Window || w->type() == Qt::Dialog))
            w->raise();
}

int TDBusPlayerLink::ShellExecute(const TWindowHandle&, std::string_view verb, std::string_view file, int)
{
    if (verb != "open")
        return 31; // no such verb
    std::string target(file);
    if (!target.empty() && target.front() == '-')
        target.insert(0, "./"); // never read as an option of the opener
    return platform::ShellOpen(target);
}
