// Arbitrary bytes as a file: the frame search, the tag read, and a tag
// write and removal, which may only ever change the last 128 bytes.
// The first input byte chooses the search limit; the rest is the file.
#include "mpegaudio/AudioTags.h"
#include "mpegaudio/MPEGAudio.h"
#include "mpegaudio/MPEGHeader.h"
#include "platform/File.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

int MemoryFile()
{
    static const int fd = memfd_create("fuzz.mp3", 0);
    return fd;
}

void Check(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "broken: %s\n", what);
        std::abort();
    }
}

std::string Contents(int fd)
{
    std::string s(static_cast<std::size_t>(lseek(fd, 0, SEEK_END)), '\0');
    Check(pread(fd, s.data(), s.size(), 0) == static_cast<ssize_t>(s.size()), "read back");
    return s;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const int fd = MemoryFile();
    const std::int32_t limit = data[0] < 128 ? 0 : (data[0] - 128) * 37;
    const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    if (ftruncate(fd, 0) != 0 || pwrite(fd, bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size()))
        return 0;
    const std::string path = "/proc/self/fd/" + std::to_string(fd);

    mpegaudio::TMPEGAudio a;
    a.SearchLimit = limit;
    a.Template = "%T%%A%%ALB%%Y%%CMNT%%G%%D%%DF%%LM%%V%%LY%%M%%BR%%FL%%VD%%VBR%";
    Check(a.setFileName(path) == 0, "load");
    const auto n = static_cast<std::int64_t>(bytes.size());
    if (a.IsValid()) {
        Check(a.FirstFramePos >= 0 && a.FirstFramePos + 4 <= n, "frame inside the file");
        // The search starts after the ID3v2 tags, and there the first
        // candidate is tried whatever the limit.
        platform::File file;
        Check(file.Open(path, platform::File::Mode::Read) == 0, "open");
        mpegaudio::ScanBuffer in(file, n);
        const std::int64_t start = mpegaudio::AudioStart(in);
        Check(a.FirstFramePos >= start, "frame after the leading tags");
        Check(limit == 0 || a.FirstFramePos <= limit - 3 || a.FirstFramePos == start, "frame within the limit");
        const auto* p = reinterpret_cast<const unsigned char*>(bytes.data()) + a.FirstFramePos;
        mpegaudio::TMPEGInfo first = a.Info;
        Check(mpegaudio::DecodeHeader(std::uint32_t(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3], first), "first header valid");
    } else if (n > 5) {
        Check(a.FirstFramePos == n + 1, "no frame: position after the end");
        Check(a.Info.BitRate == 0 && a.Info.Version == 0 && a.Info.Duration == 0 && !a.Info.VBR, "no frame: stream fields 0");
    }

    // Writing and removing the tag leave everything before the last block alone.
    const bool hadTag = n > 128 && bytes.compare(bytes.size() - 128, 3, "TAG") == 0;
    const std::size_t audio = hadTag ? bytes.size() - 128 : bytes.size();
    a.Info.Title = "Fuzz";
    Check(a.WriteTag() == 0, "write");
    std::string after = Contents(fd);
    Check(after.size() == audio + 128, "one block at the end");
    Check(after.compare(0, audio, bytes, 0, audio) == 0, "audio untouched by the write");
    Check(a.RemoveTag() == 0, "remove");
    after = Contents(fd);
    Check(after.size() == (audio + 128 > 128 ? audio : audio + 128), "block removed");
    Check(after.compare(0, audio, bytes, 0, audio) == 0, "audio untouched by the removal");
    return 0;
}
