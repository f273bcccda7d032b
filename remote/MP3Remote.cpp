/*
 * Turns each request of the program into calls on one TPlayerLink, aimed at the window handle that
 * FindWinamp last stored. FindWinamp looks the window up and accepts it only when CheckRunning
 * gets a version out of it; StartWinamp and ChooseWinamp both end in that search, so OnAmpFound
 * has a single source. Commands and queries then pass the stored handle along without checking it
 * first, and answers come from the link on every call instead of being cached here. The link
 * reports a vanished window back through a callback that lives exactly as long as the remote.
 */
#include "remote/MP3Remote.h"

#include "platform/DesktopExec.h"
#include "platform/Dialogs.h"
#include "platform/MimeApps.h"
#include "platform/Path.h"
#include "platform/Pump.h"

#include <array>
#include <string>

namespace {

// Known player versions and what they answer to the version query.
static const char* const DefaultAmpVersions[] = {
    "Version 1.55 = 0x1551",  "Version 1.6b = 0x16A0", "Version 1.60 = 0x16AF",
    "Version 1.61 = 0x16B0",  "Version 1.62 = 0x16B1", "Version 1.64 = 0x16B3",
    "Version 1.666 = 0x16B4", "Version 1.69 = 0x16B5", "Version 1.70 = 0x1700",
    "Version 1.72 = 0x1702",  "Version 1.73 = 0x1703", "Version 1.80 = 0x1800",
    "Version 1.81 = 0x1801",  "Version 1.82 = 0x1802", "Version 1.90 = 0x1900",
    "Version 1.91 = 0x1901",  "Version 1.92 = 0x1902", "Version 2.00 = 0x2000",
    "Version 2.01 = 0x2001",  "Version 2.02 = 0x2002", "Version 2.03 = 0x2003",
    "Version 2.04 = 0x2004",  "Version 2.05 = 0x2005", "Version 2.06 = 0x2006",
    "Version 2.07 = 0x2007",  "Version 2.08 = 0x2008", "Version 2.09 = 0x2009",
};

// Show states of ShowAmpWindow's modes 0, 1 and 2.
static const int ShowStates[] = {SW_RESTORE, SW_SHOWMINNOACTIVE, SW_SHOWMAXIMIZED};

// Codes without a text of their own keep their number: 5 gives "Error Nr: 5 in ShellExecute".
std::string ShellErrorText(int result)
{
    switch (result) {
    case 0: return "Error: Out of Memory";
    case 2: return "Error: File not found";
    case 3: return "Error: Directory not";
    case 11: return "Fehler: Wrong format in EXE";
    default: return "Error Nr: " + std::to_string(result) + " in ShellExecute";
    }
}

} // namespace

TMP3Remote::TMP3Remote(std::unique_ptr<TPlayerLink> link)
    : FLink(std::move(link)), FAmpVersions(std::begin(DefaultAmpVersions), std::end(DefaultAmpVersions))
{
    // The handle is compared when the event arrives, so the end of a player other than the current
    // one is ignored. FAmpWindow and FAmpFound stay as they were; AmpAlive is the call that asks
    // again.
    FLink->OnWindowDestroyed = [this](const TWindowHandle& window) {
        if (window == FAmpWindow && OnAmpGone)
            OnAmpGone(*this);
    };
}

TMP3Remote::~TMP3Remote()
{
    // The callback captures this and reads FAmpWindow, which is destroyed before FLink because it
    // is declared after it. Clearing the callback first keeps a link that is being torn down from
    // reaching destroyed members.
    FLink->OnWindowDestroyed = nullptr;
}

std::string TMP3Remote::WinampDir() const
{
    std::string dir = "Error!";
    if (auto command = FLink->ReadOpenCommand())
        dir = platform::ExtractFilePath(StripOpenCommand(*command));
    return dir;
}

bool TMP3Remote::StartWinamp()
{
    FStartFailure = {};
    const platform::TStartCommand command = FLink->ReadStartCommand();
    if (command.Arguments.empty()) {
        FStartFailure.Reason = command.Entry.empty()
                                   ? "No player is set to open MP3 files (audio/mpeg)."
                                   : "Its desktop entry " + command.Entry + " has no command to run.";
        return false;
    }
    // Stored before the launch, so every failure from here on can name the command that was run.
    FStartFailure.Command = platform::CommandLineText(command.Arguments);

    platform::PumpMessages();
    FLink->BringApplicationToFront();
    std::string why;
    if (!FLink->CreateProcess(command, why)) {
        FStartFailure.Reason = why;
        return false;
    }
    platform::PumpMessages();
    FLink->BringApplicationToFront();
    // The outcome of the wait does not end the start: the search below runs either way and alone
    // decides success. It only selects which reason is given when no player is found.
    const bool answered = FLink->WaitForInputIdle(why);
    FLink->BringApplicationToFront();
    FindWinamp();
    if (!FAmpFound)
        FStartFailure.Reason = answered ? "The player does not answer on the session bus." : why;
    else
        FStartFailure = {};
    return FAmpFound;
}

bool TMP3Remote::AmpAlive()
{
    return FLink->IsWindow(FAmpWindow);
}

bool TMP3Remote::StartedWinamp()
{
    return AmpAlive() && FLink->StartedHere(FAmpWindow);
}

