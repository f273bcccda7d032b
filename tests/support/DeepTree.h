// A folder tree deeper than any path the system takes (PATH_MAX), built and
// removed through folder descriptors.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <string>
#include <vector>

namespace testsupport {

// Removes the tree `name` in the folder `at` (AT_FDCWD: a path) through
// descriptors, so a tree deeper than any path goes too.
inline void RemoveTreeAt(int at, const std::string& name)
{
    const int fd = openat(at, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        unlinkat(at, name.c_str(), 0);
        return;
    }
    std::vector<std::string> names;
    if (DIR* d = fdopendir(dup(fd))) {
        while (dirent* e = readdir(d))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
                names.emplace_back(e->d_name);
        closedir(d);
    }
    for (const std::string& n : names)
        RemoveTreeAt(fd, n);
    close(fd);
    unlinkat(at, name.c_str(), AT_REMOVEDIR);
}

// Makes the folder `top` and under it a chain of folders down to the last
// level whose path still takes the file "x.mp3", which it creates there;
// below that, `beyond` folders whose paths are too long, each holding a file
// "lost.mp3". Returns the path of x.mp3, or "" when the tree could not be made.
inline std::string MakeTooDeepTree(const std::string& top, int beyond)
{
    auto folderAt = [](int at, const std::string& name) {
        return mkdirat(at, name.c_str(), 0755) == 0 ? openat(at, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1;
    };
    auto fileAt = [](int at, const char* name) {
        const int fd = openat(at, name, O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
        return fd >= 0 && close(fd) == 0;
    };
    const std::string level(200, 'd');
    std::string reached = top;
    int fd = folderAt(AT_FDCWD, top);
    while (fd >= 0 && reached.size() + 1 + level.size() + 1 + 5 < PATH_MAX - 20) {
        const int next = folderAt(fd, level);
        close(fd);
        fd = next;
        reached += "/" + level;
    }
    bool made = fd >= 0 && fileAt(fd, "x.mp3");
    for (int i = 0; made && i < beyond; ++i) {
        // 250 bytes more cannot fit: the path passes PATH_MAX.
        const int far = folderAt(fd, std::string(250, static_cast<char>('p' + i)));
        made = far >= 0 && fileAt(far, "lost.mp3");
        if (far >= 0)
            close(far);
    }
    if (fd >= 0)
        close(fd);
    return made ? reached + "/x.mp3" : std::string();
}

} // namespace testsupport
