/*
 * Compiles a file-name mask once into a list of states, then tests names against that list without
 * going back to the mask text. The constructor and the general matcher read characters through the
 * same decoder, so malformed bytes count the same way in both. Mask literals are folded when
 * compiled and name characters when compared, while a set stores both cases of its letters and
 * takes the name character as it is. A mask made of a leading star and ASCII literals bypasses the
 * states and is compared with the last bytes of the name.
 */
#include "filescan/Masks.h"

#include "platform/Errors.h"

namespace filescan {

namespace {

constexpr char32_t Fold(char32_t c)
{
    return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c;
}

// The code point at `i` and the number of bytes it takes. A byte that does
// not start a valid sequence stands for itself, shifted out of the way of
// real code points (0x110000 + byte).
char32_t Decode(std::string_view s, std::size_t i, std::size_t& length)
{
    const auto b0 = static_cast<unsigned char>(s[i]);
    length = 1;
    if (b0 < 0x80)
        return b0;
    std::size_t n = 0;
    char32_t c = 0;
    char32_t min = 0;
    if ((b0 & 0xE0) == 0xC0) { n = 1; c = b0 & 0x1F; min = 0x80; }
    else if ((b0 & 0xF0) == 0xE0) { n = 2; c = b0 & 0x0F; min = 0x800; }
    else if ((b0 & 0xF8) == 0xF0) { n = 3; c = b0 & 0x07; min = 0x10000; }
    else return 0x110000 + b0;
    // A sequence cut off by the end of the text: only its lead byte is consumed, and the next call
    // starts at the byte after it.
    if (i + n >= s.size())
        return 0x110000 + b0;
    for (std::size_t k = 1; k <= n; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80)
            return 0x110000 + b0;
        c = (c << 6) | (b & 0x3F);
    }
    // Refuses overlong forms, surrogates and values past the Unicode range. For example C0 AF
    // gives 0x2F, below the minimum 0x80, so C0 stands for itself as 0x1100C0.
    if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return 0x110000 + b0;
    length = n + 1;
    return c;
}

std::size_t CharCount(std::string_view s)
{
    std::size_t count = 0, len = 0;
    for (std::size_t i = 0; i < s.size(); i += len, ++count)
        Decode(s, i, len);
    return count;
}

} // namespace

TMask::TMask(std::string_view mask) : FText(mask)
{
    std::size_t i = 0, len = 0;
    while (i < mask.size()) {
        const char32_t c = Decode(mask, i, len);
        i += len;
        State s{};
        if (c == '*') {
            // Adjacent stars collapse into one state, so "**.mp3" still qualifies for the suffix
            // test below.
            if (!FStates.empty() && FStates.back().K == Kind::AnyRun)
                continue;
            s.K = Kind::AnyRun;
        } else if (c == '?') {
            s.K = Kind::AnyChar;
        } else if (c == '[') {
            s.K = Kind::Set;
            // Counts code points rather than bytes: for "[ab" the position reported is 4, one past
            // the last character.
            auto unclosed = [&] { throw platform::EMaskError(mask, static_cast<int>(CharCount(mask) + 1)); };
            if (i < mask.size() && mask[i] == '!') {
                s.Negate = true;
                ++i;
            }
            for (;;) {
                if (i >= mask.size())
                    unclosed();
                char32_t low = Decode(mask, i, len);
                i += len;
                if (low == ']')
                    break;
                char32_t high = low;
                if (i < mask.size() && mask[i] == '-') {
                    if (i + 1 >= mask.size())
                        unclosed();
                    // A '-' right before ']' is not consumed here; the next round reads it as a
                    // member of its own.
                    if (mask[i + 1] != ']') {
                        high = Decode(mask, i + 1, len);
                        i += 1 + len;
                    }
                }
                // A range may straddle 128: "[a-é]" sets the bits 97 to 127 here and adds 128 to
                // 0xE9 to Others. A reversed range such as "[z-a]" adds nothing.
                for (char32_t k = low; k <= high && k < 128; ++k)
                    s.Ascii[k / 64] |= std::uint64_t{1} << (k % 64);
                if (high >= 128)
                    s.Others.push_back({low < 128 ? 128 : low, high});
            }
            // Letters a to z without regard to case.
            for (char32_t k = 'a'; k <= 'z'; ++k) {
                const char32_t u = k - ('a' - 'A');
                const bool in = (s.Ascii[k / 64] >> (k % 64) & 1) || (s.Ascii[u / 64] >> (u % 64) & 1);
                if (in) {
                    s.Ascii[k / 64] |= std::uint64_t{1} << (k % 64);
                    s.Ascii[u / 64] |= std::uint64_t{1} << (u % 64);
                }
            }
        } else {
            s.K = Kind::Literal;
            s.Ch = Fold(c);
        }
        FStates.push_back(std::move(s));
    }

    // "*" followed by ASCII literals only: a suffix test on the bytes.
    if (!FStates.empty() && FStates.front().K == Kind::AnyRun) {
        bool literal = true;
        std::string suffix;
        // The loop stops at the first state that is not an ASCII literal, and the partial suffix
        // is then dropped. A lone "*" leaves an empty suffix, which matches every name.
        for (std::size_t k = 1; k < FStates.size() && literal; ++k) {
            literal = FStates[k].K == Kind::Literal && FStates[k].Ch < 128;
            suffix += static_cast<char>(FStates[k].Ch);
        }
        if (literal) {
            FSuffixOnly = true;
            FSuffix = std::move(suffix);
        }
    }
}

