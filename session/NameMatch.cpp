/*
 * Reads tag fields out of a path by matching a pattern against its last components. MatchName
 * collects as many components as the pattern has parts, and TMatcher searches them depth first,
 * trying each possible end of an item and counting complete matches up to two. Exactly one match
 * gives fields; no match, a second match or a search past its step bound gives a reason instead. A
 * pattern must pass NameMatchRefusal first, because the matching code uses the field looked up for
 * an item without testing it.
 */
#include "session/NameMatch.h"

#include "platform/Path.h"

#include <algorithm>
#include <cstdint>
#include <unordered_set>

namespace session {

namespace {

struct TFieldItem {
    std::string_view Keyword;
    bool Digits;
};

// Decides both which items NameMatchRefusal accepts and which ones match digits only and lose
// their leading zeros.
const TFieldItem kFieldItems[] = {
    {"TITLE", false}, {"ARTIST", false},  {"ALBUM", false},       {"YEAR", true},      {"COMMENT", false},
    {"GENRE", false}, {"TRACK", true},    {"TRACKTOTAL", true},   {"DISC", true},      {"DISCTOTAL", true},
    {"ALBUMARTIST", false}, {"COMPOSER", false},
};

const TFieldItem* FieldItem(std::string_view keyword)
{
    for (const TFieldItem& item : kFieldItems)
        if (item.Keyword == keyword)
            return &item;
    return nullptr;
}

bool IsContinuation(char c)
{
    return (static_cast<unsigned char>(c) & 0xc0) == 0x80;
}

// Finds the ways the parts match the components; stops counting at two.
// A place (part, piece, position) that led to no match is remembered, so
// adjacent items cost pieces × length² at most, not length^items. Where an
// item is written twice the rest of a match depends on what the first one
// bound, so nothing is remembered and the search has a bound on its steps.
class TMatcher {
public:
    // The pattern is held by reference and the components are views, so the texts behind them must
    // outlive the matcher. There must be a component for each part, as Step indexes both alike.
    TMatcher(const TPattern& pattern, std::vector<std::string_view> components)
        : FPattern(pattern), FComponents(std::move(components))
    {
        std::vector<std::string_view> seen;
        for (const auto& part : FPattern.Parts)
            for (const TPatternPiece& piece : part)
                if (piece.IsItem) {
                    // A repeat in another part counts too, since bindings last across parts.
                    if (std::find(seen.begin(), seen.end(), piece.Item.Keyword) != seen.end())
                        FRepeats = true;
                    seen.push_back(piece.Item.Keyword);
                }
    }

    // Whether the search gave up at its bound (only with an item written twice).
    bool TooLong() const { return FSteps > kMaxSteps; }

    // The number of ways (0, 1 or 2 meaning "more than one"); the first
    // way's bindings are kept.
    int Run()
    {
        Part(0);
        return FWays;
    }
    const std::vector<std::pair<std::string, std::string>>& Found() const { return FFound; }

private:
    void Part(std::size_t part)
    {
        if (FWays >= 2)
            return;
        // The first way is copied because FBound is emptied again as the search unwinds. The
        // search goes on after it to learn whether there is a second.
        if (part == FPattern.Parts.size()) {
            if (++FWays == 1)
                FFound = FBound;
            return;
        }
        Piece(part, 0, 0);
    }

    void Piece(std::size_t part, std::size_t piece, std::size_t pos)
    {
        // Once the bound is passed, each further call returns here, so the search unwinds quickly
        // and TooLong stays true.
        if (FWays >= 2 || ++FSteps > kMaxSteps)
            return;
        // Part, piece and position share one key: 16 bits, 16 bits and 32 bits. Larger numbers
        // would run into each other and mark the wrong place dead.
        const std::uint64_t place = (static_cast<std::uint64_t>(part) << 48) | (static_cast<std::uint64_t>(piece) << 32) | pos;
        if (!FRepeats && FDead.count(place))
            return;
        // An unchanged count means nothing from this place on matched. A place that did lead to a
        // match is not marked, so reaching it by another route counts as a second way.
        const int before = FWays;
        Step(part, piece, pos);
        if (!FRepeats && FWays == before)
            FDead.insert(place);
    }

