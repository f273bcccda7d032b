/*
 * Reads a number with an optional total from tag text, strictly: a bad total makes the number
 * before it unusable too.
 */
#include "session/NumberPair.h"

namespace session {

namespace {

std::optional<std::uint32_t> Positive(std::string_view digits)
{
    // Nine digits reach 999999999, which fits 32 bits; ten could overflow.
    if (digits.empty() || digits.size() > 9)
        return std::nullopt;
    std::uint32_t value = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + static_cast<std::uint32_t>(c - '0');
    }
    if (value == 0)
        return std::nullopt;
    return value;
}

} // namespace

std::optional<TNumberPair> ParseNumberPair(std::string_view text)
{
    // Without a slash the whole text is the number. "3/12" gives 3 and 12; "3/", "3/0" and "3/4/5"
    // give none.
    const std::size_t slash = text.find('/');
    const std::optional<std::uint32_t> number = Positive(text.substr(0, slash));
    if (!number)
        return std::nullopt;
    TNumberPair pair{*number, std::nullopt};
    if (slash != std::string_view::npos) {
        pair.Total = Positive(text.substr(slash + 1));
        if (!pair.Total)
            return std::nullopt;
    }
    return pair;
}

unsigned char V1TrackOf(std::string_view text)
{
    const std::optional<TNumberPair> pair = ParseNumberPair(text);
    // Testing the range before the cast keeps 256 from wrapping round.
    return pair && pair->Number <= 255 ? static_cast<unsigned char>(pair->Number) : 0;
}

} // namespace session
