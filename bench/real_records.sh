#!/bin/sh
# Velocities of the two real drop records: the record as it is, the run's
# corrected record and the report's recommended one. Each record is run in
# a temporary folder with the answers of bench/run.sh's drop_017 case, then
# basetrim-report writes the JSON summary and exports the recommended
# candidate. Velocity is the trapezoidal integral of the acceleration from
# the record's first sample (m/s); the event is the JSON's event_time (its
# first sample at or after it).
#
#   bench/real_records.sh        records from ../shared/data (or $BASETRIM_SHARED_DIR/data)
set -eu
cd "$(dirname "$0")/.."
root=$(pwd)
shared=${BASETRIM_SHARED_DIR:-$root/../shared}
if [ ! -f "$shared/data/drop_017.lvm" ]; then
    echo "real records: $shared/data is absent, skipped"
    exit 0
fi
cmake -S . -B build/bench-truth -DCMAKE_BUILD_TYPE=Release -DBASETRIM_SHARED_DIR="$shared" -DBASETRIM_TESTS=OFF >/dev/null
cmake --build build/bench-truth -j2 --target basetrim basetrim-report >/dev/null
basetrim=$root/build/bench-truth/basetrim
report=$root/build/bench-truth/src/report/basetrim-report
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# velocities FILE EVENT: "v_event dv_80ms v_end" of a two-column record
# (time, acceleration); LabVIEW text is read from its column-name line on.
velocities() {
    awk -v te="$2" '
        /^X_Value/ { lvm = 1; next }
        FNR == 1 && $0 ~ /^LabVIEW/ { skip = 1 }
        skip && !lvm { next }
        {
            gsub(",", " ")
            if (NF < 2) next
            t = $1 + 0; a = $2 + 0
            if (n > 0) v += 0.5 * (a + pa) * (t - pt)
            n++; pt = t; pa = a
            if (!have_e && t >= te) { ve = v; have_e = 1 }
            if (have_e && !have_80 && t >= te + 0.08) { v80 = v; have_80 = 1 }
        }
        END { printf "%.4f %.4f %.4f\n", ve, v80 - ve, v }' "$1"
}

printf '%-10s %-26s %10s %12s %10s\n' record "velocity, m/s" "at event" "change 80 ms" "at end"
for name in drop_017 drop_020; do
    d=$work/$name
    mkdir -p "$d"
    cp "$shared/data/$name.lvm" "$d/in.txt"
    printf 'in.txt\nbase.txt\ncorr.txt\nsrs.txt\ncoef.txt\n1\n1\n600\n0\n20 10000\n2000 300000\n0.5\n200\na\n' > "$d/answers.txt"
    # basetrim's exit status is the key that ends it (97 for the "a" of the
    # answers), so its outputs, not its status, say whether it finished.
    (cd "$d" && { "$basetrim" < answers.txt > stdout.txt || true; })
    if [ ! -s "$d/corr.txt" ]; then
        echo "$name: basetrim wrote no corrected record" >&2
        tail -n 5 "$d/stdout.txt" >&2
        exit 1
    fi
    (cd "$d" && "$report" --answers answers.txt --unit m/s2 --json summary.json --export recommended rec.txt > report_stdout.txt)
    event=$(sed -n 's/.*"event_time": *\([-0-9.eE+]*\).*/\1/p' "$d/summary.json" | head -n 1)
    recommended=$(sed -n 's/.*"recommended": *"\([^"]*\)".*/\1/p' "$d/summary.json" | head -n 1)
    for row in "record as it is:in.txt" "the run:corr.txt" "recommended ($recommended):rec.txt"; do
        set -- $(velocities "$d/${row##*:}" "$event")
        printf '%-10s %-26s %10s %12s %10s\n' "$name" "${row%%:*}" "$1" "$2" "$3"
    done
    printf "           (event at %.6f s)\n" "$event"
done
