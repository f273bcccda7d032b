#include "id3v1/Block.h"

#include "platform/File.h"
#include "platform/Rollback.h"

#include <cstdint>
#include <exception>

namespace id3v1 {

namespace {

constexpr auto kSize = static_cast<std::int64_t>(BlockSize);

// The last 128 bytes, when the file is longer than that and they are a block.
bool ReadTrailingBlock(platform::File& file, std::int64_t size, unsigned char* block)
{
    if (size <= kSize)
        return false;
    return file.ReadAt(block, BlockSize, size - kSize) == BlockSize && HasMarker(block);
}

} // namespace

std::optional<TBlock> ReadBlockAtEnd(const std::string& path)
{
    if (!path.empty())
        platform::rollback::SettleFor(path); // an interrupted in-place write first
    platform::File file;
    if (path.empty() || file.Open(path, platform::File::Mode::Read) != 0)
        return std::nullopt;
    TBlock block{};
    try {
        if (!ReadTrailingBlock(file, file.Size(), block.data()))
            return std::nullopt;
    } catch (const std::exception&) {
        return std::nullopt;
    }
    return block;
}

void WriteBlockAtEnd(platform::File& file, const unsigned char* block)
{
    const std::int64_t size = file.Size();
    unsigned char old[BlockSize];
    const bool replace = ReadTrailingBlock(file, size, old);
    const std::int64_t at = replace ? size - kSize : size;
    try {
        file.WriteAt(block, BlockSize, at);
    } catch (...) {
        try {
            if (replace)
                file.WriteAt(old, BlockSize, at);
            else
                file.Truncate(size);
        } catch (...) {
            // The old block could not be put back: cut what is left of it,
            // so the file ends with its audio.
            try {
                file.Truncate(at);
            } catch (...) {
            }
        }
        throw;
    }
}

bool RemoveBlockAtEnd(platform::File& file)
{
    const std::int64_t size = file.Size();
    unsigned char block[BlockSize];
    if (!ReadTrailingBlock(file, size, block))
        return false;
    file.Truncate(size - kSize);
    return true;
}

} // namespace id3v1
