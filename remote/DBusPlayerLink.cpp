#include "remote/DBusPlayerLink.h"

#include "platform/MimeApps.h"
#include "platform/Path.h"
#include "platform/Process.h"
#include "platform/Pump.h"
#include "remote/PlayerBus.h"

#include <QCoreApplication>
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

// Audacious's own keys for its window toggles (classic interface).
struct Accelerator {
    TWParam Command;
    std::uint32_t Keysym;
    std::uint16_t Modifiers;
};
static const Accelerator AudaciousAccelerators[] = {
    {cmTogglePlaylistEditor, 'e', TX11Windows::Mod1Mask}, // Alt+E
    {cmToggleEqualizer, 'g', TX11Windows::Mod1Mask},      // Alt+G
    {cmToggleAlwaysOnTop, 'o', TX11Windows::ControlMask}, // Ctrl+O
};

constexpr int SeekStepMs = 5000;
constexpr auto StartBound = std::chrono::seconds(10);
constexpr std::size_t MaxHandOver = 64 * 1024; // longer than any path

TLResult ClampToLResult(qint64 value)
{
    return static_cast<TLResult>(std::clamp<qint64>(value, INT32_MIN, INT32_MAX));
}

QDBusMessage Audacious(const TBusPlayer& p, const char* method, const QVariantList& args = {},
                       int timeoutMs = CallTimeoutMs)
{
    return Call(QString::fromStdString(p.Unique), AudaciousPath, AudaciousInterface, QString::fromLatin1(method),
                args, timeoutMs);
}

QDBusMessage Mpris(const TBusPlayer& p, const QString& interface, const char* method,
                   const QVariantList& args = {})
{
    return Call(QString::fromStdString(p.Unique), MprisPath, interface, QString::fromLatin1(method), args);
}

// Position in milliseconds, or nothing when the player does not answer.
std::optional<qint64> PositionMs(const TBusPlayer& p)
{
    if (p.Audacious) {
        const QDBusMessage r = Audacious(p, "Time", {}, PositionTimeoutMs);
        if (!Ok(r))
            return std::nullopt;
        return static_cast<qint64>(FirstArgument(r).toUInt());
    }
    const QDBusMessage r =
        GetProperty(QString::fromStdString(p.Unique), MprisPlayer, QStringLiteral("Position"), PositionTimeoutMs);
    if (!Ok(r))
        return std::nullopt;
    return FirstArgument(r).toLongLong() / 1000;
}

} // namespace

std::unique_ptr<TPlayerLink> CreateDBusPlayerLink()
{
    return std::make_unique<TDBusPlayerLink>();
}

TDBusPlayerLink::TDBusPlayerLink() = default;
TDBusPlayerLink::~TDBusPlayerLink() = default;

const TBusPlayer* TDBusPlayerLink::Player(const TWindowHandle& window) const
{
    if (window.IsNull())
        return nullptr;
    auto it = FPlayers.find(window.Name);
    return it == FPlayers.end() ? nullptr : &it->second;
}

bool TDBusPlayerLink::Alive(const TBusPlayer& player) const
{
    return NameHasOwner(QString::fromStdString(player.Unique));
}

TX11Windows::Window TDBusPlayerLink::MainWindow(const TBusPlayer& player)
{
    // Players recreate their windows (a skin change, a restart of the
    // interface): look it up for every call.
    if (!Alive(player))
        return 0;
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
        switch (lParam) {
        case ipcGetVersion: return Version(*player);
        case ipcPlayFile: HandOver(*player, wParam); return 0;
        case ipcGetOutputTime: return Position(*player);
        default: return 0;
        }
    case WM_CLOSE:
        if (player->Audacious)
            Audacious(*player, "Quit");
        else
            Mpris(*player, MprisRoot, "Quit");
        return 0;
    default:
        return 0;
    }
}

