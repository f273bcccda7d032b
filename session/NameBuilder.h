// The new path a pattern gives one file: its folders and name under the
// folder the file is in, never above it. Values are value text: "/", zero
// bytes, control characters and bytes that are not UTF-8 in a value become
// the chosen replacement, so no value makes a folder. The file keeps its
// extension as it is (".MP3" stays ".MP3").
#pragma once

#include "session/Pattern.h"

#include <optional>
#include <string>
#include <string_view>

namespace session {

// The values of one file for the items of a pattern.
class TNameValues {
public:
    virtual ~TNameValues() = default;
    // The bare value of the item with this long name ("TITLE"), tidied (no
    // leading or trailing blanks); none when the file has no such value.
    virtual std::optional<std::string> Value(std::string_view keyword) const = 0;
};

struct TNameOptions {
    // Names that Windows and FAT drives accept: \ : * ? " < > | and trailing
    // dots and blanks are replaced, each part is cut to 255 bytes in whole
    // UTF-8 characters (the name keeping its extension).
    bool FatSafe = false;
    std::string ReplaceWith = "-";
};

// Why a replacement text cannot be used ("" when it can): it holds "/", a
// zero byte or a control character, or (FAT-safe) one of the replaced
// characters, or it is not UTF-8.
std::string ReplacementRefusal(std::string_view text, bool fatSafe);

enum class TNameProblem {
    npNone,
    npMissing, // a value is missing
    npRefused, // a value or part is refused: empty, ".", "..", a leading "."
    npTooLong, // a part over 255 bytes, or the path over the platform's limit
};

struct TBuiltName {
    std::string Path;                // the new path (empty with a problem)
    std::vector<std::string> Parts;  // its folders and name under the file's folder
    TNameProblem Problem = TNameProblem::npNone;
    std::string Reason;              // why not, for a problem
};

// Longest part a file system takes, in bytes.
constexpr std::size_t MaxNameBytes = 255;

TBuiltName BuildName(const TPattern& pattern, const TNameValues& values, const std::string& oldPath,
                     const TNameOptions& options);

} // namespace session
