// Tag writes of many files, synced together. Each write is planned as its
// file is added (read, new tag made) and made with the next writes of the
// group, at most 100 files or 256 MiB of whole files at a time:
// - in place, where the file keeps its size and the changed bytes lie in
//   one 4 KiB page of the ID3v2 tag (and, besides it, in the ID3v1 block):
//   the old and new bytes go to the folder's rollback records (one append
//   and sync per folder), then each file gets one write per range;
// - otherwise whole: a new file beside each old one;
// then one sync of each file system (syncfs; a group of one file syncs the
// file alone), the new files renamed over the old ones, each folder synced
// once, the rollback records removed. After a kill at any moment each file
// holds its old tags or its new ones; after a power cut the same once the
// rollback records are settled (platform/Rollback.h).
#pragma once

#include "id3v2/ID3v2Tag.h"

#include <functional>
#include <memory>
#include <string>

namespace id3v2 {

class TWriteGroup {
public:
    // `done(path, error)` is called once for each added file, when its
    // write is finished: an empty error, or a message as WriteTags gives.
    using TDone = std::function<void(const std::string& path, const std::string& error)>;
    explicit TWriteGroup(TDone done);
    ~TWriteGroup(); // finishes what was added
    TWriteGroup(const TWriteGroup&) = delete;
    TWriteGroup& operator=(const TWriteGroup&) = delete;

    // Plans the write; it is made now or with a later one.
    void Add(const std::string& path, const TTagWrite& request);
    // Makes every write added and not yet made.
    void Finish();

private:
    struct TImpl;
    std::unique_ptr<TImpl> F;
};

} // namespace id3v2
