// The CPU time a process has spent, from /proc/PID/stat, for the benchmarks
// that measure other processes of their own session beside themselves.
#pragma once

#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

// utime + stime of a process in seconds (0 = this process); -1 when gone.
inline double CpuSeconds(pid_t pid)
{
    std::ifstream stat("/proc/" + (pid == 0 ? std::string("self") : std::to_string(pid)) + "/stat");
    std::string line;
    if (!std::getline(stat, line))
        return -1;
    const auto paren = line.rfind(')');
    std::vector<std::string> fields;
    std::string field;
    for (char c : line.substr(paren + 2)) {
        if (c == ' ') {
            fields.push_back(field);
            field.clear();
        } else {
            field += c;
        }
    }
    fields.push_back(field);
    // After the name: state is field 3, utime 14 and stime 15 (1-based).
    const double ticks = std::stod(fields[11]) + std::stod(fields[12]);
    return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}
