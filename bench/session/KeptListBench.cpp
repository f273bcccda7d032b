// What keeping a list of 1,000,000 entries costs the window: one piece of
// the list taken on the window's thread (TListKeeper::Continue with the
// window's piece of 100,000 entries) against taking it whole at once
// (TListKeeper::Save, as at close), and the shuffle with its undo step. The
// write itself runs on the keeper's thread and is not on the window's time.
//
//   session_bench [--benchmark_repetitions=N]
#include "session/KeptList.h"
#include "session/Session.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int kEntries = 1000000;
constexpr std::size_t kPiece = 100000; // TForm1::KeepListPiece

std::vector<std::string> Entries()
{
    std::vector<std::string> entries;
    entries.reserve(kEntries);
    for (int i = 0; i < kEntries; ++i)
        entries.push_back("/media/music/Some Artist/Some Album/" + std::to_string(i) + " - A Title.mp3");
    return entries;
}

std::string Scratch()
{
    return (std::filesystem::temp_directory_path() / "trackmill-kept-list-bench").string();
}

void BM_KeptListOnePiece(benchmark::State& state)
{
    session::TList list;
    list.Replace(Entries());
    session::TListKeeper keeper(Scratch());
    for (auto _ : state) {
        state.PauseTiming();
        keeper.Abandon();
        keeper.Begin(list);
        state.ResumeTiming();
        benchmark::DoNotOptimize(keeper.Continue(kPiece));
    }
    keeper.Abandon();
}
BENCHMARK(BM_KeptListOnePiece)->Unit(benchmark::kMillisecond);

void BM_KeptListWhole(benchmark::State& state)
{
    const std::vector<std::string> entries = Entries();
    for (auto _ : state)
        benchmark::DoNotOptimize(session::KeptListBytes(entries));
}
BENCHMARK(BM_KeptListWhole)->Unit(benchmark::kMillisecond);

void BM_ShuffleWithItsStep(benchmark::State& state)
{
    session::TSession s;
    s.List.Replace(Entries());
    for (auto _ : state)
        s.Shuffle();
    state.counters["kept steps"] = static_cast<double>(s.History.UndoCount());
    state.counters["MiB kept"] = static_cast<double>(s.History.Bytes()) / (1 << 20);
}
BENCHMARK(BM_ShuffleWithItsStep)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
