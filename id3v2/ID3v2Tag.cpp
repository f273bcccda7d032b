#include "id3v2/ID3v2Tag.h"

#include "id3v2/FrameCodec.h"
#include "id3v2/TagLayout.h"
#include "platform/Errors.h"
#include "platform/File.h"
#include "platform/SafeReplace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace id3v2 {

namespace {

constexpr std::int64_t kV1Size = id3v1::BlockSize;

using platform::IoErrorText;

// A file opened for reading: without blocking (a FIFO or device never holds
// the open), and read only when it is a regular file.
struct TReadFile {
    int Fd = -1;
    struct stat Facts {};
    ~TReadFile()
    {
        if (Fd >= 0)
            ::close(Fd);
    }
};

// Opens the file for reading; an error text (without the path) or empty.
std::string Open(const std::string& path, TReadFile& file)
{
    file.Fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (file.Fd < 0)
        return IoErrorText(errno);
    if (::fstat(file.Fd, &file.Facts) != 0)
        return IoErrorText(errno);
    if (!S_ISREG(file.Facts.st_mode))
        return "not a regular file";
    return {};
}

ReadAtFn Reader(int fd)
{
    return [fd](void* buffer, std::size_t count, std::int64_t offset) -> std::size_t {
        std::size_t done = 0;
        while (done < count) {
            const ssize_t n = ::pread(fd, static_cast<char*>(buffer) + done, count - done, offset + static_cast<std::int64_t>(done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                throw platform::EInOutError(errno);
            if (n == 0)
                break;
            done += static_cast<std::size_t>(n);
        }
        return done;
    };
}

void WriteAll(int fd, const void* data, std::size_t count)
{
    const char* p = static_cast<const char*>(data);
    while (count > 0) {
        const ssize_t n = ::write(fd, p, count);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw platform::EInOutError(errno);
        p += n;
        count -= static_cast<std::size_t>(n);
    }
}

// Copies `length` bytes from `offset` of `from` to the end of `to`: in the
// kernel where it can, otherwise through an aligned buffer.
void CopyRange(int from, std::int64_t offset, std::int64_t length, int to)
{
    loff_t in = offset;
    while (length > 0) {
        const ssize_t n = ::copy_file_range(from, &in, to, nullptr, static_cast<std::size_t>(std::min<std::int64_t>(length, 1 << 30)), 0);
        if (n > 0) {
            length -= n;
            continue;
        }
        if (n == 0)
            throw platform::EInOutError(EIO, "the file ended early");
        if (errno == EINTR)
            continue;
        if (errno != EXDEV && errno != ENOSYS && errno != EOPNOTSUPP && errno != EINVAL)
            throw platform::EInOutError(errno);
        break;
    }
    constexpr std::size_t kChunk = 1 << 20;
    std::unique_ptr<char, decltype(&std::free)> buffer(static_cast<char*>(std::aligned_alloc(4096, kChunk)), &std::free);
    const ReadAtFn read = Reader(from);
    while (length > 0) {
        const std::size_t n = read(buffer.get(), static_cast<std::size_t>(std::min<std::int64_t>(length, kChunk)), in);
        if (n == 0)
            throw platform::EInOutError(EIO, "the file ended early");
        WriteAll(to, buffer.get(), n);
        in += static_cast<std::int64_t>(n);
        length -= static_cast<std::int64_t>(n);
    }
}

// Writes the ID3v1 block in place: the tag block of the end of the file
// replaced, appended or cut. The file is opened again through its folder,
// never through a link, and must be the one that was read. An error text or
// empty.
std::string WriteV1InPlace(const platform::TReplaceTarget& file, const TTagWrite& request, bool hasV1,
                           const unsigned char* oldV1)
{
    if (request.V1 == TV1Action::Keep || (request.V1 == TV1Action::Remove && !hasV1)
        || (request.V1 == TV1Action::Set && hasV1 && std::memcmp(oldV1, request.V1Block.data(), kV1Size) == 0))
        return {};
    platform::File f;
    f.Attach(::openat(file.DirFd, file.Name.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!f.IsOpen())
        return "not written: " + IoErrorText(errno);
    struct stat now {};
    if (::fstat(f.Handle(), &now) != 0 || now.st_dev != file.Facts.st_dev || now.st_ino != file.Facts.st_ino)
        return "not written: it was replaced while it was written";
    try {
        if (request.V1 == TV1Action::Set)
            id3v1::WriteBlockAtEnd(f, request.V1Block.data());
        else
            id3v1::RemoveBlockAtEnd(f);
    } catch (const platform::EInOutError& e) {
        return std::string("not written: ") + e.what();
    }
    return {};
}

// What a write reads of the old tag: the field frames (every frame of a 2.2
// tag, which is converted) and the tag's bytes.
TRawTag ReadForWrite(const ReadAtFn& read, std::int64_t size)
{
    const FrameUseFn fields = FieldFrames(true);
    return ReadRawTag(
        read, size, [&](const TFrameHead& f) { return f.Version == 2 ? TFrameUse::Load : fields(f); }, {.KeepImage = true});
}

} // namespace

std::string ReadID3v2(const std::string& path, TID3v2Tag& tag)
{
    return ReadID3v2(path, tag, nullptr);
}

std::string ReadID3v2(const std::string& path, TID3v2Tag& tag, std::optional<id3v1::TBlock>* v1)
{
    tag = {};
    if (v1)
        v1->reset();
    TReadFile file;
    if (std::string e = Open(path, file); !e.empty())
        return path + ": " + e;
    const ReadAtFn read = Reader(file.Fd);
    if (std::string e = ReadID3v2(path, read, file.Facts.st_size, tag); !e.empty())
        return e;
    try {
        id3v1::TBlock block;
        if (v1 && file.Facts.st_size > kV1Size &&
            read(block.data(), block.size(), file.Facts.st_size - kV1Size) == block.size() &&
            id3v1::HasMarker(block.data()))
            *v1 = block;
    } catch (const platform::EInOutError& e) {
        return path + ": " + e.what();
    }
    return {};
}

std::string ReadID3v2(const std::string& path, const TReadAt& readAt, std::int64_t fileSize, TID3v2Tag& tag)
{
    tag = {};
    try {
        tag = DecodeFields(ReadRawTag(readAt, fileSize, FieldFrames(false)));
    } catch (const platform::EInOutError& e) {
        return path + ": " + e.what();
    }
    return {};
}

std::string WriteTags(const std::string& path, const TTagWrite& request)
{
    platform::TReplaceTarget file;
    if (std::string e = platform::OpenReplaceTarget(path, file, true); !e.empty())
        return path + ": not written: " + e;
    const std::int64_t size = file.Facts.st_size;
    const ReadAtFn read = Reader(file.Fd);
    TRawTag old;
    unsigned char oldV1[kV1Size] = {};
    bool hasV1 = false;
    std::optional<std::string> newTag;
    try {
        old = ReadForWrite(read, size);
        if (!old.Damage.empty())
            return path + ": not written: " + old.Damage;
        hasV1 = size - kV1Size >= std::max<std::int64_t>(old.End, 1) && read(oldV1, kV1Size, size - kV1Size) == kV1Size
            && id3v1::HasMarker(oldV1);
        newTag = ComposeTag(old, request);
    } catch (const platform::EInOutError& e) {
        return path + ": not written: " + e.what();
    } catch (const std::runtime_error& e) {
        return path + ": not written: " + e.what();
    } catch (const std::length_error& e) {
        return path + ": not written: " + e.what();
    }

    if (!newTag) {
        std::string e = WriteV1InPlace(file, request, hasV1, oldV1);
        return e.empty() ? e : path + ": " + e;
    }

    const std::int64_t audioEnd = hasV1 ? size - kV1Size : size;
    bool replaced = false;
    const std::string e = platform::ReplaceTarget(file, [&](int fd) {
        WriteAll(fd, newTag->data(), newTag->size());
        CopyRange(file.Fd, old.End, audioEnd - old.End, fd);
        if (request.V1 == TV1Action::Set)
            WriteAll(fd, request.V1Block.data(), kV1Size);
        else if (request.V1 == TV1Action::Keep && hasV1)
            WriteAll(fd, oldV1, kV1Size);
    }, &replaced);
    return e.empty() ? e : path + (replaced ? ": " : ": not written: ") + e;
}

namespace {

// The tag bytes of an open file and where its audio ends.
struct TStoredTags {
    TTagBytes Bytes;
    std::int64_t V2End = 0;
    std::int64_t AudioEnd = 0;
};

TStoredTags ReadStored(int fd, std::int64_t size, bool withV2 = true)
{
    const ReadAtFn read = Reader(fd);
    TStoredTags stored;
    const TRawTag raw = ReadRawTag(read, size, [](const TFrameHead&) { return TFrameUse::Skip; });
    if (raw.Claimed > size)
        throw std::runtime_error(raw.Damage);
    stored.V2End = raw.Version ? std::min(raw.End, size) : 0;
    stored.Bytes.V2.resize(withV2 ? static_cast<std::size_t>(stored.V2End) : 0);
    if (read(stored.Bytes.V2.data(), stored.Bytes.V2.size(), 0) != stored.Bytes.V2.size())
        throw platform::EInOutError(EIO, "the file ended early");
    unsigned char v1[kV1Size] = {};
    stored.AudioEnd = size;
    if (size - kV1Size >= std::max<std::int64_t>(stored.V2End, 1) && read(v1, kV1Size, size - kV1Size) == kV1Size &&
        id3v1::HasMarker(v1)) {
        stored.Bytes.V1.assign(reinterpret_cast<const char*>(v1), kV1Size);
        stored.AudioEnd = size - kV1Size;
    }
    return stored;
}

} // namespace

std::string ReadTagBytes(const std::string& path, TTagBytes& tags)
{
    tags = {};
    TReadFile file;
    if (std::string e = Open(path, file); !e.empty())
        return path + ": " + e;
    try {
        tags = ReadStored(file.Fd, file.Facts.st_size).Bytes;
    } catch (const std::exception& e) {
        return path + ": " + e.what();
    }
    return {};
}

std::int64_t TagBytesSize(const std::string& path)
{
    TReadFile file;
    if (!Open(path, file).empty())
        return -1;
    try {
        const TStoredTags stored = ReadStored(file.Fd, file.Facts.st_size, false);
        return stored.V2End + static_cast<std::int64_t>(stored.Bytes.V1.size());
    } catch (const std::exception&) {
        return -1;
    }
}

std::string RestoreTagBytes(const std::string& path, const TTagBytes& tags)
{
    if (!tags.V1.empty() && (tags.V1.size() != kV1Size || tags.V1.compare(0, 3, "TAG") != 0))
        return path + ": not written: not an ID3v1 block";
    platform::TReplaceTarget file;
    if (std::string e = platform::OpenReplaceTarget(path, file, true); !e.empty())
        return path + ": not written: " + e;
    TStoredTags now;
    try {
        now = ReadStored(file.Fd, file.Facts.st_size);
    } catch (const std::exception& e) {
        return path + ": not written: " + e.what();
    }
    if (now.Bytes.V2 == tags.V2) {
        // The ID3v2 tag stands as it was: the ID3v1 block alone, in place.
        TTagWrite request;
        request.V1 = tags.V1.empty() ? TV1Action::Remove : TV1Action::Set;
        if (!tags.V1.empty())
            std::memcpy(request.V1Block.data(), tags.V1.data(), kV1Size);
        unsigned char oldV1[kV1Size] = {};
        if (!now.Bytes.V1.empty())
            std::memcpy(oldV1, now.Bytes.V1.data(), kV1Size);
        std::string e = WriteV1InPlace(file, request, !now.Bytes.V1.empty(), oldV1);
        return e.empty() ? e : path + ": " + e;
    }
    bool replaced = false;
    const std::string e = platform::ReplaceTarget(file, [&](int fd) {
        WriteAll(fd, tags.V2.data(), tags.V2.size());
        CopyRange(file.Fd, now.V2End, now.AudioEnd - now.V2End, fd);
        WriteAll(fd, tags.V1.data(), tags.V1.size());
    }, &replaced);
    return e.empty() ? e : path + (replaced ? ": " : ": not written: ") + e;
}

} // namespace id3v2
