#!/usr/bin/env bash
# Runs every fuzz target (or those named) for long: scripts/fuzz.sh [SECONDS_EACH] [TARGET...]
# Targets: listing profile_file manifest radio_page names signed_index. Inputs found go to build-fuzz/fuzz/found/<target>,
# crashes to build-fuzz/fuzz/crashes/<target>/; replay one with build-fuzz/fuzz/fuzz_<target> FILE.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
seconds=${1:-600}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(listing profile_file manifest radio_page names signed_index)
folder=build-fuzz
cmake -S . -B "$folder" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOVL_FUZZ=ON -DOVL_BUILD_QT=OFF \
  -DOVL_BUILD_TESTS=OFF -DOVL_BUILD_BENCH=OFF -DCMAKE_CXX_COMPILER=clang++-14 >/dev/null
cmake --build "$folder" -j"$(nproc)"
status=0
for target in "${targets[@]}"; do
  mkdir -p "$folder/fuzz/found/$target" "$folder/fuzz/crashes/$target"
  echo "== fuzz_$target, $seconds s"
  "$folder/fuzz/fuzz_$target" -max_total_time="$seconds" -print_final_stats=1 \
    -artifact_prefix="$folder/fuzz/crashes/$target/" "$folder/fuzz/found/$target" "fuzz/corpus/$target" || status=1
done
exit $status
