// A later launch hands its files to the running copy, for real: the real
// program started on a private X server (with openbox) and session bus
// while a first copy runs. The first copy is the real window in this test
// process, so its list can be read; the later launches are copies of the
// program under the file name that marks them as the same program.
#include "AppFixtures.h"
#include "BusOracle.h"
#include "LaunchWatch.h"
#include "PlayerSession.h"
#include "QtApp.h"
#include "WindowHarness.h"

#include "app/Activation.h"
#include "app/HandOver.h"
#include "platform/InstanceLock.h"
#include "widgets/Maker.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFont>
#include <QTimer>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

using namespace playertest;
namespace fs = std::filesystem;

namespace {

class HandOver : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        session = new Session(true);
        if (!session->Ok)
            return;
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        app = testsupport::NewApp<QApplication>();
        QFont font(QStringLiteral("Liberation Sans"));
        font.setPixelSize(11);
        QApplication::setFont(font);
    }
    static void TearDownTestSuite()
    {
        delete app;
        delete session;
    }
    void SetUp() override { ASSERT_TRUE(session->Ok) << session->Error; }

    // The program under the file name `name`, in a folder of the session.
    static std::string ProgramNamed(const std::string& name)
    {
        const std::string path = session->Path("bin/" + name);
        if (!fs::exists(path)) {
            fs::create_directories(session->Path("bin"));
            fs::copy_file(TRACKMILL_PROGRAM, path);
        }
        return path;
    }

    // Runs a launch to its end while this process's events run: the exit
    // status (-1: killed after `timeoutMs`), the windows it mapped and how
    // long it took.
    struct Ended {
        int Status;
        int Mapped;
        qint64 Ms;
    };
    static Ended Launch(const std::vector<std::string>& argv, int timeoutMs = 15000)
    {
        MapWatch maps;
        EXPECT_TRUE(maps.Ok);
        maps.Maps();
        QElapsedTimer clock;
        clock.start();
        Child launch;
        EXPECT_TRUE(launch.Start(argv, session->Path("launch.log")));
        int mapped = 0;
        const int status = WaitForEnd(launch.Pid(), timeoutMs, [&] {
            QCoreApplication::processEvents();
            mapped += maps.Maps();
        });
        const qint64 ms = clock.elapsed();
        QCoreApplication::processEvents();
        mapped += maps.Maps();
        return {status, mapped, ms};
    }

    // A window of this process made active, so the first copy is not.
    static void ActivateAnother(QWidget& other)
    {
        other.resize(200, 100);
        other.show();
        other.activateWindow();
        ASSERT_TRUE(WaitUntil([&] { return other.isActiveWindow(); }, 5000, [] { QCoreApplication::processEvents(); }));
    }

    static Session* session;
    static QApplication* app;
};
Session* HandOver::session = nullptr;
QApplication* HandOver::app = nullptr;

// The root window's side of startup notification: the X server's time now,
// and the messages of the protocol sent to the root since it was made.
class StartupWatch {
public:
    StartupWatch()
    {
        FConnection = xcb_connect(nullptr, nullptr);
        FRoot = xcb_setup_roots_iterator(xcb_get_setup(FConnection)).data->root;
        const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_change_window_attributes(FConnection, FRoot, XCB_CW_EVENT_MASK, &mask);
        FBegin = Atom("_NET_STARTUP_INFO_BEGIN");
        FMore = Atom("_NET_STARTUP_INFO");
        FStamp = Atom("TRACKMILL_TEST_STAMP");
    }
    ~StartupWatch() { xcb_disconnect(FConnection); }
    // The server's time: that of a property change of our own.
    std::uint32_t ServerTime()
    {
        xcb_change_property(FConnection, XCB_PROP_MODE_REPLACE, FRoot, FStamp, XCB_ATOM_STRING, 8, 1, "x");
        xcb_flush(FConnection);
        while (xcb_generic_event_t* e = xcb_wait_for_event(FConnection)) {
            const bool stamp = (e->response_type & 0x7F) == XCB_PROPERTY_NOTIFY &&
                               reinterpret_cast<xcb_property_notify_event_t*>(e)->atom == FStamp;
            const std::uint32_t time = stamp ? reinterpret_cast<xcb_property_notify_event_t*>(e)->time : 0;
            Take(e);
            if (stamp)
                return time;
        }
        return 0;
    }
    // The startup notification messages received so far, each whole.
    std::vector<std::string> Messages()
    {
        while (xcb_generic_event_t* e = xcb_poll_for_event(FConnection))
            Take(e);
        return FMessages;
    }

private:
    xcb_atom_t Atom(const char* name)
    {
        xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(
            FConnection, xcb_intern_atom(FConnection, 0, static_cast<std::uint16_t>(strlen(name)), name), nullptr);
        const xcb_atom_t atom = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
        free(r);
        return atom;
    }
    void Take(xcb_generic_event_t* e)
    {
        if ((e->response_type & 0x7F) == XCB_CLIENT_MESSAGE) {
            const auto* m = reinterpret_cast<xcb_client_message_event_t*>(e);
            if (m->type == FBegin)
                FPart.clear();
            if (m->type == FBegin || m->type == FMore) {
                const char* bytes = reinterpret_cast<const char*>(m->data.data8);
                const std::size_t n = strnlen(bytes, 20);
                FPart.append(bytes, n);
                if (n < 20)
                    FMessages.push_back(FPart);
            }
        }
        free(e);
    }
    xcb_connection_t* FConnection = nullptr;
    xcb_window_t FRoot = 0;
    xcb_atom_t FBegin = 0, FMore = 0, FStamp = 0;
    std::string FPart;
    std::vector<std::string> FMessages;
};

