// TXJustOne: in this process against copies of its lock, and as real
// programs: copies of a small guarded program started side by side.
#include "app/JustOne.h"
#include "platform/InstanceLock.h"

#include "QtApp.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Checks that of several guards using one lock name just one owns the lock, first with guards
// inside this process and then with copies of a small program. Guards meet when they see the same
// runtime folder and, as programs, the same file name, so RuntimeFolder and Child both set
// XDG_RUNTIME_DIR to a private folder before a guard looks for its lock. QuitPosted turns a posted
// quit into a yes or no; Child starts a copy, reads its report line by line and cleans up after
// it. environ is the list of variables Child hands on.
extern char** environ;

namespace {

using testsupport::App;

// Every test gets its own runtime folder, so locks of other runs never meet.
class RuntimeFolder {
public:
    // Must come before the guards in a test, because the folder for the lock is found through this
    // variable.
    RuntimeFolder()
    {
        Path = FDir / "run";
        std::filesystem::create_directory(Path);
        std::filesystem::permissions(Path, std::filesystem::perms::owner_all);
        setenv("XDG_RUNTIME_DIR", Path.c_str(), 1);
    }
    ~RuntimeFolder() { unsetenv("XDG_RUNTIME_DIR"); }
    testsupport::TempDir FDir;
    std::string Path;
};

// True when the application's quit was posted: an event loop started now ends
// before the fallback timer.
bool QuitPosted()
{
    // Asking also uses the quit up: the loop started here takes it, so each call tells about the
    // time since the last one. Without a posted quit a call lasts the full 300 ms.
    QTimer fallback;
    fallback.setSingleShot(true);
    bool timedOut = false;
    QObject::connect(&fallback, &QTimer::timeout, [&] {
        timedOut = true;
        QApplication::quit();
    });
    fallback.start(300);
    App().exec();
    return !timedOut;
}

TEST(JustOne, SecondGuardInTheSameUserFiresOnceAndPostsQuit)
{
    App();
    RuntimeFolder runtime;
    TXJustOne first;
    int firstFired = 0;
    first.AlreadyExist = [&](QObject*) { ++firstFired; };
    first.Loaded();
    EXPECT_TRUE(first.OwnsMutex());
    EXPECT_EQ(firstFired, 0);
    EXPECT_FALSE(QuitPosted());

    TXJustOne second;
    std::vector<QObject*> senders;
    second.AlreadyExist = [&](QObject* sender) { senders.push_back(sender); };
    second.Loaded();
    second.Loaded(); // the loaded step runs once
    EXPECT_FALSE(second.OwnsMutex());
    ASSERT_EQ(senders.size(), 1u);
    EXPECT_EQ(senders[0], &second);
    EXPECT_TRUE(QuitPosted());
    EXPECT_TRUE(first.OwnsMutex());
    EXPECT_EQ(firstFired, 0);
}

TEST(JustOne, TerminateFalseLeavesTheDecisionToTheHandler)
{
    App();
    RuntimeFolder runtime;
    TXJustOne first;
    first.Loaded();
    ASSERT_TRUE(first.OwnsMutex());

    // Both later guards load while the first still holds the lock; with Terminate off, not owning
    // it has no effect beyond the call of the handler.
    TXJustOne silent; // no handler, no terminate: runs normally
    silent.setTerminate(false);
    silent.Loaded();
    EXPECT_FALSE(silent.OwnsMutex());
    EXPECT_FALSE(QuitPosted());

    TXJustOne handled;
    handled.setTerminate(false);
    int fired = 0;
    handled.AlreadyExist = [&](QObject*) { ++fired; };
    handled.Loaded();
    EXPECT_EQ(fired, 1);
    EXPECT_FALSE(QuitPosted());
}

TEST(JustOne, ANewGuardOwnsTheLockOnceTheFirstIsGone)
{
    App();
    RuntimeFolder runtime;
    {
        // The inner block ends the first guard, and with it the lock, before the next one loads.
        TXJustOne first;
        first.Loaded();
        ASSERT_TRUE(first.OwnsMutex());
    }
    TXJustOne next;
    int fired = 0;
    next.AlreadyExist = [&](QObject*) { ++fired; };
    next.Loaded();
    EXPECT_TRUE(next.OwnsMutex());
    EXPECT_EQ(fired, 0);
}

TEST(InstanceLock, FolderAndFallbackAndAPlantedLink)
{
    RuntimeFolder runtime;
    EXPECT_EQ(platform::InstanceLockPath("trackmill"), runtime.Path + "/trackmill.lock");

    testsupport::TempDir tmp;
    setenv("TMPDIR", tmp.Path().c_str(), 1);
    // The shared folder for temporary files needs the user's number in the name, so that two users
    // do not block each other: trackmill.1000.lock for user 1000.
    const std::string fallback = tmp / ("trackmill." + std::to_string(getuid()) + ".lock");
    setenv("XDG_RUNTIME_DIR", (tmp / "gone").c_str(), 1); // a folder that is not there
    EXPECT_EQ(platform::InstanceLockPath("trackmill"), fallback);
    unsetenv("XDG_RUNTIME_DIR");
    EXPECT_EQ(platform::InstanceLockPath("trackmill"), fallback);
    {
        platform::InstanceLock lock("trackmill");
        EXPECT_TRUE(lock.Owned());
        // Two locks in one process exclude each other as well, which the guards tested above
        // depend on.
        platform::InstanceLock again("trackmill");
        EXPECT_FALSE(again.Owned());
    }
    // A link at the lock's place is never followed: no lock, as when taken.
    std::filesystem::create_symlink(tmp / "elsewhere", tmp / ("linked." + std::to_string(getuid()) + ".lock"));
    platform::InstanceLock linked("linked");
    EXPECT_FALSE(linked.Owned());
    EXPECT_FALSE(std::filesystem::exists(tmp / "elsewhere"));
    unsetenv("TMPDIR");
}

// ---- real programs ----

class Child {
public:
    Child(const std::string& program, const std::string& runtimeDir)
    {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0)
            return;
        std::vector<std::string> env;
        // Both variables are left out of the copy and added anew below, as a name occurring twice
        // would leave it open which value the child sees.
        for (char** e = environ; *e; ++e) {
            std::string entry = *e;
            if (entry.rfind("XDG_RUNTIME_DIR=", 0) != 0 && entry.rfind("QT_QPA_PLATFORM=", 0) != 0)
                env.push_back(entry);
        }
        env.push_back("XDG_RUNTIME_DIR=" + runtimeDir);
        env.push_back("QT_QPA_PLATFORM=offscreen");
        std::vector<char*> envp;
        // The pointers are taken once env is complete: another push_back could move the strings
        // and leave them dangling.
        for (auto& s : env) envp.push_back(s.data());
        envp.push_back(nullptr);
        std::string arg0 = program;
        char* argv[] = {arg0.data(), nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The pipe ends close on exec, but the duplicate made on descriptor 1 does not, so the
        // child keeps just that one.
        posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
        if (posix_spawn(&FPid, program.c_str(), &actions, nullptr, argv, envp.data()) != 0)
            FPid = -1;
        posix_spawn_file_actions_destroy(&actions);
        // With this end still open here, reading would never see the end of the output after the
        // child has gone.
        close(fds[1]);
        FOut = fds[0];
    }
    ~Child()
    {
        // A process already waited for is left alone, since the system may have given its number
        // to another.
        if (FPid > 0 && !FReaped) {
            kill(FPid, SIGKILL);
            waitpid(FPid, nullptr, 0);
        }
        if (FOut >= 0)
            close(FOut);
    }
    bool Started() const { return FPid > 0; }

