#!/usr/bin/env bash
# Builds the fuzzers with clang and runs each for a bounded time (seconds,
# default 60) from the corpus of real files in fuzz/corpus/. A crash, a
# sanitizer report or a broken property fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
./scripts/setup.sh
cmake -S . -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DSEEKPAD_TESTS=OFF -DSEEKPAD_FUZZ=ON >/dev/null
cmake --build build-fuzz --target resource_script_fuzzer profile_fuzzer
for pair in resource_script_fuzzer:rc profile_fuzzer:ini; do
  fuzzer=${pair%%:*} corpus=fuzz/corpus/${pair##*:}
  work=$(mktemp -d)
  cp "$corpus"/* "$work"/
  echo "fuzz: $fuzzer for ${seconds}s"
  ./build-fuzz/fuzz/"$fuzzer" -max_total_time="$seconds" -max_len=65536 -timeout=10 \
    -rss_limit_mb=2048 -print_final_stats=1 "$work" 2>&1 | tail -n 12
  status=${PIPESTATUS[0]}
  rm -rf "$work"
  [ "$status" -eq 0 ] || { echo "fuzz: $fuzzer failed" >&2; exit 1; }
done
