// What the window's batch write benchmarks share: the files they write,
// the tagger they run beside the window, and their timing helpers.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

namespace batchbench {

using Clock = std::chrono::steady_clock;

inline double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// 40 frames at 128 kbit/s and an ID3v1 block; with `v2`, an ID3v2.3 tag
// with a title and an artist in front (about 17 KB).
inline std::string Mp3Bytes(int n, bool v2)
{
    std::string audio(40 * 417, '\0');
    for (std::size_t at = 0; at + 4 <= audio.size(); at += 417)
        audio.replace(at, 4, "\xFF\xFB\x90\x64");
    auto field = [](std::string text, std::size_t size) {
        text.resize(size, '\0');
        return text;
    };
    const std::string title = "Title " + std::to_string(n);
    std::string v1 = "TAG" + field(title, 30) + field("Artist", 30) + field("Album", 30) + "2001" +
                     field("", 30) + '\x11';
    std::string head;
    if (v2) {
        auto frame = [](const std::string& id, const std::string& text) {
            const std::size_t size = text.size() + 1;
            std::string bytes = id;
            for (int shift = 24; shift >= 0; shift -= 8)
                bytes += static_cast<char>((size >> shift) & 0xFF);
            return bytes + std::string(2, '\0') + '\0' + text;
        };
        const std::string body = frame("TIT2", title) + frame("TPE1", "Artist") + std::string(256, '\0');
        const std::size_t size = body.size();
        head = std::string("ID3\x03\x00\x00", 6);
        for (int shift = 21; shift >= 0; shift -= 7)
            head += static_cast<char>((size >> shift) & 0x7F);
        head += body;
    }
    return head + audio + v1;
}

// Runs `program OPTION VALUE FILES...` with its output to /dev/null; its
// wait status.
inline int RunTagger(const std::string& program, const std::string& option, const std::string& value,
                     const std::vector<std::string>& files)
{
    std::vector<std::string> args{program, option, value};
    args.insert(args.end(), files.begin(), files.end());
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) {
        std::perror("posix_spawn");
        std::exit(1);
    }
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
}

inline double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace batchbench
