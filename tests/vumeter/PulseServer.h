// A private PulseAudio server for one test or benchmark: its own HOME and
// XDG_RUNTIME_DIR (0700), a null sink (or none), anonymous access on a unix
// socket, and PULSE_SERVER pointing this process at it. The server is
// killed with the object, and also when this process dies (parent-death
// signal), so a crashed test leaves nothing behind.
//
// Also a player: a stereo sine played into the server from a thread of its
// own through libpulse-simple.
#pragma once

#include <pulse/simple.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

class PulseServer {
public:
    static constexpr const char* SinkName = "trackmill_meter";

    // `root`: an empty private folder for HOME and the runtime folder.
    PulseServer(const std::filesystem::path& root, bool withSink)
    {
        namespace fs = std::filesystem;
        fs::create_directories(root / "home");
        fs::create_directories(root / "run");
        ::chmod((root / "run").c_str(), 0700);
        FSocket = (root / "run" / "pulse" / "native").string();
        std::string home = (root / "home").string();
        std::string run = (root / "run").string();
        std::string log = (root / "pulseaudio.log").string();

        // This process talks to the server only, with no trace in the real HOME.
        ::setenv("HOME", home.c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", run.c_str(), 1);
        ::setenv("PULSE_SERVER", ("unix:" + FSocket).c_str(), 1);

        std::vector<std::string> args = {"pulseaudio", "--daemonize=no", "-n", "--exit-idle-time=-1",
                                         "--realtime=no", "--high-priority=no", "--log-target=stderr"};
        if (withSink) args.push_back(std::string("--load=module-null-sink sink_name=") + SinkName);
        args.push_back("--load=module-native-protocol-unix auth-anonymous=1 socket=" + FSocket);
        std::vector<std::string> env = {"HOME=" + home, "XDG_RUNTIME_DIR=" + run, "PATH=/usr/bin:/bin",
                                        "LC_ALL=C"};
        std::vector<char*> argv, envp;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        for (auto& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);

        pid_t parent = ::getpid();
        FPid = ::fork();
        if (FPid == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (::getppid() != parent) ::_exit(127);
            int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (fd >= 0) {
                ::dup2(fd, 1);
                ::dup2(fd, 2);
            }
            ::execve("/usr/bin/pulseaudio", argv.data(), envp.data());
            ::_exit(127);
        }
        FReady = FPid > 0 && WaitForSocket(std::chrono::seconds(10));
    }

    ~PulseServer() { Kill(); }
    PulseServer(const PulseServer&) = delete;
    PulseServer& operator=(const PulseServer&) = delete;

    // True when the server answers on its socket.
    bool Ready() const { return FReady; }
    const std::string& Socket() const { return FSocket; }
    pid_t Pid() const { return FPid; }

    // Ends the server: politely, then by force after a bounded wait.
    void Kill(int signal = SIGTERM)
    {
        if (FPid <= 0) return;
        ::kill(FPid, signal);
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        while (::waitpid(FPid, nullptr, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() >= deadline) {
                ::kill(FPid, SIGKILL);
                ::waitpid(FPid, nullptr, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        FPid = -1;
    }

private:
    bool WaitForSocket(std::chrono::milliseconds bound)
    {
        auto deadline = std::chrono::steady_clock::now() + bound;
        while (std::chrono::steady_clock::now() < deadline) {
            if (::waitpid(FPid, nullptr, WNOHANG) == FPid) {
                FPid = -1;
                return false;
            }
            int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_un addr{};
            addr.sun_family = AF_UNIX;
            FSocket.copy(addr.sun_path, sizeof addr.sun_path - 1);
            bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
            ::close(fd);
            if (connected) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    pid_t FPid = -1;
    bool FReady = false;
    std::string FSocket;
};

// Plays a 1 kHz stereo sine (float samples at 48 kHz, so a sample falls on
// each crest) into the server's null sink until stopped.
class SinePlayer {
public:
    SinePlayer(float left, float right) : FLeft(left), FRight(right)
    {
        FThread = std::thread([this] { Run(); });
    }
    ~SinePlayer() { Stop(); }
    SinePlayer(const SinePlayer&) = delete;
    SinePlayer& operator=(const SinePlayer&) = delete;

    void Stop()
    {
        FStop = true;
        if (FThread.joinable()) FThread.join();
    }
    bool Failed() const { return FFailed; }

private:
    void Run()
    {
        constexpr unsigned rate = 48000;
        constexpr unsigned chunkFrames = rate / 100;  // 10 ms
        pa_sample_spec spec{PA_SAMPLE_FLOAT32NE, rate, 2};
        pa_buffer_attr attr{};
        attr.maxlength = static_cast<uint32_t>(-1);
        attr.tlength = 5 * chunkFrames * 8;  // 50 ms ahead at most
        attr.prebuf = static_cast<uint32_t>(-1);
        attr.minreq = static_cast<uint32_t>(-1);
        attr.fragsize = static_cast<uint32_t>(-1);
        int error = 0;
        pa_simple* simple = pa_simple_new(nullptr, "trackmill-test", PA_STREAM_PLAYBACK, PulseServer::SinkName,
                                          "sine", &spec, nullptr, &attr, &error);
        if (!simple) {
            FFailed = true;
            return;
        }
        std::vector<float> chunk(chunkFrames * 2);
        for (unsigned i = 0; i < chunkFrames; ++i) {  // 10 whole periods per chunk
            float s = static_cast<float>(std::sin(2.0 * M_PI * 1000.0 * i / rate));
            chunk[2 * i] = FLeft * s;
            chunk[2 * i + 1] = FRight * s;
        }
        while (!FStop) {
            if (pa_simple_write(simple, chunk.data(), chunk.size() * sizeof(float), &error) < 0) {
                FFailed = true;
                break;
            }
        }
        pa_simple_free(simple);
    }

    float FLeft, FRight;
    std::atomic<bool> FStop{false};
    std::atomic<bool> FFailed{false};
    std::thread FThread;
};

} // namespace testsupport
