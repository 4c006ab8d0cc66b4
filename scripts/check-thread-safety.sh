#!/usr/bin/env bash
# Builds the core libraries with clang's thread-safety analysis, every
# warning an error: the look-ahead's shared fields are read and written only
# under the lock their annotations name.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build-thread-safety -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DSEEKPAD_WERROR=ON \
  -DSEEKPAD_TESTS=OFF -DCMAKE_CXX_FLAGS="-Wthread-safety -Wthread-safety-beta" >/dev/null
cmake --build build-thread-safety --target seekpad_core_posix seekpad_core_resources \
  seekpad_core_disk seekpad_core_lookahead seekpad_core_profile seekpad_core_shell seekpad_core_window
