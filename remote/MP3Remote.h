// TMP3Remote: the remote control of a separately installed player. It finds,
// starts and closes the player and sends it commands and queries, all as the
// player's window messages through a TPlayerLink.
#pragma once

#include "remote/PlayerLink.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TMP3Remote {
public:
    using TNotifyEvent = std::function<void(TMP3Remote& Sender)>;

    // Drives the given link: the program passes the D-Bus link
    // (CreateDBusPlayerLink), tests a TRecordingLink. Nothing is contacted
    // before the first call.
    explicit TMP3Remote(std::unique_ptr<TPlayerLink> link);
    ~TMP3Remote();
    TMP3Remote(const TMP3Remote&) = delete;
    TMP3Remote& operator=(const TMP3Remote&) = delete;

    // The player's main window: null at creation, set only by FindWinamp.
    // Every message is sent to it.
    const TWindowHandle& AmpWindow() const { return FAmpWindow; }
    // Whether the window last found answered the version query.
    bool AmpFound() const { return FAmpFound; }
    // Fired by every FindWinamp that finds an answering window.
    TNotifyEvent OnAmpFound;
    // Fired, from the event loop, when the window in AmpWindow goes away
    // (the player quit or left the bus).
    TNotifyEvent OnAmpGone;

    // Reference list of player versions and their version replies (27 lines
    // "Version 1.55 = 0x1551" ...). Writing copies the given lines.
    const std::vector<std::string>& AmpVersions() const { return FAmpVersions; }
    void setAmpVersions(const std::vector<std::string>& lines) { FAmpVersions = lines; }

    // The folder of the registered player program, computed on every read
    // ("Error!" when nothing is registered). Writing has no effect.
    std::string WinampDir() const;
    void setWinampDir(std::string_view) {}

    // Finding and launching. StartWinamp runs the registered player's
    // command line and waits (the event loop running) until a player
    // answers; when that fails, StartFailure says what was run and why.
    struct TStartFailure {
        std::string Command; // as people read it; "" when nothing was run
        std::string Reason;
    };
    bool StartWinamp();
    const TStartFailure& StartFailure() const { return FStartFailure; }
    // Whether the window in AmpWindow still exists, and whether this
    // program started its player in this run (only such a one is closed by
    // the panel).
    bool AmpAlive();
    bool StartedWinamp();
    bool FindWinamp();
    bool CheckRunning();
    std::int32_t GetVersion();
    void CloseWinamp();
    // Plays the file (up to its first zero byte) in the player found, when
    // it still runs (a box says why when it cannot open files); otherwise
    // opens it with its associated program, showing "Error ExploreWeb" and
    // giving false when the shell refuses.
    bool PlayFile(std::string_view fileName);

    // Commands (WM_COMMAND, no reply).
    void ToggleAlwaysOnTop();
    void ToggleEqualizer();
    void TogglePlaylistEditor();
    void Play();
    void Pause();
    void Stop();
    void Seek5s(bool Forward);
    void NextTrack();
    void PreviousTrack();
    // One step (5 %) of the player's volume.
    void VolumeUp();
    void VolumeDown();

    // Whether the player's window has the playlist editor and equalizer
    // that ToggleEqualizer and TogglePlaylistEditor reach: true while no
    // player has been found, afterwards what the link knows of the window.
    bool OffersWindowToggles();

    // Always-on-top state of the player's window.
    bool IsStayOnTop();
    void SetStayOnTop(bool Value);

    // Hands the player a file name, one byte per message, then 0; the player
    // adds the file to its playlist.
    void SendPlaylistFile(std::string_view fileName);
    // Play position of the current track in milliseconds.
    std::int32_t GetPosition();
    // 0 restore, 1 minimise without activating, 2 maximise; others nothing.
    void ShowAmpWindow(std::uint8_t Mode);

    // The file the player plays, from the readings GetPosition keeps
    // taking: asked for only while AskPlayingFile is on; never waits.
    void AskPlayingFile(bool on);
    TPlayingFile PlayingFile();
    // The player's name and what it plays, from the same readings.
    TPlayerStatus PlayerStatus();

    // The players on the bus by their identity; choosing one makes it the
    // player found from now on (FindWinamp runs at once).
    std::vector<TPlayerEntry> Players();
    bool ChooseWinamp(const TWindowHandle& window);

    TPlayerLink& Link() { return *FLink; }

private:
    void Command(TWParam id);

    std::unique_ptr<TPlayerLink> FLink;
    TWindowHandle FAmpWindow;
    bool FAmpFound = false;
    TStartFailure FStartFailure;
    std::vector<std::string> FAmpVersions;
};

// The program path of a registered open command (platform::StripOpenCommand).
std::string StripOpenCommand(std::string_view command);

// Milliseconds as text: style 0 "HH:MM:SS.ZZZ", 1 "M:SS.ZZZ", 2 "M:SS",
// 3 "S.ZZZ", with "-" before negative values; any other style gives "".
std::string FormatMilliseconds(std::int32_t Milliseconds, std::uint8_t Style);
