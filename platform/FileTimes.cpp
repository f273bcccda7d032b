/*
 * Carries a file's access and modification times through stat and utimensat, to the nanosecond.
 */
#include "platform/FileTimes.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

namespace platform {

int ReadFileTimes(const std::string& path, TFileTimes& times)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return errno;
    times.Accessed = st.st_atim;
    times.Modified = st.st_mtim;
    return 0;
}

int SetFileTimes(const std::string& path, const TFileTimes& times)
{
    // The order is fixed by utimensat: access time first, then modification time.
    const timespec both[2] = {times.Accessed, times.Modified};
    return ::utimensat(AT_FDCWD, path.c_str(), both, 0) == 0 ? 0 : errno;
}

} // namespace platform