    void Step(std::size_t part, std::size_t piece, std::size_t pos)
    {
        const auto& pieces = FPattern.Parts[part];
        const std::string_view text = FComponents[part];
        // The pieces must use up the whole component; text left over is no match.
        if (piece == pieces.size()) {
            if (pos == text.size())
                Part(part + 1);
            return;
        }
        const TPatternPiece& p = pieces[piece];
        if (!p.IsItem) {
            if (text.compare(pos, p.Text.size(), p.Text) == 0)
                Piece(part, piece + 1, pos + p.Text.size());
            return;
        }
        const std::string& keyword = p.Item.Keyword;
        // An item already bound matches only the same bytes again: a track read as "01" does not
        // match "1" later on.
        auto bound = std::find_if(FBound.begin(), FBound.end(), [&](const auto& b) { return b.first == keyword; });
        if (bound != FBound.end()) {
            if (text.compare(pos, bound->second.size(), bound->second) == 0)
                Piece(part, piece + 1, pos + bound->second.size());
            return;
        }
        const bool digits = FieldItem(keyword)->Digits;
        // Starts at one byte, so an item is never empty. For "%A% - %T%" on "A - B - C" the artist
        // can end after "A" or after "A - B"; both lead to a match, which makes the name
        // ambiguous.
        for (std::size_t end = pos + 1; end <= text.size() && FWays < 2; ++end) {
            // A longer text would hold this character too, so no later end can succeed.
            if (digits && (text[end - 1] < '0' || text[end - 1] > '9'))
                break;
            if (end < text.size() && IsContinuation(text[end]))
                continue; // never half a character
            // The binding is in place only while the rest is tried; taking it off again lets the
            // next end start from the same state.
            FBound.emplace_back(keyword, std::string(text.substr(pos, end - pos)));
            Piece(part, piece + 1, end);
            FBound.pop_back();
        }
    }

    static constexpr std::uint64_t kMaxSteps = 2'000'000;

    const TPattern& FPattern;
    std::vector<std::string_view> FComponents;
    std::vector<std::pair<std::string, std::string>> FBound, FFound;
    std::unordered_set<std::uint64_t> FDead;
    bool FRepeats = false;
    std::uint64_t FSteps = 0;
    int FWays = 0;
};

// "007" becomes "7", and a text of zeros only becomes "0" rather than empty.
std::string WithoutLeadingZeros(const std::string& digits)
{
    const std::size_t first = digits.find_first_not_of('0');
    return first == std::string::npos ? "0" : digits.substr(first);
}

} // namespace

std::string NameMatchRefusal(const TPattern& pattern)
{
    for (const auto& part : pattern.Parts)
        for (const TPatternPiece& piece : part)
            if (piece.IsItem && !FieldItem(piece.Item.Keyword))
                return "The item \"" + piece.Item.Written + "\" is no tag field: it cannot be read from a name";
    return {};
}

TNameMatch MatchName(const TPattern& pattern, const std::string& path)
{
    TNameMatch match;
    // The path's last components, the extension left out of the last.
    std::string name = platform::ExtractFileName(path);
    // The component pushed below is a view of `name`, so `name` must not change after this.
    name.resize(name.size() - platform::ExtractFileExt(name).size());
    std::vector<std::string_view> components;
    std::string_view rest(path);
    rest = rest.substr(0, rest.rfind('/') == std::string_view::npos ? 0 : rest.rfind('/'));
    components.push_back(name);
    // Goes from the file name towards the root. For "/music/Abba/01.mp3" and two parts it takes
    // "01" and "Abba", and the reversal below puts them in pattern order; a fourth part would find
    // no folder left.
    while (components.size() < pattern.Parts.size()) {
        if (rest.empty()) {
            match.Reason = "the path has fewer folders than the pattern";
            return match;
        }
        const std::size_t slash = rest.rfind('/');
        components.push_back(slash == std::string_view::npos ? rest : rest.substr(slash + 1));
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(0, slash);
    }
    std::reverse(components.begin(), components.end());
    TMatcher matcher(pattern, components);
    const int ways = matcher.Run();
    // Asked before the count is used: a search cut short may have missed ways, so its 0 or 1
    // proves nothing.
    if (matcher.TooLong()) {
        match.Reason = "the pattern takes too long to match this name";
        return match;
    }
    if (ways == 0) {
        match.Reason = "the name does not match the pattern";
        return match;
    }
    if (ways > 1) {
        match.State = TMatchState::msAmbiguous;
        match.Reason = "ambiguous: the pattern matches the name in more than one way";
        return match;
    }
    match.State = TMatchState::msMatched;
    for (const auto& [keyword, value] : matcher.Found())
        match.Fields.emplace_back(keyword, FieldItem(keyword)->Digits ? WithoutLeadingZeros(value) : value);
    return match;
}

} // namespace session
