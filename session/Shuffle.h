// ShuffleStrings: N independent random pair swaps among the first N entries
// of a string list (not a Fisher-Yates shuffle), re-seeded from the clock.
// The list needs Count(), Get(i) and Put(i, text); the session shuffles
// positions through it and moves each entry once.
#pragma once

#include <chrono>
#include <cstdint>
#include <random>
#include <string>
#include <utility>

// Milliseconds since local midnight, the seed of every shuffle.
std::uint32_t MillisecondsSinceMidnight();

template <class TStrings, class TRandom>
void ShuffleStringsWith(TStrings& Strings, std::int32_t Count, TRandom& random)
{
    const std::int32_t entries = Strings.Count();
    std::int32_t n = Count;
    if (Count == 0 || Count > entries)
        n = entries;
    for (std::int32_t round = 0; round < n; ++round) {
        std::uniform_int_distribution<std::int32_t> pick(0, n - 1);
        const std::int32_t a = pick(random);
        const std::int32_t b = pick(random);
        auto textB = Strings.Get(b);
        auto textA = Strings.Get(a);
        Strings.Put(b, std::move(textA));
        Strings.Put(a, std::move(textB));
    }
}

template <class TStrings>
void ShuffleStrings(TStrings& Strings, std::int32_t Count)
{
    std::mt19937 random(MillisecondsSinceMidnight());
    ShuffleStringsWith(Strings, Count, random);
}
