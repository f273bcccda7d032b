// Track and disc numbers as tags hold them: "N" or "N/TOTAL".
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace session {

struct TNumberPair {
    std::uint32_t Number = 0;
    std::optional<std::uint32_t> Total;
};

// "N" or "N/TOTAL": one to nine decimal digits each, no blanks or signs,
// neither of them 0. Anything else gives none.
std::optional<TNumberPair> ParseNumberPair(std::string_view text);

// The track byte of an ID3v1.1 block for a tag's track text: its number
// when it is 1 to 255, otherwise 0 (no track).
unsigned char V1TrackOf(std::string_view text);

} // namespace session
