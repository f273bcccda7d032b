/*
 * Reads the 128 bytes at the end of a file and returns them only when the marker opens them;
 * exceptions from reading become an empty result.
 */
#include "platform/ID3v1Block.h"

#include "platform/File.h"
#include "platform/Rollback.h"

#include <cstdint>
#include <exception>

namespace platform::id3v1 {

std::optional<TBlock> ReadBlockAtEnd(const std::string& path)
{
    if (!path.empty())
        rollback::SettleFor(path); // an interrupted in-place write first
    File file;
    if (path.empty() || file.Open(path, File::Mode::Read) != 0)
        return std::nullopt;
    TBlock block{};
    constexpr auto n = static_cast<std::int64_t>(BlockSize);
    try {
        const std::int64_t size = file.Size();
        // For 1000 bytes the read starts at 872; a short read counts as no block.
        if (size <= n || file.ReadAt(block.data(), block.size(), size - n) != block.size() || !HasMarker(block.data()))
            return std::nullopt;
    } catch (const std::exception&) {
        return std::nullopt;
    }
    return block;
}

} // namespace platform::id3v1
