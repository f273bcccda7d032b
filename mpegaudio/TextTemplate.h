// A text template parsed once: its plain texts and its items, each item
// with its keyword, alignment, width and fill already read, so a template
// used for many files is parsed once and only expanded per file
// (TMPEGAudio::FormatText). An item whose keyword is unknown or empty, and
// the error text of an unclosed item, are plain text here.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace mpegaudio {

class TTextTemplate {
public:
    TTextTemplate() = default;
    explicit TTextTemplate(std::string_view text);

    // The template as written.
    const std::string& Text() const { return FText; }

    // One item, options read. Keyword indexes the engine's keyword table
    // (-1: a number, the character of that code, in Word).
    struct Item {
        int Keyword = -1;
        std::string Word; // the tidied keyword
        char Align = 'L';
        int Width = -1;
        std::string Fill = " ";
    };
    struct Piece {
        bool IsItem = false;
        std::string Text; // a plain piece
        Item Options;     // an item
    };
    const std::vector<Piece>& Pieces() const { return FPieces; }

    // Whether an item shows a tag field (title to composer, the ones
    // TMPEGAudio::Merged can fill): a template without one needs no ID3v2
    // tag read.
    bool ShowsTagFields() const;

    // Reads one item given with or without its two percent signs: false for
    // plain text (an empty or unknown keyword), with that text in `plain`.
    static bool ParseItem(std::string_view item, Item& options, std::string& plain);

private:
    std::string FText;
    std::vector<Piece> FPieces;
};

} // namespace mpegaudio
