#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# `make windows`: the static Windows libraries (once, cached; tools/windows/build-deps.sh), then
# tcu-tuner.exe, tcu-cli.exe and test_core.exe cross-built into BUILD_DIR (default
# build-windows/), and a check that they need no DLL beyond Windows' own.
#
#   tools/windows/build.sh [BUILD_DIR]
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
build=${1:-$repo/build-windows}
jobs=$(nproc 2>/dev/null || echo 2)

prefix=$("$here/build-deps.sh" | tail -1)
[ -f "$prefix/bin/wx-config" ] || { echo "build: no wxWidgets in $prefix" >&2; exit 1; }

cmake -S "$repo" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$repo/cmake/mingw-w64.cmake" \
  -DTCU_WINDOWS_PREFIX="$prefix" -DCMAKE_BUILD_TYPE=Release -DTCU_BUILD_GUI=ON
cmake --build "$build" -j"$jobs" --target tcu-tuner tcu-cli test_core

# Only Windows' own DLLs: none of MinGW's runtime (libstdc++, libgcc, libwinpthread) nor of
# the libraries linked in (zlib, libpng, expat, wx).
status=0
for exe in tcu-tuner.exe tcu-cli.exe test_core.exe; do
  dlls=$(x86_64-w64-mingw32-objdump -p "$build/$exe" | sed -n 's/^\s*DLL Name: //p' | sort -u | tr '\n' ' ')
  foreign=$(echo "$dlls" | tr ' ' '\n' | grep -iE '^lib|zlib|png|expat|wx' | tr '\n' ' ' || true)
  if [ -n "$foreign" ]; then
    echo "build: $exe needs DLLs that Windows does not have: $foreign" >&2
    status=1
  else
    echo "$exe: $(stat -c %s "$build/$exe") bytes; DLLs: $dlls"
  fi
done
exit $status
