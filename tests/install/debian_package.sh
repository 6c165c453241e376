#!/bin/sh
# cpack -G DEB in the build folder, the package written to a temporary
# folder: the expected files under /usr, owned by root; its control fields,
# with the libraries the programs need in Depends; and the programs of the
# unpacked package, which run as the build folder's do.
. "$(dirname "$0")/common.sh" "$@"
for tool in cpack dpkg-deb dpkg-shlibdeps fakeroot; do
    command -v "$tool" > /dev/null || { echo "skipped: $tool is not installed (tools/deps.sh installs it)"; exit 77; }
done
arch=$(dpkg --print-architecture)
(cd "$build" && cpack -G DEB -B "$tmp/package") > "$tmp/cpack.log" 2>&1 || { cat "$tmp/cpack.log" >&2; fail "cpack failed"; }
deb=$tmp/package/basetrim_${version}_$arch.deb
[ -f "$deb" ] || fail "no $deb; cpack wrote: $(ls "$tmp/package")"

# The contents: the files of an installation under /usr.
dpkg-deb -c "$deb" > "$tmp/contents"
awk '$2 != "root/root"' "$tmp/contents" | grep . >&2 && fail "entries not owned by root"
awk '{ print $6 }' "$tmp/contents" | grep -v '^\./$' | grep -v '^\./usr/' >&2 && fail "entries outside /usr"
awk '$1 !~ /^d/ { print $6 }' "$tmp/contents" | sed 's|^\./usr/||' | sort > "$tmp/packaged"
expected_files > "$tmp/expected"
diff "$tmp/expected" "$tmp/packaged" >&2 || fail "the package's files are not the expected ones (< expected, > packaged)"

# The control fields.
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = basetrim ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version)"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture: $(field Architecture)"
[ "$(field Section)" = science ] || fail "Section: $(field Section)"
[ "$(field Maintainer)" = "basetrim developers" ] || fail "Maintainer: $(field Maintainer)"
[ -n "$(field Description | head -n 1)" ] || fail "no Description"
depends=$(field Depends)
needs="libc6 libstdc++6"
[ "$has_report" = 1 ] && needs="$needs libliquid"
[ "$has_batch" = 1 ] && needs="$needs libmatio"
for lib in $needs; do
    echo "$depends" | grep -q "\\(^\\|, \\)$lib" || fail "Depends does not name $lib: $depends"
done

# The unpacked package's programs.
dpkg-deb -x "$deb" "$tmp/root"
reference_run
check_programs "$tmp/root/usr"
echo "package: $(basename "$deb"), Depends: $depends"
