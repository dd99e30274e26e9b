#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# `make windows-package`: a zip of the two programs, the README and the licence, and a 64-bit
# NSIS installer (tools/windows/installer.nsi), both in BUILD_DIR (default build-windows/).
#
#   tools/windows/package.sh [BUILD_DIR]
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
build=$(cd "${1:-$repo/build-windows}" && pwd)
version=$(sed -n 's/^project(tcu_tuner VERSION \([0-9.]*\).*/\1/p' "$repo/CMakeLists.txt")
name=tcu-tuner-$version-windows-x64

for exe in tcu-tuner.exe tcu-cli.exe; do
  [ -f "$build/$exe" ] || { echo "package: $build/$exe is missing; run 'make windows'" >&2; exit 1; }
done

stage=$build/package/$name
rm -rf "$build/package"
mkdir -p "$stage"
# The installer shows the licence before it installs anything.
[ -f "$repo/LICENSE" ] || { echo "package: the repository has no LICENSE file" >&2; exit 1; }
cp "$build/tcu-tuner.exe" "$build/tcu-cli.exe" "$repo/README.md" "$repo/LICENSE" "$stage/"

rm -f "$build/$name.zip"
(cd "$build/package" && zip -qr -X "$build/$name.zip" "$name")
echo "zip: $build/$name.zip ($(stat -c %s "$build/$name.zip") bytes)"

makensis -V2 -DVERSION="$version" -DSOURCE="$stage" -DICON="$build/tcu-tuner.ico" \
  -DOUTFILE="$build/$name-setup.exe" "$here/installer.nsi"
echo "installer: $build/$name-setup.exe ($(stat -c %s "$build/$name-setup.exe") bytes)"
