/*
 * Formats a signed count of milliseconds as text in one of four styles, and gives an empty text
 * for any other style. The sign is written first and the parts are then cut from the magnitude by
 * division, so nothing is rounded.
 */
#include "remote/MP3Remote.h"

#include <cstdio>

namespace {

// Appends the number as decimal, at least `width` digits (zero-padded).
void AppendNumber(std::string& text, std::int64_t value, int width)
{
    // Room for the longest 64-bit number, 20 characters with its sign, and the final zero.
    char buffer[24];
    int n = std::snprintf(buffer, sizeof buffer, "%0*lld", width, static_cast<long long>(value));
    text.append(buffer, static_cast<std::size_t>(n));
}

} // namespace

std::string FormatMilliseconds(std::int32_t Milliseconds, std::uint8_t Style)
{
    if (Style > 3)
        return {};
    // In 64 bits, so the magnitude of the most negative value fits.
    std::int64_t value = Milliseconds;
    std::string text;
    text.reserve(16);
    if (value < 0) {
        text.push_back('-');
        value = -value;
    }
    const std::int64_t seconds = value % 60000 / 1000;
    const std::int64_t millis = value % 1000;
    // For 3723004, styles 0 to 3 give "01:02:03.004", "62:03.004", "62:03" and "3723.004"; the
    // leading part grows as needed.
    switch (Style) {
    case 0:
        AppendNumber(text, value / 3600000, 2);
        text.push_back(':');
        AppendNumber(text, value % 3600000 / 60000, 2);
        text.push_back(':');
        AppendNumber(text, seconds, 2);
        text.push_back('.');
        AppendNumber(text, millis, 3);
        break;
    case 1:
    case 2:
        AppendNumber(text, value / 60000, 1);
        text.push_back(':');
        AppendNumber(text, seconds, 2);
        if (Style == 1) {
            text.push_back('.');
            AppendNumber(text, millis, 3);
        }
        break;
    case 3:
        AppendNumber(text, value / 1000, 1);
        text.push_back('.');
        AppendNumber(text, millis, 3);
        break;
    }
    return text;
}
