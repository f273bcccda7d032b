// Open commands from the freedesktop MIME database: the default handler of a
// MIME type and its Exec line, turned into an open command, a command line
// with "%1" where the file goes, such as  "/usr/bin/audacious" "%1".
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Desktop-file id of the default handler (`xdg-mime query default TYPE`),
// "" when there is none.
std::string DefaultHandlerOf(std::string_view mimeType);

// Replaces DefaultHandlerOf for tests; an empty function restores it.
std::function<std::string(std::string_view)> SetMimeQueryHook(std::function<std::string(std::string_view)> hook);

// The Exec line of the desktop entry `desktopId`, searched in
// $XDG_DATA_HOME/applications and each $XDG_DATA_DIRS/applications; "" when
// not found.
std::string DesktopEntryExec(std::string_view desktopId);

// An Exec line as an open command: the program resolved to its full
// path on PATH and quoted, the field codes %f %F %u %U as "%1", other field
// codes dropped, other arguments kept ("%%" is a percent sign).
std::string RegistryStyleCommand(std::string_view execLine);

// Desktop-file ids registered for `mimeType`, the most wanted first, as the
// freedesktop MIME database lists them: the default applications, then the
// added associations of each mimeapps.list ($XDG_CONFIG_HOME, $XDG_CONFIG_DIRS,
// then the applications folders of $XDG_DATA_HOME and $XDG_DATA_DIRS; a
// desktop's own "DESKTOP-mimeapps.list" before the plain one), then the
// entries of each applications folder's mimeinfo.cache. Removed associations
// are left out (defaults excepted); each id appears once.
std::vector<std::string> RegisteredHandlersOf(std::string_view mimeType);

// The open command of the default handler of `mimeType`, "" when there is
// none. A desktop entry of this program itself is never taken: when it is
// the default, the next registered handler that has an entry is.
std::string OpenCommandFor(std::string_view mimeType);

// The program path of an open command: cut before the first
// "%1", every double quote dropped, nothing trimmed.
std::string StripOpenCommand(std::string_view command);

// How the default handler of a MIME type is started without a file: its
// desktop entry's Exec value as arguments (platform/DesktopExec.h), and the
// entry's Path key as the working folder. No arguments when there is no
// handler (this program's own entry is passed over as in OpenCommandFor).
// While a test replaces OpenCommandFor, the words of its command without
// "%1".
struct TStartCommand {
    std::vector<std::string> Arguments;
    std::string WorkingDir; // "" keeps the caller's
    std::string Entry;      // the desktop file
};
TStartCommand StartCommandFor(std::string_view mimeType);

// Replaces OpenCommandFor for tests; an empty function restores it.
std::function<std::string(std::string_view)> SetOpenCommandHook(std::function<std::string(std::string_view)> hook);

} // namespace platform
