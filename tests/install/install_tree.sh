#!/bin/sh
# cmake --install of the build folder into a temporary prefix: exactly the
# expected files with the expected modes, programs that need nothing of the
# build folder and run as the build folder's do, and manual pages that
# render without warnings and document every option and prompt.
. "$(dirname "$0")/common.sh" "$@"
for tool in groff man lexgrog readelf; do
    command -v "$tool" > /dev/null || { echo "skipped: $tool is not installed (tools/deps.sh installs it)"; exit 77; }
done
prefix=$tmp/prefix
cmake --install "$build" --prefix "$prefix" > "$tmp/install.log" 2>&1 || { cat "$tmp/install.log" >&2; fail "cmake --install failed"; }

# The files, nothing more, nothing less, and no empty folders.
(cd "$prefix" && find . ! -type d | sed 's|^\./||' | sort) > "$tmp/installed"
expected_files > "$tmp/expected"
diff "$tmp/expected" "$tmp/installed" >&2 || fail "the installed files are not the expected ones (< expected, > installed)"
[ -z "$(find "$prefix" -type d -empty)" ] || fail "empty folders installed: $(find "$prefix" -type d -empty)"
for f in $(cat "$tmp/expected"); do
    case $f in bin/*) want=755 ;; *) want=644 ;; esac
    [ "$(stat -c %a "$prefix/$f")" = $want ] || fail "$f has mode $(stat -c %a "$prefix/$f"), not $want"
done
for p in $(installed_programs); do
    ! readelf -d "$prefix/bin/$p" | grep -E 'R(UN)?PATH' >&2 || fail "$p carries a library search path"
done

reference_run
check_programs "$prefix"

# Manual pages: no warnings from groff or man, a NAME line for whatis, the
# prompts of the dialogue in their order (as the transcript shows them), and
# in each page's OPTIONS the options of its program's --help, no more.
for p in $(installed_programs); do
    page=$prefix/share/man/man1/$p.1
    groff -man -Tutf8 -ww -z "$page" > "$tmp/groff.err" 2>&1 || fail "groff failed on $p.1: $(cat "$tmp/groff.err")"
    [ ! -s "$tmp/groff.err" ] || fail "groff warns on $p.1: $(cat "$tmp/groff.err")"
    MANWIDTH=80 man --warnings -l "$page" > "$tmp/page.txt" 2> "$tmp/man.err" || fail "man -l failed on $p.1"
    [ ! -s "$tmp/man.err" ] || fail "man warns on $p.1: $(cat "$tmp/man.err")"
    lexgrog "$page" | grep -qF "\"$p - " || fail "no NAME line for $p in $p.1: $(lexgrog "$page")"

    "$prefix/bin/$p" --help | grep -o -- '--[a-z][a-z-]*' | sort -u > "$tmp/help.options"
    sed -n '/^\.SH OPTIONS/,/^\.SH/p' "$page" | grep -oE -- '\\-\\-[a-z]([a-z]|\\-)*' | sed 's/\\//g' | sort -u > "$tmp/page.options"
    [ -s "$tmp/help.options" ] || fail "$p --help names no options"
    diff "$tmp/help.options" "$tmp/page.options" >&2 || fail "OPTIONS of $p.1 differ from $p --help (< help, > page)"
done
grep '^ Enter ' "$tmp/run.build/transcript.txt" | sed 's/ *$//; s/^ //' > "$tmp/prompts"
[ "$(wc -l < "$tmp/prompts")" -ge 10 ] || fail "the example's transcript shows only $(wc -l < "$tmp/prompts") prompts"
after=0
while IFS= read -r prompt; do
    at=$(grep -nxF ".B $prompt" "$prefix/share/man/man1/basetrim.1" | head -n 1 | cut -d: -f1)
    [ -n "$at" ] || fail "basetrim.1 does not list the prompt \"$prompt\""
    [ "$at" -gt "$after" ] || fail "basetrim.1 lists the prompt \"$prompt\" out of order"
    after=$at
done < "$tmp/prompts"
echo "install tree: $(wc -l < "$tmp/expected") files, the example and the manual pages as expected"
