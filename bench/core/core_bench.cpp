// Reading an INI file the size of a damaged or hostile one: every key distinct, and every key
// referring to the one before it. Both must grow with the file's size, not with its square.
#include <benchmark/benchmark.h>

#include <string>

#include "ini.h"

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

}  // namespace

BENCHMARK_MAIN();
