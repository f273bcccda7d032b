// Line text files: lines are read split at CR, LF or CR LF, and written each
// followed by CR LF.
#pragma once

#include "platform/File.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The lines of a text: split at CR, LF or CR LF; a break at the very end
// makes no extra empty line.
std::vector<std::string> SplitLines(std::string_view text);

// The largest line file ReadLines reads.
constexpr std::int64_t MaxLineFileSize = 64 * 1024 * 1024;

// The lines of a text file (SplitLines). Only a regular file of at most
// MaxLineFileSize bytes is read (links followed). Raises EFOpenError when the
// file cannot be opened ("Cannot open file %s"), is no regular file ("...:
// not a regular file") or is larger ("...: larger than 64 MiB"); EInOutError
// when it cannot be read.
std::vector<std::string> ReadLines(const std::string& fileName);

// The bytes of a regular file of at most `limit` bytes (links followed),
// opened without blocking: EFOpenError as ReadLines raises it ("...: larger
// than N MiB" past a limit of whole MiB, else "... N bytes"), EInOutError when it cannot be read.
std::string ReadSmallFile(const std::string& fileName, std::int64_t limit);

// Writes lines into an open file at its current position, each followed by
// CR LF, collected and written in pieces of 64 KiB. Write errors raise
// EInOutError; what Add has not written yet is written by Flush.
class LineWriter {
public:
    explicit LineWriter(File& file) : FFile(file) {}
    void Add(std::string_view line);
    void Flush();

private:
    File& FFile;
    std::string FPending;
};

// Saves the file with the lines (LineWriter), whole or not at all
// (SaveWhole): on any failure the old file stays as it was and
// EFCreateError "Cannot create file %s: reason" is raised.
void WriteLines(const std::string& fileName, const std::vector<std::string>& lines);

} // namespace platform
