// The pump the program binds to platform::PumpMessages. Long work pumps
// after every small step (a folder entry, a few hundred bytes of a frame
// search), and asking Qt's event loop costs about a microsecond even when
// nothing waits, more than such a step itself: the pump asks it at most once
// per PumpInterval, which keeps the window answering well within what a
// user notices.
#pragma once

#include <chrono>
#include <functional>

inline constexpr std::chrono::microseconds PumpInterval{1000};

// A hook that runs QCoreApplication::processEvents() when PumpInterval has
// passed since it last did (on its first call at once).
std::function<void()> ThrottledEventPump();
