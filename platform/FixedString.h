// A byte string of at most N bytes that carries its own length. Any byte
// value, zero included, may occur; a longer text is cut to N bytes when it
// is assigned. The tag texts of ID3v1 (String30, String04) are of this kind.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

template <std::size_t N>
class FixedString {
public:
    static constexpr std::size_t MaxLength = N;

    FixedString() = default;
    FixedString(std::string_view text) { assign(text); }
    FixedString(const char* text) { assign(text ? std::string_view(text) : std::string_view()); }
    FixedString(const std::string& text) { assign(text); }

    FixedString& operator=(std::string_view text) { assign(text); return *this; }
    FixedString& operator=(const char* text) { assign(text ? std::string_view(text) : std::string_view()); return *this; }
    FixedString& operator=(const std::string& text) { assign(text); return *this; }

    void assign(std::string_view text) { FText.assign(text.substr(0, std::min(text.size(), N))); }

    const std::string& str() const noexcept { return FText; }
    operator std::string_view() const noexcept { return FText; }
    const char* data() const noexcept { return FText.data(); }
    std::size_t size() const noexcept { return FText.size(); }
    std::size_t length() const noexcept { return FText.size(); }
    bool empty() const noexcept { return FText.empty(); }
    char operator[](std::size_t i) const { return FText[i]; }

    friend bool operator==(const FixedString& a, const FixedString& b) { return a.FText == b.FText; }
    friend bool operator==(const FixedString& a, std::string_view b) { return a.FText == b; }
    friend bool operator==(const FixedString& a, const std::string& b) { return a.FText == b; }
    friend bool operator==(const FixedString& a, const char* b) { return a.FText == std::string_view(b); }

private:
    std::string FText;
};

using String30 = FixedString<30>;
using String04 = FixedString<4>;

} // namespace platform
