#include "session/Totals.h"

#include "mpegaudio/MPEGAudio.h"
#include "platform/File.h"

#include <climits>

namespace session {

namespace {

// Loads `path` into `audio` and gives the file's size in bytes, or -1 with
// the errno of a file that cannot be opened in `error`.
std::int64_t FileSizeOf(mpegaudio::TMPEGAudio& audio, const std::string& path, int& error)
{
    const std::int32_t result = audio.setFileName(path);
    if (result != 0) {
        error = mpegaudio::ResultErrno(result);
        return -1;
    }
    const std::int32_t length = audio.Info.FileLength;
    // The record holds no length for files of 5 bytes or fewer, and a
    // clamped one from 2 GiB on: ask the file itself.
    if (length > 5 && length < INT32_MAX)
        return length;
    platform::File file;
    if ((error = file.Open(path, platform::File::Mode::Read)) != 0)
        return -1;
    return file.Size();
}

} // namespace

TTotals Totals(const TList& list, TJob& job, const std::function<std::string(const std::string&, int)>& reasonOf)
{
    TTotals totals;
    mpegaudio::TMPEGAudio audio;
    // Taken once: no command removes entries while this one runs.
    totals.Count = list.Count();
    for (; totals.Done < totals.Count && job.Step(totals.Done, totals.Count); ++totals.Done) {
        const std::string path = list.Get(static_cast<int>(totals.Done));
        int error = 0;
        const std::int64_t size = FileSizeOf(audio, path, error);
        if (size < 0) {
            totals.Failures.push_back(path + ": " + reasonOf(path, error));
            continue;
        }
        totals.Bytes += size;
        totals.Time += audio.DurationTime();
    }
    return totals;
}

} // namespace session
