// Inside the module: a tag write planned from the file as read, before
// anything is written. A plan is finished at once (nothing to write, an
// error, or the ID3v1 block alone), or writes in place (a few changed
// bytes where they stand, under a rollback record), or writes the whole
// file anew beside the old one. TWriteGroup runs the plans.
#pragma once

#include "id3v2/ID3v2Tag.h"
#include "id3v2/TagLayout.h"
#include "platform/Rollback.h"
#include "platform/SafeReplace.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace id3v2 {

struct TWritePlan {
    enum class TKind { Finished, InPlace, Whole };
    TKind Kind = TKind::Finished;
    std::string Path;  // as given
    std::string Error; // Finished: the result
    std::unique_ptr<platform::TReplaceTarget> File; // opened as the writers' rules say
    std::string Dir;   // its folder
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
