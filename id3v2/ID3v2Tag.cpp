#include "id3v2/ID3v2Tag.h"

#include "id3v2/FrameCodec.h"
#include "id3v2/TagLayout.h"
#include "id3v2/WriteGroup.h"
#include "id3v2/WritePlan.h"
#include "platform/Errors.h"
#include "platform/File.h"
#include "platform/Path.h"
#include "platform/Rollback.h"
#include "platform/SafeReplace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <stdexcept>

namespace id3v2 {

namespace {

constexpr std::int64_t kV1Size = id3v1::BlockSize;
// What a read of both tags takes from the start of a file at once.
constexpr std::int64_t kHeadBytes = 4096;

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
    platform::rollback::SettleFor(path); // an interrupted in-place write first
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
// kernel where it can, otherwise through an aligned buffer. Where the file
// system can share blocks (Btrfs, XFS) and the two offsets agree modulo its
// block size, the kernel clones the blocks from the first aligned offset on
// instead of copying them: the bytes before it go in a call of their own.
void CopyRange(int from, std::int64_t offset, std::int64_t length, int to)
{
    loff_t in = offset;
    std::int64_t head = (platform::rollback::PageSize - offset % platform::rollback::PageSize) % platform::rollback::PageSize;
    while (length > 0) {
        const std::int64_t step = std::min<std::int64_t>(head > 0 ? head : length, 1 << 30);
        const ssize_t n = ::copy_file_range(from, &in, to, nullptr, static_cast<std::size_t>(std::min(step, length)), 0);
        head = std::max<std::int64_t>(head - std::max<ssize_t>(n, 0), 0);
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
TRawTag ReadForWrite(const ReadAtFn& read, std::int64_t size, const TTagWrite& request)
{
    const FrameUseFn frames = FramesForWrite(request);
    return ReadRawTag(
        read, size, [&](const TFrameHead& f) { return f.Version == 2 ? TFrameUse::Load : frames(f); }, {.KeepImage = true});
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
    const std::int64_t size = file.Facts.st_size;
    // The head of the file read at once: the header and a tag that fits in
    // it (and, for a small file, the ID3v1 block) come from there.
    std::string head;
    try {
        head.resize(static_cast<std::size_t>(std::min<std::int64_t>(size, kHeadBytes)));
        head.resize(read(head.data(), head.size(), 0));
    } catch (const platform::EInOutError& e) {
        return path + ": " + e.what();
    }
    const TReadAt cached = [&](void* buffer, std::size_t count, std::int64_t offset) -> std::size_t {
        if (offset >= 0 && static_cast<std::size_t>(offset) + count <= head.size()) {
            std::memcpy(buffer, head.data() + offset, count);
            return count;
        }
        return read(buffer, count, offset);
    };
    if (std::string e = ReadID3v2(path, cached, size, tag); !e.empty())
        return e;
    try {
        id3v1::TBlock block;
        if (v1 && size > kV1Size && cached(block.data(), block.size(), size - kV1Size) == block.size() &&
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

namespace {

// The file's tag with every frame loaded, for `use`; an error text or empty.
std::string ReadWholeTag(const std::string& path, const std::function<void(const TRawTag&)>& use)
{
    TReadFile file;
    if (std::string e = Open(path, file); !e.empty())
        return path + ": " + e;
    try {
        const TRawTag tag = ReadRawTag(Reader(file.Fd), file.Facts.st_size,
                                       [](const TFrameHead&) { return TFrameUse::Load; }, {.KeepImage = true});
        if (!tag.Damage.empty())
            return path + ": " + tag.Damage;
        use(tag);
    } catch (const std::exception& e) {
        return path + ": " + e.what();
    }
    return {};
}

} // namespace

std::string ListFrames(const std::string& path, int& version, std::vector<TFrameEntry>& frames)
{
    version = 0;
    frames.clear();
    return ReadWholeTag(path, [&](const TRawTag& tag) {
        version = tag.Version;
        frames = DescribeFrames(tag);
    });
}

std::string ConversionDrops(const std::string& path, int version, std::vector<std::string>& ids)
{
    ids.clear();
    return ReadWholeTag(path, [&](const TRawTag& tag) { ids = DroppedByConversion(tag, version); });
}

std::string ReadPictures(const std::string& path, std::vector<TPicture>& pictures)
{
    pictures.clear();
    return ReadWholeTag(path, [&](const TRawTag& tag) { pictures = PicturesOf(tag); });
}

std::optional<platform::rollback::TRange> Changed(std::string_view before, std::string_view after, std::int64_t offset)
{
    std::size_t first = 0, end = before.size();
    while (first < end && before[first] == after[first])
        ++first;
    if (first == end)
        return std::nullopt;
    while (end > first && before[end - 1] == after[end - 1])
        --end;
    return platform::rollback::TRange{offset + static_cast<std::int64_t>(first), std::string(before.substr(first, end - first)),
                                      std::string(after.substr(first, end - first))};
}

namespace {

using platform::rollback::PageSize;
using platform::rollback::TRange;

bool InOnePage(const TRange& r)
{
    return r.Offset / PageSize == (r.Offset + static_cast<std::int64_t>(r.Old.size()) - 1) / PageSize;
}

// Whether every field of the ID3v1 block that changes is one the request
// sets to a text, which the new ID3v2 tag then holds: a reader that prefers
// the ID3v2 tag and takes what it lacks from the ID3v1 block sees the new
// tags once the ID3v2 bytes are written, before the block is.
bool V1ChangesHeldByV2(const unsigned char* before, const unsigned char* after, const TTagWrite& request)
{
    namespace v1 = id3v1;
    using Field = std::optional<std::string> TTagWrite::*;
    struct TField {
        std::size_t Offset, Size;
        Field Set, Or;
    };
    static const TField kFields[] = {
        {v1::TitleOffset, v1::TextSize, &TTagWrite::Title, nullptr},
        {v1::ArtistOffset, v1::TextSize, &TTagWrite::Artist, nullptr},
        {v1::AlbumOffset, v1::TextSize, &TTagWrite::Album, nullptr},
        {v1::YearOffset, v1::YearSize, &TTagWrite::Year, nullptr},
        {v1::CommentOffset, v1::CommentSize - 1, &TTagWrite::Comment, nullptr},
        {v1::TrackOffset, 1, &TTagWrite::Track, &TTagWrite::Comment}, // the track, or the comment's last byte
        {v1::GenreOffset, 1, &TTagWrite::Genre, nullptr},
    };
    auto given = [&](Field f) { return f && (request.*f) && !(request.*f)->empty(); };
    if (std::memcmp(before, after, v1::MarkerSize) != 0)
        return false;
    for (const TField& f : kFields)
        if (std::memcmp(before + f.Offset, after + f.Offset, f.Size) != 0 && !given(f.Set) && !given(f.Or))
            return false;
    return true;
}

// The bytes a write changes where they stand, when it can be made in
// place: the file keeps its size and its audio its place, and the changes
// lie in one page of the ID3v2 tag and, besides it, in the ID3v1 block
// (written second). Empty when it cannot.
std::vector<TRange> InPlaceRanges(const platform::TReplaceTarget& file, const TRawTag& old, const std::string& newTag,
                                  const TTagWrite& request, bool hasV1, const unsigned char* oldV1)
{
    const std::int64_t size = file.Facts.st_size;
    if (old.Version == 0 || static_cast<std::int64_t>(newTag.size()) != old.End || old.End > size
        || (request.V1 == TV1Action::Set && !hasV1) || (request.V1 == TV1Action::Remove && hasV1))
        return {};
    std::string before(static_cast<std::size_t>(old.End), '\0');
    if (Reader(file.Fd)(before.data(), before.size(), 0) != before.size())
        return {};
    std::vector<TRange> ranges;
    if (auto r = Changed(before, newTag, 0))
        ranges.push_back(std::move(*r));
    if (request.V1 == TV1Action::Set && hasV1) {
        const std::string_view was(reinterpret_cast<const char*>(oldV1), kV1Size);
        const std::string_view will(reinterpret_cast<const char*>(request.V1Block.data()), kV1Size);
        if (auto r = Changed(was, will, size - kV1Size)) {
            if (!ranges.empty() && !V1ChangesHeldByV2(oldV1, request.V1Block.data(), request))
                return {};
            ranges.push_back(std::move(*r));
        }
    }
    for (const TRange& r : ranges)
        if (!InOnePage(r))
            return {};
    return ranges;
}

// Pads a new tag (built ending in zero padding, without a footer) so the
// audio after it keeps its offset modulo 4 KiB: its blocks can be shared.
void KeepAudioAlignment(std::string& tag, std::int64_t audioStart)
{
    const auto size = static_cast<std::int64_t>(tag.size());
    if (tag.size() <= HeaderSize || size == audioStart || (tag[5] & 0x10) != 0)
        return;
    const std::int64_t extra = ((audioStart - size) % PageSize + PageSize) % PageSize;
    if (size + extra - static_cast<std::int64_t>(HeaderSize) >= (std::int64_t(1) << 28))
        return;
    tag.append(static_cast<std::size_t>(extra), '\0');
    EncodeSynchsafe(static_cast<std::uint32_t>(tag.size() - HeaderSize), reinterpret_cast<unsigned char*>(&tag[6]));
}

} // namespace

namespace {

// An in-place write a crash interrupted is rolled back before the file is
// written again, in the folder of the file a link leads to.
void SettleBeforeWrite(const std::string& path)
{
    if (std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr), &std::free); real)
        platform::rollback::SettleFor(real.get());
}

} // namespace

TWritePlan PlanWrite(const std::string& path, const TTagWrite& request)
{
    TWritePlan plan;
    plan.Path = path;
    plan.File = std::make_unique<platform::TReplaceTarget>();
    platform::TReplaceTarget& file = *plan.File;
    auto finished = [&](std::string error) {
        plan.Error = error.empty() ? error : path + ": " + error;
        plan.File.reset();
        return std::move(plan);
    };
    SettleBeforeWrite(path);
    if (std::string e = platform::OpenReplaceTarget(path, file, true); !e.empty())
        return finished("not written: " + e);
    plan.Dir = platform::ExtractFilePath(file.Path);
    if (plan.Dir.size() > 1 && plan.Dir.back() == '/')
        plan.Dir.pop_back();
    const std::int64_t size = file.Facts.st_size;
    const ReadAtFn read = Reader(file.Fd);
    TRawTag old;
    unsigned char oldV1[kV1Size] = {};
    bool hasV1 = false;
    std::optional<std::string> newTag;
    try {
        old = ReadForWrite(read, size, request);
        if (!old.Damage.empty())
            return finished("not written: " + old.Damage);
        hasV1 = size - kV1Size >= std::max<std::int64_t>(old.End, 1) && read(oldV1, kV1Size, size - kV1Size) == kV1Size
            && id3v1::HasMarker(oldV1);
        newTag = ComposeTag(old, request);
    } catch (const platform::EInOutError& e) {
        return finished(std::string("not written: ") + e.what());
    } catch (const std::runtime_error& e) {
        return finished(std::string("not written: ") + e.what());
    } catch (const std::length_error& e) {
        return finished(std::string("not written: ") + e.what());
    }

    if (!newTag)
        return finished(WriteV1InPlace(file, request, hasV1, oldV1));
    KeepAudioAlignment(*newTag, old.End);

    const std::int64_t audioEnd = hasV1 ? size - kV1Size : size;
    const int sourceFd = file.Fd;
    const std::int64_t audioStart = old.End;
    std::string oldBlock(reinterpret_cast<const char*>(oldV1), hasV1 && request.V1 == TV1Action::Keep ? kV1Size : 0);
    if (request.V1 == TV1Action::Set)
        oldBlock.assign(reinterpret_cast<const char*>(request.V1Block.data()), kV1Size);
    try {
        plan.Ranges = InPlaceRanges(file, old, *newTag, request, hasV1, oldV1);
    } catch (const platform::EInOutError&) {
        plan.Ranges.clear(); // the whole write reads again and says why
    }
    plan.Kind = plan.Ranges.empty() ? TWritePlan::TKind::Whole : TWritePlan::TKind::InPlace;
    plan.NewSize = static_cast<std::int64_t>(newTag->size()) + (audioEnd - audioStart) + static_cast<std::int64_t>(oldBlock.size());
    plan.Produce = [sourceFd, audioStart, audioEnd, tag = std::move(*newTag), block = std::move(oldBlock)](int fd) {
        WriteAll(fd, tag.data(), tag.size());
        CopyRange(sourceFd, audioStart, audioEnd - audioStart, fd);
        WriteAll(fd, block.data(), block.size());
    };
    return plan;
}

std::string WriteTags(const std::string& path, const TTagWrite& request)
{
    std::string error;
    TWriteGroup group([&](const std::string&, const std::string& e) { error = e; });
    group.Add(path, request);
    group.Finish();
    return error;
}

namespace {

// The tag bytes of an open file and where its audio ends.
struct TStoredTags {
    TTagBytes Bytes;
    // Set even when the tag bytes themselves were not asked for, which is what TagBytesSize relies
    // on.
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
    SettleBeforeWrite(path);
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
