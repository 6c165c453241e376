#!/bin/sh
# The assessment's recommendation against known truth: builds
# bench_known_truth and runs it on synthetic records with a known shift.
#
#   bench/known_truth.sh [--rate HZ] [--quiet] [--set N] [--search TRIALS]
#
# The per-candidate figures go to out/known_truth/candidates.tsv.
set -eu
cd "$(dirname "$0")/.."
cmake -S . -B build/bench-truth -DCMAKE_BUILD_TYPE=Release -DBASETRIM_TESTS=OFF >/dev/null
cmake --build build/bench-truth -j2 --target bench_known_truth >/dev/null
exec build/bench-truth/bench_known_truth --out out/known_truth "$@"
