// What the program keeps of a file: size, modification stamp, attribute bits
// and the label of the volume that holds it.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// Attribute bits (the values of the scanner's attribute mask), mapped:
// read-only = no write permission for the owner; hidden = the name begins
// with '.'; directory; archive = regular file; system = any other kind
// (device, socket, FIFO); volume label = never.
enum : std::uint16_t {
    faReadOnly = 0x01,
    faHidden = 0x02,
    faSysFile = 0x04,
    faVolumeID = 0x08,
    faDirectory = 0x10,
    faArchive = 0x20,
    faAnyFile = 0x3F,
};

// Attribute bits of an entry called `name` with the facts `st`.
std::uint16_t AttributesOf(std::string_view name, const struct stat& st);

// The modification stamp of `st` in the packed DOS form (local time, never 0).
std::int32_t DosStampOf(const struct stat& st);

// Packed DOS modification stamp of the file at `path`, -1 when there is none.
std::int32_t FileAge(std::string_view path);

// The label of the file system of device `dev` (from /dev/disk/by-label),
// empty when it has none. Looked up once per device and cached.
std::string VolumeLabelOf(dev_t dev);

} // namespace platform
