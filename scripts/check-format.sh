#!/usr/bin/env bash
# Fails when a C++ file of the tree differs from what clang-format makes of it.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
git ls-files -z '*.h' '*.cpp' | xargs -0 clang-format-15 --dry-run --Werror
echo "format: every C++ file is formatted"
