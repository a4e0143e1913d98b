#!/usr/bin/env bash
# Builds the readers' libFuzzer programs with clang (AddressSanitizer and UndefinedBehaviorSanitizer
# on) into ./build-fuzz (or $VANTREL_FUZZ_BUILD_DIR) and runs each for the given number of
# seconds, starting from its committed corpus. New inputs gather in <build>/fuzz-corpus/<target>/;
# an input that fails a check or crashes is left in <build>/fuzz-findings/<target>/ and makes the
# script fail. Replay one with: <build>/bin/fuzz_<target> <file>.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:?usage: scripts/fuzz.sh <seconds per target>}

# Besides the usual packages: clang, the fuzzer and sanitizer runtimes, and the symbolizer for
# readable reports.
bash scripts/setup.sh clang libclang-rt-dev llvm

build_dir=${VANTREL_FUZZ_BUILD_DIR:-build-fuzz}
targets=(ini json dat big5)
generator=()
command -v ninja >/dev/null 2>&1 && generator=(-G Ninja)
if [ ! -f "$build_dir/CMakeCache.txt" ]; then
  CC=clang CXX=clang++ cmake -S . -B "$build_dir" "${generator[@]}" \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTREL_FUZZ=ON >/dev/null
fi
cmake --build "$build_dir" --parallel "$(nproc)" --target "${targets[@]/#/fuzz_}"

failed=()
for t in "${targets[@]}"; do
  corpus="$build_dir/fuzz-corpus/$t"
  findings="$build_dir/fuzz-findings/$t"
  mkdir -p "$corpus" "$findings"
  echo "== fuzz_$t for ${seconds}s"
  if ! "$build_dir/bin/fuzz_$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$findings/" "$corpus" "tests/fuzz/corpus/$t"; then
    failed+=("$t")
  fi
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "failed: ${failed[*]} (inputs in $build_dir/fuzz-findings/)"
  exit 1
fi
