/*
 * Reads the separators from the C locale in force at the time of the call, each as a single char.
 */
#include "platform/Locale.h"

#include <clocale>

namespace platform {

char ThousandSeparator()
{
    const lconv* lc = std::localeconv();
    // Exactly one byte is accepted, so a multi-byte separator such as a UTF-8 no-break space also
    // falls back to ','.
    if (lc && lc->thousands_sep && lc->thousands_sep[0] && !lc->thousands_sep[1])
        return lc->thousands_sep[0];
    return ',';
}

char DecimalSeparator()
{
    const lconv* lc = std::localeconv();
    if (lc && lc->decimal_point && lc->decimal_point[0] && !lc->decimal_point[1])
        return lc->decimal_point[0];
    return '.';
}

} // namespace platform
