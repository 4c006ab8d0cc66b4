#!/usr/bin/env bash
# Builds the search tests with ThreadSanitizer and runs them: they drive the
# Find command with the look-ahead's workers and the sequential scan they are
# compared with. Only what those tests need is built.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSEEKPAD_WERROR=ON \
  -DSEEKPAD_THREAD_SANITIZE=ON >/dev/null
cmake --build build-tsan --target test_search
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1
QT_QPA_PLATFORM=offscreen LC_ALL=C TZ=UTC ./build-tsan/tests/test_search
