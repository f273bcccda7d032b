// A folder's files for the list ("Folder", and a folder dropped or handed
// over): the scanner walks it as the caller set it up (masks, recursion),
// reporting each folder to the job, and stops at the next entry once the
// job is to stop, keeping what it has found. A long job.
#pragma once

#include "filescan/FilesScn.h"
#include "session/Job.h"

#include <cstdint>
#include <string>
#include <vector>

namespace session {

struct TFolderLoad {
    std::vector<std::string> Entries; // the scanner's list itself, not a copy
    std::int32_t Count = 0;
    bool Stopped = false;
    // Folders whose path the system cannot take, skipped.
    std::int32_t TooDeep = 0;
};

// The scanner's settings for a folder of the list: *.mp3, recursive,
// unsorted, regular files (links to them included), events handled during
// the walk, no sizes.
void ListScannerSettings(filescan::TFilesScan& scanner);

// Scans `folder`. Each folder goes to the scanner's own OnProcess when it has
// one, else to the job's Show; the scanner's OnEndProcess runs as usual.
TFolderLoad LoadFolder(filescan::TFilesScan& scanner, const std::string& folder, TJob& job);

} // namespace session