bool TMask::SetHas(const State& s, char32_t c) const
{
    if (c < 128)
        return s.Ascii[c / 64] >> (c % 64) & 1;
    for (const Range& r : s.Others)
        if (c >= r.Low && c <= r.High)
            return true;
    return false;
}

bool TMask::StateMatches(const State& s, char32_t c) const
{
    switch (s.K) {
    case Kind::Literal: return Fold(c) == s.Ch;
    case Kind::AnyChar: return true;
    case Kind::Set: return SetHas(s, c) != s.Negate;
    case Kind::AnyRun: break;
    }
    return false;
}

bool TMask::Matches(std::string_view name) const
{
    if (FSuffixOnly) {
        if (name.size() < FSuffix.size())
            return false;
        // Comparing bytes is enough: the suffix is pure ASCII, and an ASCII byte never occurs
        // inside a multi-byte UTF-8 sequence.
        const char* p = name.data() + (name.size() - FSuffix.size());
        for (std::size_t k = 0; k < FSuffix.size(); ++k)
            if (static_cast<char>(Fold(static_cast<unsigned char>(p[k]))) != FSuffix[k])
                return false;
        return true;
    }

    // One state per character, '*' any run: the last '*' met is widened by
    // one character whenever the states after it fail.
    const std::size_t n = FStates.size();
    std::size_t si = 0, ni = 0, len = 0;
    // n + 1 means that no star has been met, since the state after a star is at most n.
    std::size_t starState = n + 1, starName = 0;
    while (ni < name.size()) {
        if (si < n && FStates[si].K == Kind::AnyRun) {
            starState = ++si;
            starName = ni;
            continue;
        }
        if (si < n) {
            const char32_t c = Decode(name, ni, len);
            if (StateMatches(FStates[si], c)) {
                ++si;
                ni += len;
                continue;
            }
        }
        // With "a*bc" on "abbc", the star first takes nothing, 'c' fails against the second 'b',
        // and the retry with the star holding one 'b' succeeds. Only the latest star needs
        // retrying.
        if (starState <= n) {
            Decode(name, starName, len);
            starName += len;
            ni = starName;
            si = starState;
            continue;
        }
        return false;
    }
    // Trailing stars may match nothing; any other state left over means the name was too short.
    while (si < n && FStates[si].K == Kind::AnyRun)
        ++si;
    return si == n;
}

} // namespace filescan
