#include "platform/LineFile.h"

#include "platform/Errors.h"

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

std::vector<std::string> ReadLines(const std::string& fileName)
{
    File file;
    if (file.Open(fileName, File::Mode::Read) != 0)
        throw EFOpenError(fileName);
    std::string text;
    char buffer[kChunk];
    while (const std::size_t got = file.Read(buffer, sizeof buffer))
        text.append(buffer, got);
    file.Close();
    return SplitLines(text);
}

void LineWriter::Add(std::string_view line)
{
    FPending += line;
    FPending += "\r\n";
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
    File file;
    if (file.Create(fileName) != 0)
        throw EFCreateError(fileName);
    LineWriter writer(file);
    for (const std::string& line : lines)
        writer.Add(line);
    writer.Flush();
    file.Close();
}

} // namespace platform
