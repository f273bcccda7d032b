// The values a rename takes from a file: its tag texts as the window shows
// them (ID3v2 first, then ID3v1, in the ID3v1 character set), and, only
// when the pattern asks for one, the values of its audio stream and file
// facts as the template engine gives them (file name, duration, bit rate).
#pragma once

#include "session/RenamePlan.h"
#include "session/TagEdit.h"

namespace session {

// Whether the keyword is one of the tag values (read without analysing the
// audio stream).
bool IsTagKeyword(std::string_view keyword);

// The tag value of the keyword ("TITLE") as the window shows it, tidied
// (no leading or trailing blanks); none when the file has none.
std::optional<std::string> ShownValue(const TPresentTags& tags, std::string_view keyword);

// Reads files for a pattern.
TReadValues FileValuesReader(const TPattern& pattern);

} // namespace session
