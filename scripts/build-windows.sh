#!/usr/bin/env bash
# Cross-builds the Windows program (BUILD_DIR/ovlupdate.exe, self-contained) and its test programs with
# mingw-w64, installing the Debian packages it needs. Usage: scripts/build-windows.sh [BUILD_DIR] [TARGET...]
# (default build-windows, every target).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-windows}
shift || true
packages=(
  build-essential cmake ninja-build pkg-config
  g++-mingw-w64-x86-64-posix mingw-w64-tools libz-mingw-w64-dev libgcrypt-mingw-w64-dev
  googletest libcpp-httplib-dev
)
scripts/install-deps.sh "${packages[@]}"
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}"
targets=()
for t in "$@"; do targets+=(--target "$t"); done
cmake --build "$build" -j"${JOBS:-$(nproc)}" "${targets[@]}"