bool TMP3Remote::FindWinamp()
{
    // Emptied before the search, so a window reported gone meanwhile is not matched against the
    // old handle.
    FAmpWindow = {};
    FAmpWindow = FLink->FindWindow(AmpWindowClass);
    // A null handle is never queried. A window that gives no version stays in FAmpWindow while
    // FAmpFound is false.
    FAmpFound = FAmpWindow ? CheckRunning() : false;
    if (FAmpFound && OnAmpFound)
        OnAmpFound(*this);
    return FAmpFound;
}

bool TMP3Remote::CheckRunning()
{
    // Only the low 16 bits count: a reply of 0x2009 means found, while 0 or 0x10000 means no
    // answer.
    FAmpFound = (static_cast<std::uint32_t>(GetVersion()) & 0xFFFFu) != 0;
    return FAmpFound;
}

std::int32_t TMP3Remote::GetVersion()
{
    return FLink->SendMessage(FAmpWindow, WM_USER, 0, ipcGetVersion);
}

void TMP3Remote::CloseWinamp()
{
    FLink->SendMessage(FAmpWindow, WM_CLOSE, 0, 0);
}

bool TMP3Remote::PlayFile(std::string_view fileName)
{
    // The name ends at its first zero byte, as a C string would.
    fileName = fileName.substr(0, fileName.find('\0'));
    std::string why;
    // A refusal ends here with its message; only a missing window goes on to the associated
    // program.
    switch (FLink->OpenInPlayer(FAmpWindow, fileName, why)) {
    case TPlayerLink::TOpenResult::orPlaying:
        return true;
    case TPlayerLink::TOpenResult::orRefused:
        platform::CurrentDialogs().MessageBox("Warning", why, platform::TMsgDlgType::mtWarning, platform::mbOK);
        return false;
    case TPlayerLink::TOpenResult::orNoWindow:
        break; // no player runs: the file's own program opens it
    }
    int result = FLink->ShellExecute(FAmpWindow, "open", fileName, SW_SHOWNORMAL);
    // By the ShellExecute convention only values above 32 mean success, so 33 passes, while 32 and
    // 2 lead to the error box.
    if (result > 32)
        return true;
    platform::CurrentDialogs().MessageBox("Error ExploreWeb", ShellErrorText(result),
                                          platform::TMsgDlgType::mtCustom, platform::mbOK);
    return false;
}

void TMP3Remote::Command(TWParam id)
{
    FLink->SendMessage(FAmpWindow, WM_COMMAND, id, 0);
}

void TMP3Remote::ToggleAlwaysOnTop() { Command(cmToggleAlwaysOnTop); }
void TMP3Remote::ToggleEqualizer() { Command(cmToggleEqualizer); }
void TMP3Remote::TogglePlaylistEditor() { Command(cmTogglePlaylistEditor); }
void TMP3Remote::Play() { Command(cmPlay); }
void TMP3Remote::Pause() { Command(cmPause); }
void TMP3Remote::Stop() { Command(cmStop); }
void TMP3Remote::Seek5s(bool Forward) { Command(Forward ? cmForward5s : cmBack5s); }
void TMP3Remote::NextTrack() { Command(cmNextTrack); }
void TMP3Remote::PreviousTrack() { Command(cmPreviousTrack); }
void TMP3Remote::VolumeUp() { Command(cmVolumeUp); }
void TMP3Remote::VolumeDown() { Command(cmVolumeDown); }

bool TMP3Remote::OffersWindowToggles()
{
    return FAmpWindow.IsNull() || FLink->OffersWindowToggles(FAmpWindow);
}

bool TMP3Remote::IsStayOnTop()
{
    return (FLink->GetWindowLong(FAmpWindow, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
}

void TMP3Remote::SetStayOnTop(bool Value)
{
    // The player only offers a toggle, so the present state is read first; sending the command
    // when the state already matches would reverse it.
    if (Value != IsStayOnTop())
        ToggleAlwaysOnTop();
}

void TMP3Remote::SendPlaylistFile(std::string_view fileName)
{
    // The cast keeps bytes above 127 positive where char is signed: 0xC3 goes out as 195, not as
    // -61. An empty name sends just the closing zero.
    for (char c : fileName)
        FLink->SendMessage(FAmpWindow, WM_USER, static_cast<unsigned char>(c), ipcPlayFile);
    FLink->SendMessage(FAmpWindow, WM_USER, 0, ipcPlayFile);
}

std::int32_t TMP3Remote::GetPosition()
{
    return FLink->SendMessage(FAmpWindow, WM_USER, 0, ipcGetOutputTime);
}

void TMP3Remote::ShowAmpWindow(std::uint8_t Mode)
{
    // Mode is unsigned, so the upper bound is the only check needed: 2 picks the last entry, 3
    // does nothing.
    if (Mode < std::size(ShowStates))
        FLink->ShowWindow(FAmpWindow, ShowStates[Mode]);
}

void TMP3Remote::AskPlayingFile(bool on)
{
    FLink->AskPlayingFile(on);
}

TPlayingFile TMP3Remote::PlayingFile()
{
    return FLink->PlayingFile(FAmpWindow);
}

TPlayerStatus TMP3Remote::PlayerStatus()
{
    return FLink->Status(FAmpWindow);
}

std::vector<TPlayerEntry> TMP3Remote::Players()
{
    return FLink->Players();
}

bool TMP3Remote::ChooseWinamp(const TWindowHandle& window)
{
    // The preference must be set before the search, which takes no window itself. The result tells
    // that some player answered, not that it is the one chosen.
    FLink->PreferWindow(window);
    return FindWinamp();
}

std::string StripOpenCommand(std::string_view command)
{
    // The platform qualifier is essential: without it the function would call itself endlessly.
    return platform::StripOpenCommand(command);
}
