#!/usr/bin/env bash
# The test suite again under the sanitizers, each build in its own folder, zero reports as the bar:
#   build-asan  clang, ASan + UBSan: every test (Qt's own code is not instrumented but runs under ASan fine)
#               and the libFuzzer targets, each run for a few seconds on its seed corpus, from one build;
#   build-tsan  TSan, the tests without Qt (an uninstrumented Qt would give false reports of races) that
#               start threads (label `threads`; the others are not even built): a race needs two of them.
# Any report stops the program that made it, so it shows up as a failed test. Neither build compiles the
# benchmarks or the dialog renderer, which no test runs. Arguments go to both configurations.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
jobs=$(nproc)
here=$(pwd)

# LeakSanitizer reads its suppressions here; UBSan and ASan have nothing to suppress.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:detect_stack_use_after_return=1
export LSAN_OPTIONS=suppressions=$here/tests/sanitizer/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export TSAN_OPTIONS=suppressions=$here/tests/sanitizer/tsan.supp:halt_on_error=1:second_deadlock_stack=1

step() {
  local name=$1
  shift
  local start=$SECONDS
  "$@"
  echo "== $name: $((SECONDS - start)) s"
}

configure_and_test() {
  local folder=$1 selection=$2
  shift 2
  cmake -S . -B "$folder" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOVL_BUILD_BENCH=OFF \
    -DOVL_BUILD_DIALOG_RENDERER=OFF "${launcher[@]}" "$@" "${extra[@]}" >/dev/null
  TIMEFORMAT="== build: %0R s (CPU %0U + %0S s)"
  time cmake --build "$folder" -j"$jobs"
  TIMEFORMAT="== ctest: %0R s (CPU %0U + %0S s)"
  # shellcheck disable=SC2086 # the selection is a list of ctest arguments
  time (cd "$folder" && ctest --output-on-failure -j"$jobs" $selection)
}

extra=("$@")
# ccache when it is installed, in the user's own cache.
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
step "ASan+UBSan, tests and fuzz targets (clang)" configure_and_test build-asan "" \
  -DOVL_SANITIZE=address,undefined -DOVL_FUZZ=ON -DCMAKE_CXX_COMPILER=clang++-14
step "TSan (without Qt, tests with threads)" configure_and_test build-tsan "-L threads" \
  -DOVL_SANITIZE=thread -DOVL_BUILD_QT=OFF