TLResult TDBusPlayerLink::Version(const TBusPlayer& player)
{
    if (!player.Audacious) // MPRIS has no version: any answer counts
        return Ok(GetProperty(QString::fromStdString(player.Unique), MprisRoot, QStringLiteral("Identity"))) ? 1 : 0;
    const QDBusMessage r = Audacious(player, "Version");
    if (!Ok(r))
        return 0;
    static const QRegularExpression numbers(QStringLiteral("^\\s*(\\d{1,5})(?:\\.(\\d{1,5}))?"));
    const auto m = numbers.match(FirstArgument(r).toString());
    if (!m.hasMatch())
        return 1;
    const qint64 version = m.captured(1).toLongLong() * 256 + m.captured(2).toLongLong();
    const TLResult reply = ClampToLResult(version);
    return (reply & 0xFFFF) != 0 ? reply : 1;
}

TLResult TDBusPlayerLink::Position(const TBusPlayer& player)
{
    return ClampToLResult(PositionMs(player).value_or(0));
}

void TDBusPlayerLink::Command(const TBusPlayer& player, TWParam id)
{
    switch (id) {
    case cmPlay:
        player.Audacious ? Audacious(player, "Play") : Mpris(player, MprisPlayer, "Play");
        return;
    case cmPause:
        player.Audacious ? Audacious(player, "Pause") : Mpris(player, MprisPlayer, "Pause");
        return;
    case cmStop:
        player.Audacious ? Audacious(player, "Stop") : Mpris(player, MprisPlayer, "Stop");
        return;
    case cmForward5s:
    case cmBack5s:
        Seek(player, id == cmForward5s);
        return;
    default:
        break;
    }
    if (!player.Audacious)
        return; // other players offer no window toggles
    for (const auto& a : AudaciousAccelerators)
        if (a.Command == id) {
            FX11.SendKey(MainWindow(player), a.Keysym, a.Modifiers);
            return;
        }
}

void TDBusPlayerLink::Seek(const TBusPlayer& player, bool forward)
{
    const auto now = PositionMs(player);
    if (player.Audacious) {
        if (!now)
            return;
        const qint64 target = std::max<qint64>(0, *now + (forward ? SeekStepMs : -SeekStepMs));
        Audacious(player, "Seek", {static_cast<uint>(std::min<qint64>(target, UINT_MAX))});
        return;
    }
    // MPRIS seeks by an offset in microseconds; never before the start.
    qint64 offsetMs = forward ? SeekStepMs : -std::min<qint64>(SeekStepMs, std::max<qint64>(0, now.value_or(SeekStepMs)));
    Mpris(player, MprisPlayer, "Seek", {static_cast<qlonglong>(offsetMs * 1000)});
}

void TDBusPlayerLink::HandOver(const TBusPlayer& player, TWParam byte)
{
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
    FPending.clear();
    if (path.empty())
        return;
    if (path.front() != '/')
        path = platform::ExpandFileName(path);
    const QString uri = FileUri(path);
    if (player.Audacious)
        Audacious(player, "Add", {uri});
    else
        Mpris(player, MprisPlayer, "OpenUri", {uri});
}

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
            Audacious(*player, "ShowMainWin", {true});
        else
            Mpris(*player, MprisRoot, "Raise");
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
    if (players.size() > 1)
        if (auto command = ReadOpenCommand()) {
            program = platform::StripOpenCommand(*command);
            program.erase(program.find_last_not_of(' ') + 1);
        }
    const TBusPlayer* chosen = ChoosePlayer(players, program);
    if (!chosen)
        return {};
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
    FStarted = -1;
    if (program.empty())
        return false;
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
    const auto deadline = std::chrono::steady_clock::now() + StartBound;
    while (std::chrono::steady_clock::now() < deadline) {
        platform::PumpMessages();
        bool ok = false;
        const auto players = ListPlayers(&ok);
        if (!ok)
            return; // no bus: nothing will appear
        for (const auto& p : players)
            if ((p.Pid == FStarted || !FBeforeStart.count(p.Unique)) && Answers(p))
                return;
        if (kill(FStarted, 0) != 0 && errno == ESRCH && !players.empty())
            return; // it ended and left a running player to talk to
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

void TDBusPlayerLink::BringApplicationToFront()
{
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return;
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
