/*
 * Finds the mount point that holds a path by comparing text with the kernel's mount table.
 * ReadMounts turns the table's lines into entries, or hands over to the hook when one is set;
 * MountPointOf picks the longest match among them, and RemoveMountPoint cuts that match off.
 * Nothing is cached, so each lookup sees the mounts of that moment.
 */
#include "platform/Mounts.h"

#include "platform/Path.h"

#include <sys/sysmacros.h>

#include <cstdio>
#include <fstream>
#include <sstream>

namespace platform {

namespace {
std::function<std::vector<MountEntry>()>& Hook()
{
    static std::function<std::vector<MountEntry>()> hook;
    return hook;
}

// The mount table escapes blanks, tabs, newlines and backslashes as \ooo.
std::string Unescape(std::string_view s)
{
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        // A first digit of at most 3 keeps the value within a byte: \040 gives 0*64 + 4*8 + 0 =
        // 32, a blank. An incomplete escape is copied as it stands.
        if (s[i] == '\\' && i + 3 < s.size() && s[i + 1] >= '0' && s[i + 1] <= '3'
            && s[i + 2] >= '0' && s[i + 2] <= '7' && s[i + 3] >= '0' && s[i + 3] <= '7') {
            out += static_cast<char>((s[i + 1] - '0') * 64 + (s[i + 2] - '0') * 8 + (s[i + 3] - '0'));
            i += 3;
        } else {
            out += s[i];
        }
    }
    return out;
}

bool IsPrefixFolder(std::string_view mount, std::string_view path)
{
    if (mount == "/")
        return true;
    // The match must end at a component: "/media/usb" holds "/media/usb/a" but not "/media/usb2".
    return path.size() >= mount.size() && path.substr(0, mount.size()) == mount
        && (path.size() == mount.size() || path[mount.size()] == '/');
}
} // namespace

std::vector<MountEntry> ReadMounts()
{
    if (auto& hook = Hook())
        return hook();
    std::vector<MountEntry> mounts;
    std::ifstream in("/proc/self/mountinfo");
    std::string line;
    while (std::getline(in, line)) {
        // id parent major:minor root mountpoint options [optional...] - fstype source superoptions
        std::istringstream fields(line);
        std::string id, parent, devno, root, point, token;
        if (!(fields >> id >> parent >> devno >> root >> point))
            continue;
        // The number of optional fields varies and may be zero; only the lone "-" tells where they
        // end.
        while (fields >> token && token != "-") {
        }
        MountEntry e;
        fields >> e.FsType >> e.Source;
        e.MountPoint = Unescape(point);
        // Unescaped only after the split, since a blank restored earlier would cut the field in
        // two.
        e.Source = Unescape(e.Source);
        unsigned maj = 0, min = 0;
        if (std::sscanf(devno.c_str(), "%u:%u", &maj, &min) == 2)
            e.Device = makedev(maj, min);
        mounts.push_back(std::move(e));
    }
    return mounts;
}

std::function<std::vector<MountEntry>()> SetMountsHook(std::function<std::vector<MountEntry>()> hook)
{
    auto previous = std::move(Hook());
    Hook() = std::move(hook);
    return previous;
}

std::string MountPointOf(std::string_view path)
{
    const std::string full = ExpandFileName(path);
    std::string best = "/";
    for (const auto& m : ReadMounts()) {
        const std::string point = ExcludeTrailingPathDelimiter(m.MountPoint);
        if (!point.empty() && point.front() == '/' && IsPrefixFolder(point, full) && point.size() > best.size())
            best = point;
    }
    return best;
}

std::string RemoveMountPoint(std::string_view path)
{
    const std::string point = MountPointOf(path);
    if (point == "/")
        return std::string(path);
    const std::string full = ExpandFileName(path);
    // The mount point was matched against this same absolute form, so its length is a valid cut.
    // The mount point itself leaves nothing, which becomes "/".
    const std::string rest = full.substr(point.size());
    return rest.empty() ? std::string("/") : rest;
}

} // namespace platform
