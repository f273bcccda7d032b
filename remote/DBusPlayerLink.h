// The real player link: a player on the session D-Bus and its main X11
// window. Audacious is driven through its own interface
// (org.atheme.audacious), any other player through MPRIS 2. The window
// handle is the unique bus name of the player found, so a player that quit
// is no longer reached. Every D-Bus call is a blocking method call with a
// short timeout; nothing here throws.
#pragma once

#include "remote/BusPlayer.h"
#include "remote/PlayerLink.h"
#include "remote/X11Windows.h"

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
    bool CreateProcess(const std::string& applicationName) override;
    void WaitForInputIdle() override;
    void BringApplicationToFront() override;
    int ShellExecute(const TWindowHandle& owner, std::string_view verb, std::string_view file, int showCmd) override;

private:
    const TBusPlayer* Player(const TWindowHandle& window) const;
    bool Alive(const TBusPlayer& player) const;
    TX11Windows::Window MainWindow(const TBusPlayer& player);

    TLResult Version(const TBusPlayer& player);
    TLResult Position(const TBusPlayer& player);
    void Command(const TBusPlayer& player, TWParam id);
    void Seek(const TBusPlayer& player, bool forward);
    void HandOver(const TBusPlayer& player, TWParam byte);

    std::map<std::string, TBusPlayer> FPlayers; // by unique name
    TX11Windows FX11;
    std::string FPending;     // bytes of a file name being handed over
    std::string FPendingFor;  // to this player
    pid_t FStarted = -1;      // the process CreateProcess started
    std::set<std::string> FBeforeStart; // player names on the bus before it
};