bool WaitPumping(const std::function<bool()>& done, int timeoutMs = 5000)
{
    return WaitUntil(done, timeoutMs, [] { QCoreApplication::processEvents(); });
}

TEST(HandOverName, MakerDomainReversedAndTheExecutableName)
{
    // The maker's domain, reversed, then the program.
    std::string domain = maker::Domain;
    const auto dot = domain.find('.');
    EXPECT_EQ(std::string(HandOverInterface), domain.substr(dot + 1) + "." + domain.substr(0, dot) + ".Trackmill");
    struct Case { const char* exe; const char* name; };
    const Case cases[] = {
        {"trackmill", "example.qwsoft.Trackmill.trackmill"},
        {"trackmill-two", "example.qwsoft.Trackmill.trackmill_2dtwo"},
        {"track_mill", "example.qwsoft.Trackmill.track_5fmill"},
        {"2track", "example.qwsoft.Trackmill._2track"},
        {"tr\xc3\xa4" "ck", "example.qwsoft.Trackmill.tr_c3_a4ck"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(THandOver::BusName(c.exe), c.name) << c.exe;
    EXPECT_EQ(THandOver::BusName(std::string(90, 'a')).size(), 25u + 90u);
    EXPECT_EQ(THandOver::BusName(std::string(90, '-')), "") << "longer than a bus name may be";
}

TEST(HandOverName, StartupTimestamps)
{
    struct Case { const char* id; std::optional<std::uint32_t> time; };
    const Case cases[] = {
        {"openbox-123-host-xterm-0_TIME4242", 4242u},
        {"a_TIME1_TIME77", 77u},
        {"kde-launch-id", std::nullopt},
        {"x_TIME", std::nullopt},
        {"x_TIME12a", std::nullopt},
        {"x_TIME99999999999", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StartupTimestamp(c.id), c.time) << c.id;
}

TEST_F(HandOver, LaterLaunchesGiveTheirFilesToTheFirstWindow)
{
    testsupport::TempDir dir;
    const std::string file = dir / "one.mp3";
    const std::string folder = dir / "Album";
    const std::string playlist = dir / "mix.m3u8";
    appfixtures::WriteMp3(file, 4000);
    appfixtures::WriteMp3(folder + "/b.mp3", 4000);
    appfixtures::WriteMp3(folder + "/a.mp3", 4000);
    testsupport::WriteFile(playlist, "#EXTM3U\n./Album/b.mp3\n");
    const std::string relative = fs::relative(file, fs::current_path()).string();

    const std::string exe = platform::ExecutableFileName();
    TLaunch launch;
    launch.HandOver = std::make_unique<THandOver>(exe);
    WindowHarness w(std::move(launch));
    ASSERT_TRUE(w->XJustOne1.OwnsMutex());
    ASSERT_TRUE(w->HandOver1->Registered());
    EXPECT_TRUE(HasOwner(QString::fromStdString(THandOver::BusName(exe))));
    w->ListBox1->Assign({"A"});
    w.ClickEntry(0);
    const std::string program = ProgramNamed(exe);

    struct Case {
        const char* Name;
        std::vector<std::string> Args;
        std::vector<std::string> Added;
    } cases[] = {
        {"files, a folder and a playlist, relative made absolute", {relative, folder, playlist},
         {file, folder + "/a.mp3", folder + "/b.mp3", folder + "/b.mp3"}},
        {"no arguments", {}, {}},
    };
    std::vector<std::string> expected{"A"};
    for (const Case& c : cases) {
        QWidget other;
        ActivateAnother(other);
        std::vector<std::string> argv{program};
        argv.insert(argv.end(), c.Args.begin(), c.Args.end());
        const Ended ended = Launch(argv);
        EXPECT_EQ(ended.Status, 0) << c.Name << ": the later launch ends on its own";
        EXPECT_EQ(ended.Mapped, 0) << c.Name << ": and never shows a window";
        expected.insert(expected.end(), c.Added.begin(), c.Added.end());
        EXPECT_TRUE(WaitPumping([&] { return !w->Inserting() && w.Entries() == expected; })) << c.Name;
        EXPECT_TRUE(WaitPumping([&] { return w.Form->isActiveWindow(); })) << c.Name << ": the first window comes to the front";
        EXPECT_EQ(w->ListBox1->ItemIndex(), 0) << c.Name << ": the selection stays";
    }

    // Launched with a startup id: the first window is activated at the
    // launch's time, and the launch's startup notification ends.
    StartupWatch startup;
    QWidget other;
    ActivateAnother(other);
    const std::string id = "launcher-7-host-trackmill-0_TIME" + std::to_string(startup.ServerTime());
    setenv("DESKTOP_STARTUP_ID", id.c_str(), 1);
    const Ended ended = Launch({program, file});
    unsetenv("DESKTOP_STARTUP_ID");
    EXPECT_EQ(ended.Status, 0);
    EXPECT_EQ(ended.Mapped, 0);
    expected.push_back(file);
    EXPECT_TRUE(WaitPumping([&] { return !w->Inserting() && w.Entries() == expected; }));
    EXPECT_TRUE(WaitPumping([&] { return w.Form->isActiveWindow(); })) << "activated at the launch's time";
    EXPECT_TRUE(WaitPumping([&] {
        const auto messages = startup.Messages();
        return std::find(messages.begin(), messages.end(), "remove: ID=" + id) != messages.end();
    })) << "the startup notification ends";
    EXPECT_TRUE(w.Errors().empty());
}

// The first copy holds the lock but registers its name only later (it is
// still starting): the later launch waits for it, at most 2 s.
TEST_F(HandOver, WaitsForAFirstCopySlowToRegister)
{
    const std::string exe = "slowcopy";
    platform::InstanceLock lock(exe);
    ASSERT_TRUE(lock.Owned());
    THandOver first(exe);
    std::vector<std::string> paths;
    std::string startupId;
    int opens = 0;
    first.OnOpen = [&](THandOver*, const std::vector<std::string>& p, const std::string& id) {
        ++opens;
        paths = p;
        startupId = id;
    };
    QElapsedTimer sinceArmed;
    sinceArmed.start();
    QTimer::singleShot(700, [&] { first.Register(); });
    setenv("DESKTOP_STARTUP_ID", "launcher-1-host-trackmill-0_TIME4242", 1);
    const Ended ended = Launch({ProgramNamed(exe), "/music/a.mp3", "/music/b c.mp3"});
    unsetenv("DESKTOP_STARTUP_ID");
    EXPECT_EQ(ended.Status, 0);
    EXPECT_EQ(ended.Mapped, 0);
    // It ended only after the name appeared (counted from when the timer was
    // armed: the launch itself starts a little later).
    EXPECT_GE(sinceArmed.elapsed(), 700);
    ASSERT_TRUE(WaitPumping([&] { return opens == 1; }));
    EXPECT_EQ(paths, (std::vector<std::string>{"/music/a.mp3", "/music/b c.mp3"}));
    EXPECT_EQ(startupId, "launcher-1-host-trackmill-0_TIME4242");
}

// No first copy answers: the wait runs out after 2 s, or at once without a
// session bus; the later launch ends as it always did.
TEST_F(HandOver, EndsWhenNoFirstCopyAnswers)
{
    const std::string exe = "mutecopy";
    platform::InstanceLock lock(exe);
    ASSERT_TRUE(lock.Owned());
    const Ended waited = Launch({ProgramNamed(exe), "/music/a.mp3"});
    EXPECT_EQ(waited.Status, 0);
    EXPECT_EQ(waited.Mapped, 0);
    EXPECT_GE(waited.Ms, 2000);
    EXPECT_LT(waited.Ms, 10000);

    const std::string bus = session->BusAddress;
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    const Ended noBus = Launch({ProgramNamed(exe), "/music/a.mp3"});
    setenv("DBUS_SESSION_BUS_ADDRESS", bus.c_str(), 1);
    EXPECT_EQ(noBus.Status, 0);
    EXPECT_EQ(noBus.Mapped, 0);
    EXPECT_LT(noBus.Ms, 2000) << "without a bus there is nothing to wait for";
}

} // namespace
