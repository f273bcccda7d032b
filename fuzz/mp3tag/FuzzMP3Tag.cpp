// The tag decoding on arbitrary file contents: the input is written to a
// file and read through TMP3Tag, and its last 128 bytes are decoded alone.
#include "mp3tag/MP3Tag.h"

#include "platform/Errors.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

const std::string& FilePath()
{
    // Initialized on the first call only, so all inputs of a process reuse one directory and
    // overwrite the same file.
    static const std::string path = [] {
        char pattern[] = "/tmp/trackmill-fuzz-XXXXXX";
        if (!mkdtemp(pattern))
            std::abort();
        return std::string(pattern) + "/in.mp3";
    }();
    return path;
}

void Check(bool ok)
{
    if (!ok)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size >= 128) {
        std::array<unsigned char, 128> block;
        std::memcpy(block.data(), data + size - 128, 128);
        const mp3tag::TagBlock t = mp3tag::DecodeTagBlock(block);
        Check(t.TagID.size() <= 3 && t.Title.size() <= 30 && t.Comment.size() <= 30 && t.Year.size() <= 4);
        Check(t.Title.empty() || t.Title.str().back() != ' ');
        // The genre must be the raw last byte, whatever its value, even when the block lacks the
        // TAG mark.
        Check(t.GenreID == block[127]);
    }

    {
        // The inner scope closes the stream, which flushes the data before the tag reads the file.
        std::ofstream out(FilePath(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    mp3tag::TMP3Tag tag;
    int errors = 0, names = 0;
    tag.onError = [&](mp3tag::TMP3Tag*, const std::string&) { ++errors; };
    tag.onFileNameChange = [&](mp3tag::TMP3Tag*) { ++names; };
    tag.setFilename(FilePath());
    // Setting the name must notify once, and an error is reported exactly when no valid tag was
    // found.
    Check(names == 1 && errors == (tag.Valid() ? 0 : 1));
    // The size must exceed 128: a file that is just a 128-byte block is not valid. Testing the
    // size first also keeps the pointer inside the input.
    Check(tag.Valid() == (size > 128 && std::memcmp(data + size - 128, "TAG", 3) == 0));
    Check(tag.Valid() || tag.GenreID() == 12);
    return 0;
}
