#include "platform/InstanceLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace platform {

std::string ExecutableFileName()
{
    char buffer[PATH_MAX + 1];
    const ssize_t n = ::readlink("/proc/self/exe", buffer, PATH_MAX);
    if (n <= 0)
        return {};
    std::string path(buffer, static_cast<size_t>(n));
    // A program whose file was replaced or removed while it runs.
    static const std::string deleted = " (deleted)";
    if (path.size() > deleted.size() && path.compare(path.size() - deleted.size(), deleted.size(), deleted) == 0)
        path.resize(path.size() - deleted.size());
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string InstanceLockPath(std::string_view name)
{
    // The runtime folder when it is really this user's folder (a variable
    // left over from another user's session is not).
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    struct stat st {};
    if (runtime && *runtime == '/' && ::stat(runtime, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid())
        return std::string(runtime) + "/" + std::string(name) + ".lock";
    const char* tmp = std::getenv("TMPDIR");
    std::string folder = (tmp && *tmp == '/') ? tmp : "/tmp";
    return folder + "/" + std::string(name) + "." + std::to_string(::getuid()) + ".lock";
}

InstanceLock::InstanceLock(std::string_view name)
{
    if (name.empty() || name.find('/') != std::string_view::npos)
        return;
    const std::string path = InstanceLockPath(name);
    // Never follow a link planted in a shared folder, and keep the lock out
    // of the programs this one starts (the player must not inherit it).
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::getuid()) {
        ::close(fd);
        return;
    }
    int rc;
    do
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        ::close(fd);
        return;
    }
    FFd = fd;
}

InstanceLock::~InstanceLock() { Release(); }

void InstanceLock::Release()
{
    if (FFd >= 0) {
        ::close(FFd);
        FFd = -1;
    }
}

} // namespace platform
