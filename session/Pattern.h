// Rename patterns: text and template items (%KEYWORD[,A[,W[,F]]]%, or A:W),
// with "/" between the folders and the name a file gets under its own
// folder. The items and their options are those of the template engine
// (mpegaudio/TemplateEngine.h), but a pattern is checked strictly: what the
// engine would let pass (an unknown item, a lone "%", options it would
// ignore) is an error naming its position. An item without options gives
// its bare value; alignment, width and fill lay it out as the engine does.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace session {

// One item of a pattern.
struct TPatternItem {
    std::string Keyword;     // the engine's long name: "TITLE", "TRACK"
    std::string Written;     // as written, percent signs included: "%TR,R,2,0%"
    char Align = 'T';        // 'T': the bare value
    int Width = -1;          // below 0: the bare value; 0: the keyword's default width
    std::string Fill = " ";  // one UTF-8 character
};

// Literal text or an item.
struct TPatternPiece {
    bool IsItem = false;
    std::string Text; // the literal text
    TPatternItem Item;
};

// The folders (all parts but the last) and the name (the last part), each a
// row of pieces. The extension is not part of a pattern: a file keeps its own.
struct TPattern {
    std::string Text;
    std::vector<std::vector<TPatternPiece>> Parts;
};

struct TPatternParse {
    TPattern Pattern;
    std::string Error;        // empty: the pattern is good
    std::size_t Position = 0; // of the error: the character it begins at, counted from 1
    explicit operator bool() const { return Error.empty(); }
};

// Parses a pattern (UTF-8). Errors: an empty pattern; a "%" without its
// closing "%"; an unknown item; an item that gives no text for a name (line
// breaks, tabs, character codes); options the engine would ignore or cannot
// read; an empty, "." or ".." folder or name, or one that begins with ".";
// control characters. "%%" is a percent sign.
TPatternParse ParsePattern(std::string_view text);

// An item offered by the window's menu that inserts items.
struct TPatternMenuItem {
    std::string_view Caption; // "Track number, two digits"
    std::string_view Item;    // "%TR,R,2,0%"
};

// The items of that menu that this build's engine knows, in menu order.
std::vector<TPatternMenuItem> PatternMenuItems();

// The patterns of the two simple modes: the title, or artist, separator and
// title.
std::string TitlePattern();
std::string ArtistTitlePattern(std::string_view separator);

} // namespace session
