// The ID3v2 reader and writer on arbitrary file contents: the input is
// written to a file, its tag read, a title written and the file read again.
// Whatever the input, the bytes after the old tag stay the bytes after the
// new one.
#include "id3v2/ID3v2Tag.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

namespace {

const std::string& FilePath()
{
    static const std::string path = [] {
        char pattern[] = "/tmp/trackmill-fuzz-XXXXXX";
        if (!mkdtemp(pattern))
            std::abort();
        return std::string(pattern) + "/in.mp3";
    }();
    return path;
}

std::size_t TagEnd(const std::string& b)
{
    auto u = [&](int i) { return static_cast<std::size_t>(static_cast<unsigned char>(b[i])); };
    if (b.size() < 10 || b.compare(0, 3, "ID3") != 0 || u(3) < 2 || u(3) > 4 || u(4) == 0xFF
        || ((u(6) | u(7) | u(8) | u(9)) & 0x80))
        return 0;
    if (u(3) == 4 && (u(5) & 0x10)) // a footer follows
        return std::min(b.size(), 20 + (u(6) << 21 | u(7) << 14 | u(8) << 7 | u(9)));
    return std::min(b.size(), 10 + (u(6) << 21 | u(7) << 14 | u(8) << 7 | u(9)));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    std::ofstream(FilePath(), std::ios::binary | std::ios::trunc) << input;
    id3v2::TID3v2Tag tag;
    if (!id3v2::ReadID3v2(FilePath(), tag).empty())
        std::abort();
    id3v2::TTagWrite w;
    w.Title = "Fuzzed title";
    w.Genre = "Rock";
    w.V2 = id3v2::TV2Action::Create;
    if (id3v2::WriteTags(FilePath(), w).empty()) {
        std::ifstream in(FilePath(), std::ios::binary);
        const std::string out((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (!id3v2::ReadID3v2(FilePath(), tag).empty() || tag.Title != "Fuzzed title")
            std::abort();
        // The bytes after the tag (audio, ID3v1 block) are unchanged unless
        // the tag is a compressed 2.2 one, which is never written.
        if (input.size() > 0 && out.substr(TagEnd(out)) != input.substr(TagEnd(input)))
            std::abort();
    }
    return 0;
}
