/*
 * Serves window-style calls to a media player by translating them into D-Bus calls and X11 window
 * operations. FindWindow picks a player and stores it in FPlayers under its unique bus name, and
 * the handle it returns is the key by which later calls find that entry. Playback commands are
 * sent without waiting, while position, play state and playing file come from readings that
 * FTracker requests through AskReading and that replies fill in later. Follow ties this shared
 * state to one player at a time and clears it on a switch. Names that left the bus are collected
 * in FGone.
 */
#include "remote/DBusPlayerLink.h"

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
#include <QRegularExpression>
#include <QWindow>

#include <signal.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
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

// An MPRIS track's "xesam:url", from the player's Metadata property: no
// track (no metadata, or the track id MPRIS reserves for none), a track
// without an address, or what its address names.
TPlayingFile PlayingFileOfMetadata(const QVariant& metadata)
{
    QVariantMap fields;
    // A map nested in a D-Bus reply can arrive still marshalled as a QDBusArgument, which toMap()
    // would turn into an empty map, that is, into "no track".
    if (metadata.canConvert<QDBusArgument>())
        fields = qdbus_cast<QVariantMap>(metadata);
    else
        fields = metadata.toMap();
    auto value = [&](const char* key) {
        QVariant v = fields.value(QLatin1String(key));
        // Values may still be wrapped in a D-Bus variant; without unwrapping, toString() would
        // give an empty text.
        if (v.userType() == qMetaTypeId<QDBusVariant>())
            v = qvariant_cast<QDBusVariant>(v).variant();
        return v;
    };
    const QVariant trackId = value("mpris:trackid");
    const QString noTrack = QStringLiteral("/org/mpris/MediaPlayer2/TrackList/NoTrack");
    // The reserved id means no track only when it is the sole field; with further fields the
    // address decides. The id is compared both as a string and as an object path, since players
    // may send either type.
    if (fields.isEmpty() || (fields.size() == 1 && trackId.isValid() &&
                             (trackId.toString() == noTrack || qvariant_cast<QDBusObjectPath>(trackId).path() == noTrack)))
        return {TPlayingFileState::pfNone, {}};
    const QVariant url = value("xesam:url");
    if (!url.isValid() || url.toString().isEmpty())
        return {TPlayingFileState::pfUnnamed, {}};
    return PlayingFileOfUri(url.toString().toStdString());
}

} // namespace

std::unique_ptr<TPlayerLink> CreateDBusPlayerLink()
{
    return std::make_unique<TDBusPlayerLink>();
}

