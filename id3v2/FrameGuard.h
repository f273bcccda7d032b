// What a frame must pass before TagLib parses it: compressed frames are
// inflated here, within bounds, so that a small frame that inflates to
// gigabytes costs nothing; chapter frames (CHAP, CTOC) nested deeper than a
// bound are never handed on. Plain C++ (zlib), no TagLib.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace id3v2 {

constexpr std::size_t MaxFrameInflated = std::size_t(16) << 20; // a text or picture frame
constexpr std::size_t MaxTagInflated = std::size_t(256) << 20;  // all parsed frames of a tag
constexpr int MaxChapterDepth = 32;

// What parsing one tag has cost and, once a bound is passed, why it stopped.
struct TParseBudget {
    std::size_t Inflated = 0;
    std::string Damage; // the first bound passed, e.g. "a frame inflates past 16 MiB"
};

// The frame (header and payload, of a 2.3 or 2.4 tag; 2.2 frames pass as
// they are) in a form TagLib may parse: a compressed frame inflated, its
// format flags cleared. Nothing for an encrypted frame, and for one past a
// bound or nested too deep (then `budget.Damage` says which).
std::optional<std::string> ParsableFrame(const std::string& frame, int version, TParseBudget& budget);

// Whether a comment frame's description is empty, from its flags and the
// first bytes of its payload (encoding, language, description...).
enum class TEmptyDescription { No, Maybe, Surely };
TEmptyDescription CommentDescriptionEmpty(int version, std::uint16_t flags, std::string_view head);

} // namespace id3v2
