#!/bin/sh
# Builds the concurrency tests (tests/concurrency) with ThreadSanitizer in
# their own build folder (build-tsan) and runs them. Any data race or
# lock-order problem that ThreadSanitizer sees fails the run; nothing is
# suppressed.
#
#   tools/tsan-check.sh            configure if needed, build, run
#   JOBS=8 tools/tsan-check.sh     build with more parallel jobs (default 3)
#
# The first run compiles JUCE with the sanitizer and takes several minutes;
# later runs rebuild only what changed.
set -eu

cd "$(dirname "$0")/.."
build=build-tsan
jobs=${JOBS:-3}
flags="-fsanitize=thread -fno-omit-frame-pointer"

if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S . -B "$build" \
        -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DHARLUNE_BUILD_BENCH=OFF \
        -DCMAKE_C_FLAGS="$flags" \
        -DCMAKE_CXX_FLAGS="$flags" \
        -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread \
        -DCMAKE_SHARED_LINKER_FLAGS=-fsanitize=thread
fi

cmake --build "$build" -j"$jobs" --target concurrency_tests

TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 ${TSAN_OPTIONS:-}" \
    "$build/tests/concurrency_tests"
