#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test. Arguments go to the configuration (CI
# leaves out the benchmarks and the dialog renderer, and makes warnings errors).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
# The layers and the formatting are checked before anything is built.
scripts/check-layers.sh
git ls-files '*.h' '*.cpp' | xargs clang-format --dry-run --Werror
build=${BUILD_DIR:-build}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
cmake --build "$build" -j"$(nproc)"
cd "$build"
ctest --output-on-failure -j"$(nproc)"
