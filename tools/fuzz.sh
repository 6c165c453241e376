#!/bin/sh
# Builds the libFuzzer targets of fuzz/ with clang (AddressSanitizer and
# UndefinedBehaviorSanitizer on) in build/fuzz and runs each for a fixed time
# (FUZZ_SECONDS, 20 by default) from its seed inputs in fuzz/corpus/<target>/.
# Fails when a target crashes, leaks, trips a sanitizer or takes more than
# 10 s on one input; the input is left in build/fuzz/findings/.
set -eu
cd "$(dirname "$0")/.."
seconds=${FUZZ_SECONDS:-20}
CXX=clang++-14 cmake -S . -B build/fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBASETRIM_FUZZ=ON -DBASETRIM_TESTS=OFF >/dev/null
cmake --build build/fuzz -j"$(nproc)" --target fuzz_samples fuzz_dialogue fuzz_answers fuzz_channels
mkdir -p build/fuzz/findings
status=0
for target in samples dialogue answers channels; do
    # New inputs go to the build folder, never to the seeds in the repository.
    work=build/fuzz/corpus/$target
    mkdir -p "$work"
    echo "fuzzing $target for $seconds s"
    if ! build/fuzz/fuzz/fuzz_"$target" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
            -artifact_prefix=build/fuzz/findings/"$target"- "$work" fuzz/corpus/"$target" \
            >build/fuzz/"$target".log 2>&1; then
        echo "fuzz_$target found a fault; its log is build/fuzz/$target.log:"
        tail -n 40 build/fuzz/"$target".log
        status=1
    else
        grep -E '^stat::number_of_executed_units|^Done' build/fuzz/"$target".log || true
    fi
done
exit $status
