// A compiled file-name mask. '*' stands for any run of characters (none
// included), '?' for exactly one character, "[...]" for one character of the
// set (ranges written "a-z"; a '-' first or last is itself a member), "[!...]"
// for one character outside it. Letters a to z are compared without regard
// to case. A character is one UTF-8 code point (a byte that is not valid
// UTF-8 counts as one character). The whole name must match.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace filescan {

class TMask {
public:
    // Compiles `mask`; a set whose ']' is missing raises platform::EMaskError
    // "'%s' is an invalid mask at (%d)" with the 1-based position where the
    // ']' was looked for.
    explicit TMask(std::string_view mask);

    bool Matches(std::string_view name) const;
    const std::string& Text() const { return FText; }

private:
    enum class Kind : std::uint8_t { Literal, AnyChar, AnyRun, Set };
    struct Range {
        char32_t Low, High;
    };
    struct State {
        Kind K;
        bool Negate = false;
        char32_t Ch = 0;              // Literal: the character, a-z folded to lower case
        std::uint64_t Ascii[2] = {0, 0}; // Set: members below 128 (both cases of letters)
        std::vector<Range> Others;    // Set: members from 128 up
    };
    bool SetHas(const State& s, char32_t c) const;
    bool StateMatches(const State& s, char32_t c) const;

    std::string FText;
    std::vector<State> FStates;
    // "*" followed by literals only (as "*.mp3"): matched by its suffix.
    bool FSuffixOnly = false;
    std::string FSuffix; // lower-cased ASCII suffix when FSuffixOnly
};

} // namespace filescan
