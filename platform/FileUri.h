// Local paths from file URIs, as file managers hand them over in a drop
// (the text/uri-list format: one URI a line, lines ending in CR LF, "#"
// lines are comments).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The local path a file URI names: "file:///a%20b.mp3" (or "file:/a%20b.mp3")
// gives "/a b.mp3".
// The host must be empty, "localhost" or this machine's host name; the
// path is percent-decoded to its bytes (which need not be UTF-8). Nothing
// for another scheme, another host, a relative or empty path, a malformed
// escape or an escaped zero byte.
std::optional<std::string> LocalPathOfFileUri(std::string_view uri);

// The local paths of a text/uri-list, in its order; lines that are not
// local file URIs are skipped.
std::vector<std::string> LocalPathsOfUriList(std::string_view uriList);

} // namespace platform
