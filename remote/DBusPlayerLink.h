// The real player link: a player on the session D-Bus and its main X11
// window. Audacious is driven through its own interface
// (org.atheme.audacious), any other player through MPRIS 2. The window
// handle is the unique bus name of the player found, so a player that quit
// is no longer reached. Nothing the player does holds the caller: commands
// are sent without waiting, the position comes from a TPositionTracker fed
// by asynchronous queries, and the few questions that need an answer (the
// version, the interface it runs) are awaited with the event loop running,
// each with a short timeout. Nothing here throws.
#pragma once

#include "remote/BusPlayer.h"
#include "remote/PlayerLink.h"
#include "remote/PlayerSignals.h"
#include "remote/PositionTracker.h"
#include "remote/X11Windows.h"

#include <QDBusMessage>
#include <QObject>

#include <sys/types.h>

#include <map>
#include <memory>
#include <set>
#include <string>

std::unique_ptr<TPlayerLink> CreateDBusPlayerLink();

class TDBusPlayerLink : public TPlayerLink {
public:
    TDBusPlayerLink();
    ~TDBusPlayerLink() override;

    TLResult SendMessage(const TWindowHandle& window, unsigned msg, TWParam wParam, TLParam lParam) override;
    std::int32_t GetWindowLong(const TWindowHandle& window, int index) override;
    void ShowWindow(const TWindowHandle& window, int showCmd) override;
    TWindowHandle FindWindow(std::string_view className) override;
    std::optional<std::string> ReadOpenCommand() override;
    platform::TStartCommand ReadStartCommand() override;
    bool CreateProcess(const platform::TStartCommand& command, std::string& why) override;
    bool WaitForInputIdle(std::string& why) override;
    bool StartedHere(const TWindowHandle& window) override;
    bool IsWindow(const TWindowHandle& window) override;
    void BringApplicationToFront() override;
    // Audacious opens and plays it itself (OpenList, as its own command
    // line does); an MPRIS player through OpenUri with a file:// URI when
    // it takes local files.
    TOpenResult OpenInPlayer(const TWindowHandle& window, std::string_view path, std::string& why) override;
    TPlayerStatus Status(const TWindowHandle& window) override;
    std::vector<TPlayerEntry> Players() override;
    void PreferWindow(const TWindowHandle& window) override { FPreferred = window.Name; }
    int ShellExecute(const TWindowHandle& owner, std::string_view verb, std::string_view file, int showCmd) override;
    // Audacious in its classic skinned interface (asked with
    // PluginIsEnabled("skins") whenever it is found, and now and then while
    // its position is followed); no other player or interface.
    bool OffersWindowToggles(const TWindowHandle& window) override;
    // The file comes with the position readings: MPRIS's Metadata
    // ("xesam:url") is part of the properties each reading gets anyway;
    // Audacious is asked for its current entry and that entry's file name.
    void AskPlayingFile(bool on) override;
    TPlayingFile PlayingFile(const TWindowHandle& window) override;

private:
    const TBusPlayer* Player(const TWindowHandle& window) const;
    bool Alive(const TBusPlayer& player) const;
    TX11Windows::Window MainWindow(const TBusPlayer& player);

    TLResult Version(const TBusPlayer& player);
    TLResult Position(const TBusPlayer& player);
    void Command(const TBusPlayer& player, TWParam id);
    void PlayMpris(const TBusPlayer& player);
    void StepVolume(const TBusPlayer& player, bool up);
    std::string NameOf(const TBusPlayer& player) const;
    void Seek(const TBusPlayer& player, bool forward);
    void HandOver(const TBusPlayer& player, TWParam byte);

    // The tracker follows one player at a time: the one last asked about.
    TPositionTracker& Follow(const TBusPlayer& player);
    void AskReading(unsigned serial);
    void AskInterface(const TBusPlayer& player);
    void AskAudaciousFile(const TBusPlayer& player, unsigned serial, qint64 timeMs);
    void TakePlayingFile(unsigned serial, TPlayingFile file);
    void Failed(const std::string& unique, const QDBusMessage& reply);
    void Gone(const std::string& unique);

    std::map<std::string, TBusPlayer> FPlayers; // by unique name
    TX11Windows FX11;
    std::string FPending;     // bytes of a file name being handed over
    std::string FPendingFor;  // to this player
    pid_t FStarted = -1;      // the process CreateProcess started
    std::set<std::string> FBeforeStart; // player names on the bus before it
    std::set<pid_t> FStartedPids;       // every process CreateProcess started
    std::set<std::string> FStartedNames; // players that answered for one of them
    std::map<std::string, std::string> FIdentity; // MPRIS Identity by unique name
    std::map<std::string, QString> FLastOpened;   // the URI each player was last handed to play

    QObject FReplies;                 // receives the replies of asynchronous calls
    TPlayerSignals FSignals;
    TPositionTracker FTracker;
    std::string FFollowed;            // unique name of the player tracked
    unsigned FReadings = 0;           // readings asked of it
    std::set<std::string> FGone;      // players that left the bus
    std::map<std::string, bool> FSkinned; // Audacious players in the classic interface
    bool FAskFile = false;            // readings ask for the playing file
    TPlayingFile FPlayingFile;        // of the player tracked
    bool FTrackRead = false;          // a reading told whether the tracked player has a track
    bool FTrack = false;              // and what it told
    TPlayerStatus FTrackInfo;         // artist, title and abilities the readings told
    qint64 FLastMprisMs = -1;         // the MPRIS position of the reading before
    std::string FPreferred;           // the player chosen in the menu
    unsigned FFileSerial = 0;         // the reading FPlayingFile came from
    bool FFileDue = false;            // the track may have changed
    qint64 FLastTimeMs = 0;           // Audacious's time at the last reading
    unsigned FFileReadings = 0;       // readings that did not ask for the file
};
