// The command line of a desktop entry, as the Desktop Entry Specification
// runs it: the Exec value's string escapes undone, the result split into
// arguments by its quoting rules, the field codes removed or filled. The
// arguments are run as they are, never through a shell.
//
//   Exec=vlc --started-from-file %U          -> {"vlc", "--started-from-file"}
//   Exec="/opt/My Player/play" --name=%c %f  -> {"/opt/My Player/play", "--name=My Player"}
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform {

// What the field codes %i, %c and %k stand for.
struct TDesktopEntryFacts {
    std::string Icon;     // the Icon key ("" for none: %i gives nothing)
    std::string Name;     // the Name key (%c)
    std::string Location; // the desktop file's path (%k)
};

// The arguments of an Exec value started without files: %f %F %u %U give
// nothing (a word that was only such a code is dropped), %i gives "--icon"
// and the icon, %c the name, %k the location, %% a percent sign; the
// deprecated %d %D %n %N %v %m and unknown codes give nothing. Empty when
// the value is empty or its quoting is broken (an unclosed quote).
std::vector<std::string> ExecArguments(std::string_view exec, const TDesktopEntryFacts& facts = {});

// A command line for people to read: the arguments joined by blanks, an
// argument with blanks, quotes or backslashes in double quotes.
std::string CommandLineText(const std::vector<std::string>& arguments);

} // namespace platform
