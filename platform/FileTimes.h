// A file's access and modification times, read and given back (a write
// that keeps the modification time).
#pragma once

#include <ctime>
#include <string>

namespace platform {

struct TFileTimes {
    timespec Accessed{};
    timespec Modified{};
};

// The times of the file at `path` (a symbolic link followed): 0 or the errno.
int ReadFileTimes(const std::string& path, TFileTimes& times);

// Gives the file these times: 0 or the errno.
int SetFileTimes(const std::string& path, const TFileTimes& times);

} // namespace platform
