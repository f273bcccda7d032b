// The message pump of long work. The core calls PumpMessages(); the
// application binds the hook to its event loop (processEvents). Unbound,
// PumpMessages does nothing.
#pragma once

#include <functional>

namespace platform {

// Handles every pending message of the user-interface thread.
void PumpMessages();

// True while a hook is bound: PumpMessages may then run other code.
bool PumpHookBound();

// Binds the hook PumpMessages calls; an empty function unbinds it.
// Returns the previous hook.
std::function<void()> SetPumpHook(std::function<void()> hook);

} // namespace platform
