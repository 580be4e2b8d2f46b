#!/usr/bin/env bash
# The test suite again under the sanitizers, each build in its own folder, zero reports as the bar:
#   build-asan  ASan + UBSan, every test (Qt's own code is not instrumented but runs under ASan fine);
#   build-tsan  TSan, the tests without Qt (an uninstrumented Qt would give false reports of races);
#   build-fuzz  the libFuzzer targets with clang, each run for a few seconds on its seed corpus.
# Any report stops the program that made it, so it shows up as a failed test.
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
  local folder=$1
  shift
  cmake -S . -B "$folder" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOVL_BUILD_BENCH=OFF "$@" >/dev/null
  cmake --build "$folder" -j"$jobs"
  (cd "$folder" && ctest --output-on-failure -j"$jobs")
}

step "ASan+UBSan" configure_and_test build-asan -DOVL_SANITIZE=address,undefined
step "TSan (without Qt)" configure_and_test build-tsan -DOVL_SANITIZE=thread -DOVL_BUILD_QT=OFF
step "fuzz (clang)" configure_and_test build-fuzz -DOVL_FUZZ=ON -DOVL_BUILD_QT=OFF -DOVL_BUILD_TESTS=OFF \
  -DCMAKE_CXX_COMPILER=clang++-14
