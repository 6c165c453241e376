#!/bin/sh
# Builds basetrim and runs every test, in stages, each in a build folder of
# its own under build/:
#   release         a release build: every test
#   sanitize        AddressSanitizer and UndefinedBehaviorSanitizer: every test
#   straightforward -DBASETRIM_STRAIGHTFORWARD=ON: the whole runs (label whole)
#   tsan            ThreadSanitizer: the tests that run the threaded trial
#                   loop (labels speed and whole)
#   fuzz            the fuzz targets of fuzz/, 20 s each (tools/fuzz.sh)
# Every ctest call fails when it finds no tests. The time of each stage is
# printed when it ends and again at the end.
set -eu
cd "$(dirname "$0")/.."
tools/deps.sh
jobs=$(nproc)
ctest_args="--output-on-failure --no-tests=error -j$jobs"

release() {
    cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DBASETRIM_TESTS=ON
    cmake --build build/release -j"$jobs"
    (cd build/release && ctest $ctest_args)
}

sanitize() {
    cmake -S . -B build/sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBASETRIM_TESTS=ON -DBASETRIM_SANITIZE=ON
    cmake --build build/sanitize -j"$jobs"
    (cd build/sanitize && ctest $ctest_args)
}

straightforward() {
    cmake -S . -B build/straightforward -DCMAKE_BUILD_TYPE=Release -DBASETRIM_TESTS=ON -DBASETRIM_STRAIGHTFORWARD=ON
    cmake --build build/straightforward -j"$jobs" --target basetrim test_whole
    (cd build/straightforward && ctest $ctest_args -L '^whole$')
}

tsan() {
    cmake -S . -B build/tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBASETRIM_TESTS=ON -DBASETRIM_TSAN=ON
    cmake --build build/tsan -j"$jobs" --target basetrim test_speed test_whole
    (cd build/tsan && TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" ctest $ctest_args -L '^(speed|whole)$')
}

fuzz() {
    tools/fuzz.sh
}

times=""
stage() {
    echo "=== $1"
    start=$(date +%s)
    "$1"
    took="$1: $(($(date +%s) - start)) s"
    echo "=== $took"
    times="$times
    $took"
}

stage release
stage sanitize
stage straightforward
stage tsan
stage fuzz
echo "=== all stages passed; times:$times"
