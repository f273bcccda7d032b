// Tags from file names: a pattern (the rename patterns' syntax, parsed by
// ParsePattern) matched against the end of a path. The extension is left
// out; each "/" of the pattern matches a separator of the path, so the
// pattern's parts stand for the path's last whole components. An item
// matches non-empty text (digits only for the number items: track, year,
// disc and their totals); an item written twice matches the same text
// twice. A name the pattern matches in more than one way is ambiguous and
// gives nothing: there is no tie-break.
#pragma once

#include "session/Pattern.h"

#include <string>
#include <utility>
#include <vector>

namespace session {

// Why a parsed pattern cannot read names ("" when it can): an item that is
// no tag field (a bit rate, a file name) cannot be read from a name.
std::string NameMatchRefusal(const TPattern& pattern);

enum class TMatchState { msMatched, msNoMatch, msAmbiguous };

struct TNameMatch {
    TMatchState State = TMatchState::msNoMatch;
    // The fields read, by the items' long names ("TRACK", "ARTIST"), in the
    // order of their first place in the pattern; numbers without leading
    // zeros.
    std::vector<std::pair<std::string, std::string>> Fields;
    std::string Reason; // for a name left out
};

TNameMatch MatchName(const TPattern& pattern, const std::string& path);

} // namespace session
