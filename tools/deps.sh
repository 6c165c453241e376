#!/bin/sh
# Installs the Debian packages the build and the tests need, where missing:
# the compilers (GCC, and clang with its sanitizer and fuzzer libraries for
# the fuzz targets) and CMake, GoogleTest and Google Benchmark, CLI11 for the
# report program's options, liquid-dsp for the assessment's filter design,
# libmatio for .mat records, libpng and Chromium (with a font) for the
# browser tests, GNU parallel for the batch plan test, dpkg-dev and fakeroot
# for the package, groff and man-db for the manual pages' test.
set -eu
packages="cmake make g++ clang-14 libclang-rt-14-dev libgtest-dev libgmock-dev libbenchmark-dev libcli11-dev libliquid-dev libmatio-dev libpng-dev chromium fonts-dejavu-core parallel dpkg-dev fakeroot groff-base man-db"
missing=""
for p in $packages; do
    dpkg -s "$p" >/dev/null 2>&1 || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
echo "installing:$missing"
if [ "$(id -u)" -eq 0 ]; then
    apt-get update -q && DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends $missing
else
    sudo apt-get update -q && sudo DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends $missing
fi
