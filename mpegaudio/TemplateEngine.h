// Pieces of the text template engine shared by TMPEGAudio::FormatText and
// FormatItem: tidying of item fields and the layout of a value in a column.
// All texts are UTF-8; widths count characters.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mpegaudio {

// Cut at the first zero byte, drop trailing zero bytes and blanks, drop
// leading blanks; with `upper`, letters a to z become upper case.
std::string TidyField(std::string_view text, bool upper);

// Lays `value` out in `width` characters: 'L' value then fill, 'R' fill then
// value, 'C' centred (the smaller half of the fill before), each cutting a
// longer value to its first `width` characters; 'T' the value unchanged.
// `fill` is one UTF-8 character.
std::string LayOut(std::string_view value, char alignment, int width, std::string_view fill);

// A keyword of the engine's table, as FormatItem knows it.
struct TTemplateKeyword {
    std::string_view Name; // the long name ("TITLE"); empty for a number (a character code)
    int Width;             // the default width
    char Align;            // the default alignment
};

// The keyword that a tidied, upper-cased word names (a long or a short
// name, or a number); none for an unknown word.
std::optional<TTemplateKeyword> FindTemplateKeyword(std::string_view word);

// The pieces of an item's options between the delimiters (",", or ",:" for
// the second reading); consecutive delimiters give empty pieces.
std::vector<std::string_view> SplitItemOptions(std::string_view text, std::string_view delimiters);

} // namespace mpegaudio
