#!/bin/sh
# A batch of 24 channels of 51,200 samples at 600 trials: twelve two-channel
# CSV records made from the shared drop records (six of each, scaled by
# 1.000 to 1.005 so that no two are alike), run by basetrim-batch and by the
# README's xargs loop doing the same work (basetrim, then basetrim-report
# with its default ensemble, per channel), both with two runs at a time.
# Then the index page's load time in headless Chromium, against an empty
# page.
#
#   bench/batch.sh        records from ../shared/data (or $BASETRIM_SHARED_DIR/data)
set -eu
cd "$(dirname "$0")/.."
root=$(pwd)
shared=${BASETRIM_SHARED_DIR:-$root/../shared}
if [ ! -f "$shared/data/drop_017.lvm" ]; then
    echo "batch benchmark: $shared/data is absent, skipped"
    exit 0
fi
cmake -S . -B build/bench-batch -DCMAKE_BUILD_TYPE=Release -DBASETRIM_TESTS=OFF >/dev/null
cmake --build build/bench-batch -j2 --target basetrim basetrim-report basetrim-batch >/dev/null
bin=$(mktemp -d)
ln -s "$root/build/bench-batch/basetrim" "$bin/basetrim"
ln -s "$root/build/bench-batch/src/report/basetrim-report" "$bin/basetrim-report"
ln -s "$root/build/bench-batch/src/batch/basetrim-batch" "$bin/basetrim-batch"
work=$(mktemp -d)
trap 'rm -rf "$work" "$bin"' EXIT
export PATH="$bin:$PATH"
jobs=2

# The records: time and both accelerations of a drop record, scaled.
mkdir -p "$work/records" "$work/split"
k=0
for name in drop_017 drop_020; do
    for copy in 0 1 2 3 4 5; do
        scale=$(awk -v c="$copy" 'BEGIN { printf "%.3f", 1 + c / 1000 }')
        out="$work/records/${name}_$copy.csv"
        awk -F, -v s="$scale" '
            /^X_Value/ { data = 1; print "time,Acceleration_0 [m/s^2],Acceleration_1 [m/s^2]"; next }
            data && NF >= 3 && $2 != "" { printf "%s,%.9g,%.9g\n", $1, $2 * s, $3 * s }' \
            "$shared/data/$name.lvm" > "$out"
        # The same channels as two-column text for the xargs loop.
        awk -F, 'NR > 1 { print $1, $2 }' "$out" > "$work/split/${name}_${copy}_a0.txt"
        awk -F, 'NR > 1 { print $1, $3 }' "$out" > "$work/split/${name}_${copy}_a1.txt"
        k=$((k + 1))
    done
done
printf '@RECORD@\nbase.txt\ncorr.txt\nsrs.txt\ncoef.txt\n1\n1\n600\n0\n20 10000\n2000 300000\n0.5\n200\na\n' \
    > "$work/answers.template"

now() { date +%s.%N; }
echo "24 channels of 51,200 samples, 600 trials, 200 knots, $jobs runs at a time, report ensemble 8"

cd "$work"
t0=$(now)
OMP_NUM_THREADS=$jobs basetrim-batch --answers answers.template --out batch records > batch.log 2>&1 || {
    cat batch.log
    exit 1
}
t1=$(now)
awk -v a="$t0" -v b="$t1" 'BEGIN { printf "basetrim-batch -j 2:  %6.1f s wall\n", b - a }'

t0=$(now)
printf '%s\n' split/*.txt | xargs -P "$jobs" -n 1 sh -c '
    name=$(basename "$1" .txt)
    mkdir -p "runs/$name" && cd "runs/$name" || exit 1
    ln -sf "../../$1" "$name.txt"
    sed "s|@RECORD@|$name.txt|" ../../answers.template > answers.txt
    OMP_NUM_THREADS=1 basetrim < answers.txt > transcript.txt
    echo "$name: basetrim status $?"
    basetrim-report --answers answers.txt --output report.html' run > xargs.log 2>&1
t1=$(now)
awk -v a="$t0" -v b="$t1" 'BEGIN { printf "README xargs loop:     %6.1f s wall (records split beforehand, not timed)\n", b - a }'
t0=$(now)
printf '%s\n' split/*.txt | xargs -P "$jobs" -n 1 sh -c '
    name=$(basename "$1" .txt)
    mkdir -p "runs1/$name" && cd "runs1/$name" || exit 1
    ln -sf "../../$1" "$name.txt"
    sed "s|@RECORD@|$name.txt|" ../../answers.template > answers.txt
    OMP_NUM_THREADS=1 basetrim < answers.txt > transcript.txt
    OMP_NUM_THREADS=1 basetrim-report --answers answers.txt --output report.html' run > xargs1.log 2>&1
t1=$(now)
awk -v a="$t0" -v b="$t1" 'BEGIN { printf "xargs loop, report on one thread too: %6.1f s wall\n", b - a }'

# The index page in headless Chromium, against an empty page: the median
# of five loads each.
profile=$(mktemp -d)
printf '<!DOCTYPE html><title>empty</title>\n' > empty.html
load() {
    t0=$(now)
    chromium --headless --no-sandbox --disable-gpu --no-first-run --disable-background-networking \
        --disable-component-update --disable-sync --user-data-dir="$profile" --dump-dom "file://$work/$1" >/dev/null 2>&1
    t1=$(now)
    awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.3f\n", b - a }'
}
if command -v chromium >/dev/null 2>&1; then
    for page in empty.html batch/index.html; do
        for i in 1 2 3 4 5; do load "$page"; done | sort -n | sed -n 3p > "$page.time"
    done
    awk -v e="$(cat empty.html.time)" -v p="$(cat batch/index.html.time)" -v s="$(wc -c < batch/index.html)" \
        'BEGIN { printf "index.html (%d bytes, 24 rows): %.2f s in headless Chromium, an empty page %.2f s\n", s, p, e }'
else
    echo "index.html: Chromium is not installed, not timed"
fi
rm -rf "$profile"
