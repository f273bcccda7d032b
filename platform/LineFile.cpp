/*
 * Reads text files whole into memory and splits them into lines, and writes lines back through a
 * buffer. ReadLines is ReadSmallFile followed by SplitLines; WriteLines runs a LineWriter on the
 * file that SaveWhole hands it. A LineWriter does not flush when it is destroyed, so Flush must
 * follow the last Add.
 */
#include "platform/LineFile.h"

#include "platform/Errors.h"
#include "platform/SaveWhole.h"

#include <sys/stat.h>

namespace platform {

namespace {
constexpr std::size_t kChunk = 64 * 1024;
} // namespace

std::vector<std::string> SplitLines(std::string_view text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] == '\r' || text[i] == '\n') {
            lines.emplace_back(text.substr(start, i - start));
            // In "a\r\nb" this steps onto the LF, so the next line starts at 3 and no empty line
            // arises between the two.
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            start = ++i;
        } else {
            ++i;
        }
    }
    if (start < text.size())
        lines.emplace_back(text.substr(start));
    return lines;
}

std::string ReadSmallFile(const std::string& fileName, std::int64_t limit)
{
    File file;
    if (file.Open(fileName, File::Mode::Read) != 0)
        throw EFOpenError(fileName);
    const struct stat st = file.Stat();
    if (!S_ISREG(st.st_mode))
        throw EFOpenError(fileName, "not a regular file");
    // A limit of 67108864 reads "64 MiB", one of 1000 reads "1000 bytes".
    const std::string larger = limit % (1 << 20) == 0 ? "larger than " + std::to_string(limit >> 20) + " MiB"
                                                      : "larger than " + std::to_string(limit) + " bytes";
    if (st.st_size > limit)
        throw EFOpenError(fileName, larger);
    std::string bytes(static_cast<std::size_t>(st.st_size), '\0');
    bytes.resize(file.Read(bytes.data(), bytes.size()));
    char more[kChunk];
    // Picks up what the first read left and what was appended since the size was taken, so the
    // limit is tested again after each piece.
    while (const std::size_t got = file.Read(more, sizeof more)) {
        bytes.append(more, got);
        if (bytes.size() > static_cast<std::size_t>(limit))
            throw EFOpenError(fileName, larger);
    }
    return bytes;
}

std::vector<std::string> ReadLines(const std::string& fileName)
{
    return SplitLines(ReadSmallFile(fileName, MaxLineFileSize));
}

void LineWriter::Add(std::string_view line)
{
    FPending += line;
    FPending += "\r\n";
    // Lines are never split between writes, so a piece can exceed 64 KiB.
    if (FPending.size() >= kChunk)
        Flush();
}

void LineWriter::Flush()
{
    FFile.Write(FPending.data(), FPending.size());
    FPending.clear();
}

void WriteLines(const std::string& fileName, const std::vector<std::string>& lines)
{
    SaveWhole(fileName, [&](File& file) {
        LineWriter writer(file);
        for (const std::string& line : lines)
            writer.Add(line);
        // Writes the remainder that never reached 64 KiB; without it the saved file would lack its
        // end.
        writer.Flush();
    });
}

} // namespace platform
