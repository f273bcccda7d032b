// Inside the module: a tag write planned from the file as read, before
// anything is written. A plan is finished at once (nothing to write, an
// error, or the ID3v1 block alone), or writes in place (a few changed
// bytes where they stand, under a rollback record), or writes the whole
// file anew beside the old one. TWriteGroup runs the plans.
#pragma once

#include "id3v2/ID3v2Tag.h"
#include "id3v2/TagLayout.h"
#include "platform/Rollback.h"

#include <sys/stat.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace id3v2 {

// The file to read or write, opened through its folder: a symbolic link is
// followed, so the link stays and its target gets the new content.
struct TOpenFile {
    std::string Path; // resolved
    std::string Dir;  // its folder
    std::string Name;
    int DirFd = -1;
    int Fd = -1;
    struct stat Facts {};
    TOpenFile() = default;
    TOpenFile(const TOpenFile&) = delete;
    TOpenFile& operator=(const TOpenFile&) = delete;
    ~TOpenFile();
};

// Opens the file for reading (after settling its folder's rollback
// records); an error text (without the path) or empty.
std::string Open(const std::string& path, TOpenFile& file);
ReadAtFn Reader(int fd);
void WriteAll(int fd, const void* data, std::size_t count);

struct TWritePlan {
    enum class TKind { Finished, InPlace, Whole };
    TKind Kind = TKind::Finished;
    std::string Path;  // as given
    std::string Error; // Finished: the result
    std::unique_ptr<TOpenFile> File;
    // InPlace: the bytes to overwrite, in the order they are written. The
    // whole-file write (Produce) stands ready in case the records file
    // cannot be used.
    std::vector<platform::rollback::TRange> Ranges;
    // Whole: writes the new file's content into `fd`.
    std::function<void(int fd)> Produce;
    std::int64_t NewSize = 0;
};

TWritePlan PlanWrite(const std::string& path, const TTagWrite& request);

// The bytes that differ between `before` and `after` (the same length) of a
// file whose region starts at `offset`, or none.
std::optional<platform::rollback::TRange> Changed(std::string_view before, std::string_view after, std::int64_t offset);

} // namespace id3v2
