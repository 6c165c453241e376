# What the install tests share: their arguments, the files an installation
# holds, and the checks of installed programs against the build folder's.
# Sourced with: BUILD SOURCE BUILT_BASETRIM VERSION HAS_REPORT HAS_BATCH.
set -eu
[ $# -eq 6 ] || { echo "usage: $0 BUILD SOURCE BUILT_BASETRIM VERSION HAS_REPORT HAS_BATCH" >&2; exit 2; }
build=$1 source=$2 built_basetrim=$3 version=$4 has_report=$5 has_batch=$6
tmp=$(mktemp -d "${TMPDIR:-/tmp}/basetrim_install_XXXXXX")
trap 'rm -rf "$tmp"' EXIT
export LC_ALL=C

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# Both install steps write the build folder's install_manifest.txt.
manifest=$build/install_manifest.txt
[ ! -e "$manifest" ] || [ -w "$manifest" ] ||
    fail "$manifest is not writable (left by sudo cmake --install?); remove it: sudo rm $manifest"

# Every file of an installation, relative to its prefix, sorted.
expected_files() {
    {
        echo bin/basetrim
        echo share/man/man1/basetrim.1
        echo share/doc/basetrim/README.md
        echo share/doc/basetrim/docs/report.png
        echo share/doc/basetrim/examples/answers.txt
        echo share/doc/basetrim/examples/shock.txt
        if [ "$has_report" = 1 ]; then
            echo bin/basetrim-report
            echo share/man/man1/basetrim-report.1
            echo share/doc/basetrim/uplot/LICENSE
        fi
        if [ "$has_batch" = 1 ]; then
            echo bin/basetrim-batch
            echo share/man/man1/basetrim-batch.1
        fi
    } | sort
}

# The programs of an installation.
installed_programs() {
    expected_files | sed -n 's|^bin/||p'
}

# A transcript without what changes from run to run: the time of day and
# the seconds of the progress lines.
mask() {
    awk '{
        line = $0
        if (prev == " Current time and date: ") line = "(time of day)"
        else if (line ~ /^ [0-9]+  -?[0-9]+ sec$/) sub(/  -?[0-9]+ sec$/, "  N sec", line)
        print line
        prev = $0
    }' "$1"
}

# run_example PROGRAM FOLDER EXAMPLES: PROGRAM on the example record with
# its answers, in FOLDER; the status, transcript and messages are kept there.
run_example() {
    mkdir -p "$2"
    cp "$3/shock.txt" "$2/"
    status=0
    (cd "$2" && "$1" < "$3/answers.txt" > transcript.txt 2> stderr.txt) || status=$?
    echo "$status" > "$2/status"
}

# same_run A B: two runs left the same status, messages, files and
# transcript (masked).
same_run() {
    [ "$(ls -A "$1")" = "$(ls -A "$2")" ] || fail "$1 and $2 hold different files: $(ls -A "$1") / $(ls -A "$2")"
    for f in $(ls -A "$1"); do
        [ "$f" = transcript.txt ] && continue
        cmp -s "$1/$f" "$2/$f" || fail "$f of $2 differs from that of $1"
    done
    mask "$1/transcript.txt" > "$tmp/transcript.a"
    mask "$2/transcript.txt" > "$tmp/transcript.b"
    diff "$tmp/transcript.a" "$tmp/transcript.b" >&2 || fail "the transcripts of $1 and $2 differ"
}

# The reference: the build folder's basetrim on the source's example.
reference_run() {
    run_example "$built_basetrim" "$tmp/run.build" "$source/examples"
    [ "$(cat "$tmp/run.build/status")" = 97 ] || fail "the build folder's basetrim ended with $(cat "$tmp/run.build/status"), not 97"
}

# check_programs PREFIX: the installed programs print the project's version
# and find the installed README; the installed basetrim runs the installed
# example as the build folder's runs the source's; the installed report
# program writes the page of that run.
check_programs() {
    prefix=$1
    "$prefix/bin/basetrim" --version > "$tmp/version" || fail "basetrim --version failed"
    [ "$(head -n 1 "$tmp/version")" = "basetrim $version" ] || fail "basetrim --version: $(cat "$tmp/version")"
    grep -qF "README: $prefix/share/doc/basetrim/README.md" "$tmp/version" ||
        fail "basetrim --version does not name the installed README: $(cat "$tmp/version")"
    for p in $(installed_programs); do
        [ "$p" = basetrim ] && continue
        first=$("$prefix/bin/$p" --version | head -n 1) || fail "$p --version failed"
        [ "$first" = "$p $version" ] || fail "$p --version: $first"
    done

    for f in answers.txt shock.txt; do
        cmp -s "$source/examples/$f" "$prefix/share/doc/basetrim/examples/$f" || fail "installed examples/$f differs from the source's"
    done
    run_example "$prefix/bin/basetrim" "$tmp/run.installed" "$prefix/share/doc/basetrim/examples"
    same_run "$tmp/run.build" "$tmp/run.installed"
    if [ "$has_report" = 1 ]; then
        (cd "$tmp/run.installed" && "$prefix/bin/basetrim-report" --answers "$prefix/share/doc/basetrim/examples/answers.txt" --ensemble 0 > report.out 2>&1) ||
            fail "the installed basetrim-report failed: $(cat "$tmp/run.installed/report.out")"
        grep -q '</html>' "$tmp/run.installed/report.html" || fail "the installed basetrim-report wrote no whole page"
    fi
    rm -rf "$tmp/run.installed"
}
