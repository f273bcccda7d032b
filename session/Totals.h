// The totals of the list ("Calculate"): the size of every file and its
// playing time, each file read with an analyser of its own (the tag panel's
// keeps the file last selected). A long job: it reports before each entry
// and stops there when asked.
#pragma once

#include "platform/DateTime.h"
#include "session/Job.h"
#include "session/List.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace session {

struct TTotals {
    std::int64_t Bytes = 0;     // in 64 bits: a list past 2 GiB shows its true size
    platform::TDateTime Time = 0;
    std::int64_t Done = 0;      // entries gone through (all unless stopped)
    std::int64_t Count = 0;     // entries when it began
    // The files that could not be read, "PATH: reason"; they are left out.
    std::vector<std::string> Failures;
    bool Stopped() const { return Done < Count; }
};

// `reasonOf(path, errno)` words why a file could not be read.
TTotals Totals(const TList& list, TJob& job, const std::function<std::string(const std::string&, int)>& reasonOf);

} // namespace session
