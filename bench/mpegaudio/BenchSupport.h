// Shared pieces of the MPEG audio benchmarks: an aligned read buffer, the
// best time of each benchmark, and the ratio lines printed at the end.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>

namespace bench {

struct FreeDeleter {
    void operator()(unsigned char* p) const noexcept { std::free(p); }
};
using Buffer = std::unique_ptr<unsigned char[], FreeDeleter>;

inline Buffer AlignedBuffer(std::size_t size)
{
    return Buffer(static_cast<unsigned char*>(std::aligned_alloc(4096, size)));
}

// Best wall time of one pass, per benchmark name.
inline std::map<std::string, double>& Best()
{
    static std::map<std::string, double> best;
    return best;
}

template <typename F>
void Timed(benchmark::State& state, const std::string& name, F&& onePass)
{
    double& best = Best().try_emplace(name, 1e30).first->second;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        onePass();
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
}

inline void PrintRatio(const char* what, const std::string& own, const std::string& peer, double goal)
{
    const auto& best = Best();
    const auto a = best.find(own), b = best.find(peer);
    if (a == best.end() || b == best.end())
        return;
    const double ratio = a->second / b->second;
    std::printf("ratio %s: %.3f (%s %.3f ms / %s %.3f ms; goal <= %.2f) %s\n", what, ratio, own.c_str(),
                a->second * 1e3, peer.c_str(), b->second * 1e3, goal, ratio <= goal ? "met" : "MISSED");
}

} // namespace bench
