// The user's number separators (localeconv), with ',' and '.' where the
// locale defines none.
#pragma once

namespace platform {

char ThousandSeparator();
char DecimalSeparator();

} // namespace platform
