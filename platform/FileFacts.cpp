/*
 * Turns a stat result into DOS-style attribute bits and a packed time stamp, and finds a volume's
 * label by device number. The stamp of a path goes through the same conversion as that of a filled
 * stat, so the two agree. Label lookups share one process-wide cache behind a mutex.
 */
#include "platform/FileFacts.h"

#include "platform/DateTime.h"
#include "platform/Path.h"

#include <dirent.h>
#include <sys/sysmacros.h>

#include <map>
#include <mutex>

namespace platform {

// Exactly one of the directory, archive and system bits is set, so the result is never 0. A
// regular file ".x" with mode 0444 gives 0x01 + 0x02 + 0x20 = 0x23.
std::uint16_t AttributesOf(std::string_view name, const struct stat& st)
{
    std::uint16_t a = 0;
    if (!(st.st_mode & S_IWUSR))
        a |= faReadOnly;
    if (!name.empty() && name.front() == '.' && name != "." && name != "..")
        a |= faHidden;
    if (S_ISDIR(st.st_mode))
        a |= faDirectory;
    else if (S_ISREG(st.st_mode))
        a |= faArchive;
    else
        a |= faSysFile;
    return a;
}

std::int32_t DosStampOf(const struct stat& st)
{
    return UnixToDosDateTime(st.st_mtime);
}

std::int32_t FileAge(std::string_view path)
{
    struct stat st;
    if (stat(std::string(path).c_str(), &st) != 0 || S_ISDIR(st.st_mode))
        return -1;
    return DosStampOf(st);
}

namespace {
// udev escapes blanks and other bytes in link names as \xHH.
std::string UnescapeUdev(std::string_view s)
{
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        // All four characters must be present: "My\x20Disk" becomes "My Disk", while a cut-off
        // "\x2" is copied as it stands.
        if (s[i] == '\\' && i + 3 < s.size() && s[i + 1] == 'x') {
            const std::string hex(s.substr(i + 2, 2));
            char* end = nullptr;
            const long v = std::strtol(hex.c_str(), &end, 16);
            if (end && *end == '\0' && hex.size() == 2) {
                out += static_cast<char>(v);
                i += 3;
                continue;
            }
        }
        out += s[i];
    }
    return out;
}
} // namespace

std::string VolumeLabelOf(dev_t dev)
{
    static std::mutex lock;
    static std::map<dev_t, std::string> cache;
    std::lock_guard guard(lock);
    if (auto it = cache.find(dev); it != cache.end())
        return it->second;

    std::string label;
    const char* dir = "/dev/disk/by-label";
    if (DIR* d = opendir(dir)) {
        while (dirent* e = readdir(d)) {
            if (e->d_name[0] == '.')
                continue;
            struct stat st;
            const std::string link = std::string(dir) + "/" + e->d_name;
            // stat follows the link to the device node, and st_rdev is the device that node stands
            // for; st_dev would be the file system holding the node.
            if (stat(link.c_str(), &st) == 0 && S_ISBLK(st.st_mode) && st.st_rdev == dev) {
                label = UnescapeUdev(e->d_name);
                break;
            }
        }
        closedir(d);
    }
    // An empty label is cached too, so a device without one costs a single scan.
    cache.emplace(dev, label);
    return label;
}

} // namespace platform