// The tracker starts a reading by calling AskReading with a serial number, and the same number
// goes back with FTracker.Answer, which ties a late reply to its request.
TDBusPlayerLink::TDBusPlayerLink() : FTracker([this](unsigned serial) { AskReading(serial); })
{
    FSignals.OnChange = [this] {
        FFileDue = true; // a new track, maybe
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

// Answers 0 only when the player did not reply, so callers can use it as a sign of life.
// Audacious's version is packed as major * 256 + minor: "4.3.1" gives 4 * 256 + 3 = 1027.
TLResult TDBusPlayerLink::Version(const TBusPlayer& player)
{
    if (!player.Audacious) { // MPRIS has no version: any answer counts
        const QDBusMessage r = GetProperty(Service(player), MprisRoot, QStringLiteral("Identity"));
        Failed(player.Unique, r);
        return Ok(r) ? 1 : 0;
    }
    const QDBusMessage r = Audacious(player, "Version");
    Failed(player.Unique, r);
    if (!Ok(r))
        return 0;
    // Asked here so that FSkinned has an entry before OffersWindowToggles is consulted; until then
    // the toggles are not offered.
    AskInterface(player);
    // At most five digits for each part keep the packed number far inside 32 bits. A missing minor
    // part is captured as empty text and counts as 0.
    static const QRegularExpression numbers(QStringLiteral("^\\s*(\\d{1,5})(?:\\.(\\d{1,5}))?"));
    const auto m = numbers.match(FirstArgument(r).toString());
    if (!m.hasMatch())
        return 1;
    const qint64 version = m.captured(1).toLongLong() * 256 + m.captured(2).toLongLong();
    const TLResult reply = ClampToLResult(version);
    // The low 16 bits must not be zero either: "256.0" packs to 65536, whose low word is 0, and is
    // answered as 1.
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

// Everything learned about the former player is dropped on a switch, so its position or file is
// never reported for the new one. With the same player this changes nothing, so it can be called
// before each use of the tracker.
TPositionTracker& TDBusPlayerLink::Follow(const TBusPlayer& player)
{
    if (FFollowed != player.Unique) {
        FTracker.Reset();
        FFollowed = player.Unique;
        FReadings = 0;
        FPlayingFile = {};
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
    // A copy, because the replies come after this method has returned and FindWindow may have
    // replaced the entry by then.
    const TBusPlayer player = it->second;
    const std::string unique = player.Unique;
    if (!player.Audacious) {
        OnReply(AsyncCall(Service(player), MprisPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                          QStringLiteral("GetAll"), {MprisPlayer}, PositionTimeoutMs),
                &FReplies, [this, serial, unique](const QDBusMessage& r) {
                    Failed(unique, r);
                    // A failed reading is still answered, with no value, so the tracker learns
                    // that this serial is finished.
                    if (!Ok(r) || r.arguments().isEmpty())
                        return FTracker.Answer(serial, std::nullopt);
                    const QVariantMap properties = qdbus_cast<QVariantMap>(r.arguments().constFirst());
                    const QVariant position = properties.value(QStringLiteral("Position"));
                    if (!position.isValid())
                        return FTracker.Answer(serial, std::nullopt);
                    if (FAskFile)
                        TakePlayingFile(serial, PlayingFileOfMetadata(properties.value(QStringLiteral("Metadata"))));
                    // MPRIS gives the position in microseconds: 12345678 becomes 12345 ms.
                    FTracker.Answer(serial, TPlayerReading{position.toLongLong() / 1000,
                                                           StateOf(properties.value(QStringLiteral("PlaybackStatus")).toString())});
                });
        return;
    }
    // The counter is tested before it grows and starts at 0 for each newly followed player, so the
    // 10th, 20th and 30th readings ask for the interface.
    const bool askInterface = FReadings++ % InterfaceEvery == InterfaceEvery - 1;
    // The time is asked for only once the status has come, and the reading is answered when both
    // are there; if either fails, it is answered without a value.
    OnReply(AsyncCall(Service(player), AudaciousPath, AudaciousInterface, QStringLiteral("Status"), {}, PositionTimeoutMs),
            &FReplies, [this, serial, player, askInterface](const QDBusMessage& status) {
                Failed(player.Unique, status);
                if (!Ok(status))
                    return FTracker.Answer(serial, std::nullopt);
                const TPlayState state = StateOf(FirstArgument(status).toString());
                OnReply(AsyncCall(Service(player), AudaciousPath, AudaciousInterface, QStringLiteral("Time"), {},
                                  PositionTimeoutMs),
                        &FReplies, [this, serial, state, player](const QDBusMessage& time) {
                            if (!Ok(time))
                                return FTracker.Answer(serial, std::nullopt);
                            const qint64 ms = FirstArgument(time).toUInt();
                            if (FAskFile)
                                AskAudaciousFile(player, serial, ms);
                            FTracker.Answer(serial, TPlayerReading{ms, state});
                        });
                // This call runs beside the reading and does not delay its answer.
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

// Audacious's current entry of its playlist, then that entry's file name:
// when something may have changed the track (a signal, a command of ours,
// the time going back, as a new track starts at 0) and else only every
// FileNameEvery-th reading.
void TDBusPlayerLink::AskAudaciousFile(const TBusPlayer& player, unsigned serial, qint64 timeMs)
{
    // Compared with the reading just before, so the time is stored even when the method returns
    // early below.
    const bool wentBack = timeMs < FLastTimeMs;
    FLastTimeMs = timeMs;
    // The counter moves only when neither other reason applies. From 0 it asks at once, skips the
    // next four readings and asks again at 5.
    if (!FFileDue && !wentBack && FFileReadings++ % FileNameEvery != 0)
        return;
    // Cleared when asking, not when the answer comes, so that a track change signalled while the
    // calls are under way sets it again.
    FFileDue = false;
    OnReply(AsyncCall(Service(player), AudaciousPath, AudaciousInterface, QStringLiteral("Position"), {},
                      PositionTimeoutMs),
            &FReplies, [this, serial, player](const QDBusMessage& position) {
                if (!Ok(position))
                    return;
                const uint entry = FirstArgument(position).toUInt();
                if (entry == UINT_MAX) // an empty playlist
                    return TakePlayingFile(serial, {TPlayingFileState::pfNone, {}});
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

// Reached from the bus signal as well as from failed replies, possibly more than once for a
// player; a repeat does no harm. FFollowed keeps the name, so another Follow for it is not taken
// for a switch.
void TDBusPlayerLink::Gone(const std::string& unique)
{
    FGone.insert(unique); // a unique name never comes back
    if (unique == FFollowed) {
        FTracker.Reset();
        FPlayingFile = {};
    }
}

void TDBusPlayerLink::Command(const TBusPlayer& player, TWParam id)
{
    // Both interfaces use the same names for these three methods, so one choice serves either kind
    // of player.
    const char* method = nullptr;
    switch (id) {
    case cmPlay: method = "Play"; break;
    case cmPause: method = "Pause"; break;
    case cmStop: method = "Stop"; break;
    case cmForward5s:
    case cmBack5s:
        Seek(player, id == cmForward5s);
        return;
    case cmToggleAlwaysOnTop:
        // The window manager keeps the state, for every player.
        FX11.ToggleAbove(MainWindow(player));
        return;
    default:
        break;
    }
    if (method) {
        // Sent before the tracker is refreshed, so that the reading it asks for is requested after
        // the command.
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
    // An id that is not in the table is ignored without a reply or an error.
    for (const auto& a : AudaciousAccelerators)
        if (a.Command == id) {
            FX11.SendKey(MainWindow(player), a.Keysym, a.Modifiers);
            return;
        }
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
    // The open command serves only to choose between several players, so it is not read when there
    // is none or just one.
    if (players.size() > 1)
        if (auto command = ReadOpenCommand()) {
            program = platform::StripOpenCommand(*command);
            // If the text is empty or all spaces, find_last_not_of gives npos, and npos + 1 is 0,
            // so the whole text is erased.
            program.erase(program.find_last_not_of(' ') + 1);
        }
    const TBusPlayer* chosen = ChoosePlayer(players, program);
    if (!chosen)
        return {};
    // Finding a player again refreshes its stored process id and window class.
    FPlayers[chosen->Unique] = *chosen;
    return TWindowHandle{chosen->Unique};
}

std::optional<std::string> TDBusPlayerLink::ReadOpenCommand()
{
    std::string command = platform::OpenCommandFor("audio/mpeg");
    if (command.empty())
        return std::nullopt;
    return command;
}

bool TDBusPlayerLink::CreateProcess(const std::string& applicationName)
{
    std::string program = applicationName;
    program.erase(program.find_last_not_of(' ') + 1);
    // Reset first, so that after a failed start WaitForInputIdle returns at once instead of
    // waiting for an earlier process.
    FStarted = -1;
    if (program.empty())
        return false;
    // The names must be collected before the start; otherwise the new player could be among them
    // and would not be recognized as new.
    FBeforeStart.clear();
    for (const auto& p : ListPlayers())
        FBeforeStart.insert(p.Unique);
    FStarted = platform::SpawnDetached(program, {});
    return FStarted > 0;
}

void TDBusPlayerLink::WaitForInputIdle()
{
    // "Idle" is the started player answering on the bus: a name owned by the
    // process we started, or by any player that was not there before (a
    // launcher that forks, or one that hands over to a running copy), whose
    // objects answer (a player owns its name a moment before they exist).
    if (FStarted <= 0)
        return;
    // A steady clock, so that setting the system time neither shortens nor prolongs the wait.
    const auto deadline = std::chrono::steady_clock::now() + StartBound;
    while (std::chrono::steady_clock::now() < deadline) {
        bool ok = false;
        const auto players = ListPlayers(&ok);
        if (!ok)
            return; // no bus: nothing will appear
        for (const auto& p : players)
            if ((p.Pid == FStarted || !FBeforeStart.count(p.Unique)) && Answers(p))
                return;
        // Signal 0 sends nothing and only tests whether the process exists. With no player on the
        // bus the wait goes on, since a launcher may have ended before its player appears.
        if (kill(FStarted, 0) != 0 && errno == ESRCH && !players.empty())
            return; // it ended and left a running player to talk to
        RunEventLoopFor(10); // the window goes on meanwhile
    }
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
