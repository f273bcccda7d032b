// The best of several timed runs of the window benchmarks.
#pragma once

#include <algorithm>
#include <chrono>
#include <functional>

namespace benchsupport {

// The shortest of `runs` runs of `work`, in seconds.
inline double Best(int runs, const std::function<void()>& work)
{
    using Clock = std::chrono::steady_clock;
    double best = 1e30;
    for (int i = 0; i < runs; ++i) {
        const auto start = Clock::now();
        work();
        best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
    }
    return best;
}

} // namespace benchsupport
