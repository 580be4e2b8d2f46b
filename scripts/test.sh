#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test. Arguments go to the configuration (CI
# leaves out the benchmarks and the dialog renderer, and makes warnings errors). A new build folder is
# built with Ninja, and through ccache when it is installed (in the user's own cache).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
# The layers and the formatting are checked before anything is built.
scripts/check-layers.sh
git ls-files '*.h' '*.cpp' | xargs clang-format --dry-run --Werror
build=${BUILD_DIR:-build}
options=()
[ -f "$build/CMakeCache.txt" ] || options+=(-G Ninja)
if command -v ccache >/dev/null; then
  options+=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B "$build" "${options[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
TIMEFORMAT="== build: %0R s (CPU %0U + %0S s)"
time cmake --build "$build" -j"$(nproc)"
cd "$build"
TIMEFORMAT="== ctest: %0R s (CPU %0U + %0S s)"
time ctest --output-on-failure -j"$(nproc)"