    // The next line of its output, "" when none came within the bound.
    std::string ReadLine(std::chrono::milliseconds bound = std::chrono::seconds(20))
    {
        // One deadline covers the whole call, so output trickling in without a newline cannot
        // extend the wait.
        const auto deadline = std::chrono::steady_clock::now() + bound;
        for (;;) {
            if (auto nl = FBuffer.find('\n'); nl != std::string::npos) {
                std::string line = FBuffer.substr(0, nl);
                FBuffer.erase(0, nl + 1);
                return line;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                return {};
            pollfd p{FOut, POLLIN, 0};
            if (poll(&p, 1, static_cast<int>(left.count())) <= 0)
                return {};
            char chunk[256];
            const ssize_t n = read(FOut, chunk, sizeof chunk);
            if (n <= 0)
                return {};
            FBuffer.append(chunk, static_cast<size_t>(n));
        }
    }
    // Its exit status once it has ended within the bound, -1 when it still runs.
    int WaitExit(std::chrono::milliseconds bound)
    {
        const auto deadline = std::chrono::steady_clock::now() + bound;
        for (;;) {
            int status = 0;
            if (waitpid(FPid, &status, WNOHANG) == FPid) {
                FReaped = true;
                // A signal shows up as 128 plus its number, so SIGKILL (9) gives 137.
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            if (std::chrono::steady_clock::now() >= deadline)
                return -1;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    bool Running() { return WaitExit(std::chrono::milliseconds(0)) == -1; }
    void Kill(int sig) { kill(FPid, sig); }

private:
    pid_t FPid = -1;
    int FOut = -1;
    bool FReaped = false;
    std::string FBuffer;
};

std::string CopyProbe(const testsupport::TempDir& dir, const std::string& relative)
{
    const std::filesystem::path target = dir.Path() / relative;
    std::filesystem::create_directories(target.parent_path());
    // The copies keep the name given in relative, because the lock goes by the program's file
    // name: a/guarded and b/guarded meet, guarded-copy does not.
    std::filesystem::copy_file(JUSTONE_PROBE, target);
    std::filesystem::permissions(target, std::filesystem::perms::owner_all);
    return target.string();
}

TEST(JustOneProgram, SecondCopyEndsFirstRunsRenamedCopyRunsKilledCopyLeavesNoLock)
{
    testsupport::TempDir dir;
    const std::string runtime = dir / "run";
    std::filesystem::create_directory(runtime);
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
    const std::string inA = CopyProbe(dir, "a/guarded");
    const std::string inB = CopyProbe(dir, "b/guarded");
    const std::string renamed = CopyProbe(dir, "a/guarded-copy");

    auto first = std::make_unique<Child>(inA, runtime);
    ASSERT_TRUE(first->Started());
    // Waiting for this line proves the first copy has the lock before the second starts; otherwise
    // either could win.
    ASSERT_EQ(first->ReadLine(), "owns=1");

    {   // The same file name in another folder: fires once, ends on its own.
        Child second(inB, runtime);
        ASSERT_TRUE(second.Started());
        // The handler runs inside Loaded(), so its line comes before the one about owning.
        EXPECT_EQ(second.ReadLine(), "AlreadyExist sender=1");
        EXPECT_EQ(second.ReadLine(), "owns=0");
        EXPECT_EQ(second.WaitExit(std::chrono::seconds(20)), 0);
        // What the child wrote stays in the pipe after its end, so the last line can still be
        // read.
        EXPECT_EQ(second.ReadLine(std::chrono::seconds(1)), "ended fired=1");
    }
    EXPECT_TRUE(first->Running());

    {   // Another file name runs beside the first.
        Child beside(renamed, runtime);
        ASSERT_TRUE(beside.Started());
        EXPECT_EQ(beside.ReadLine(), "owns=1");
        EXPECT_TRUE(beside.Running());
    }
    EXPECT_TRUE(first->Running());

    // A first copy that is killed leaves nothing behind.
    first->Kill(SIGKILL);
    // The next copy may not start until the killed one is really gone, because the lock is held
    // until then.
    EXPECT_EQ(first->WaitExit(std::chrono::seconds(20)), 128 + SIGKILL);
    first.reset();
    Child next(inB, runtime);
    ASSERT_TRUE(next.Started());
    EXPECT_EQ(next.ReadLine(), "owns=1");
    EXPECT_TRUE(next.Running());
}

} // namespace
