/*
 * Keeps the process's one hook in a function-local static, built on first use, so binding it
 * during static initialisation already works.
 */
#include "platform/Pump.h"

namespace platform {

namespace {
std::function<void()>& Hook()
{
    static std::function<void()> hook;
    return hook;
}
} // namespace

void PumpMessages()
{
    if (auto& hook = Hook())
        hook();
}

bool PumpHookBound()
{
    return static_cast<bool>(Hook());
}

std::function<void()> SetPumpHook(std::function<void()> hook)
{
    auto previous = std::move(Hook());
    Hook() = std::move(hook);
    return previous;
}

} // namespace platform
