// Reading the station's files at the size of a damaged or hostile one: an INI file of distinct
// keys and one of keys each referring to the one before; a Person.json of nothing but numbers
// out of range. All must grow with the file's size, not with its square.
#include <benchmark/benchmark.h>

#include <QTemporaryDir>
#include <chrono>
#include <string>

#include "files.h"
#include "ini.h"
#include "person.h"

namespace {

std::string DistinctKeys(int keys) {
    std::string text = "[Main]\n";
    for (int i = 0; i < keys; ++i)
        text += "key" + std::to_string(i) + " = value " + std::to_string(i) + "\n";
    return text;
}

std::string ChainedKeys(int keys) {
    std::string text = "[Main]\nkey0 = start\n";
    for (int i = 1; i < keys; ++i) {
        text += "key" + std::to_string(i) + " = %(key" + std::to_string(i - 1) + ")s\n";
    }
    return text;
}

template <std::string (*Make)(int)>
void ReadEveryKey(benchmark::State& state) {
    const int keys = static_cast<int>(state.range(0));
    const std::string text = Make(keys);
    for (auto _ : state) {
        vantrel::IniFile ini;
        benchmark::DoNotOptimize(ini.Parse(text));
        for (int i = 0; i < keys; i += keys / 64 + 1) {
            benchmark::DoNotOptimize(ini.Value("Main", "key" + std::to_string(i)));
        }
    }
    state.SetComplexityN(keys);
}
BENCHMARK(ReadEveryKey<DistinctKeys>)->RangeMultiplier(4)->Range(256, 65536)->Complexity();
BENCHMARK(ReadEveryKey<ChainedKeys>)->RangeMultiplier(4)->Range(256, 65536)->Complexity();

// A Person.json of at least `bytes` bytes, nearly all of them numbers too large for a double.
std::string OutOfRangeNumbers(size_t bytes) {
    std::string text = R"({"Name": "x", "Numbers": [1e999)";
    while (text.size() < bytes) text += ", 1e999";
    return text + "]}";
}

// Reads a file four times as large as one of range(0) bytes. The counter "ratio" is the time of
// the large file over that of the small one: near 4 when the reader's time grows with the size,
// near 16 when it grows with its square.
void ReadOutOfRangeNumbers(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    const size_t bytes = static_cast<size_t>(state.range(0));
    QTemporaryDir dir;
    const std::string small = vantrel::JoinPath(dir.path().toStdString(), "small.json");
    const std::string large = vantrel::JoinPath(dir.path().toStdString(), "large.json");
    if (!vantrel::ReplaceFile(small, OutOfRangeNumbers(bytes)) ||
        !vantrel::ReplaceFile(large, OutOfRangeNumbers(4 * bytes))) {
        state.SkipWithError("cannot write the files");
        return;
    }
    Clock::duration small_time{};
    Clock::duration large_time{};
    for (auto _ : state) {
        const auto start = Clock::now();
        benchmark::DoNotOptimize(ReadJsonFile(small));
        const auto between = Clock::now();
        benchmark::DoNotOptimize(ReadJsonFile(large));
        large_time += Clock::now() - between;
        small_time += between - start;
    }
    state.counters["ratio"] = std::chrono::duration<double>(large_time).count() /
                              std::chrono::duration<double>(small_time).count();
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * 5 * bytes));
}
// The smallest for the smoke run; 600 KB and 2.4 MB, where the reader once took 0.5 s and 6.5 s.
BENCHMARK(ReadOutOfRangeNumbers)->Arg(256)->Arg(600'000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
