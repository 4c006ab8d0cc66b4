#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer and
# runs every test. Leak reports are suppressed only for the libraries named
# in scripts/lsan.supp.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
# The sanitized tests run up to eight times slower: every time limit is four times the usual.
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSEEKPAD_WERROR=ON -DSEEKPAD_SANITIZE=ON \
  -DSEEKPAD_TEST_TIMEOUT_SCALE=4 >/dev/null
cmake --build build-asan
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS=suppressions=$PWD/scripts/lsan.supp:print_suppressions=0
ctest --test-dir build-asan --output-on-failure -j "$(nproc)"
