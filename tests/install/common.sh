# SPDX-License-Identifier: GPL-3.0-or-later
# shellcheck shell=bash disable=SC2034  # status and deb are read by the scripts that source this
# Sourced by the install and package tests: a temporary folder removed at exit, failures that
# let the checks go on, the expected file list and the package build.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
status=0
fail() {
    echo "FAIL: $*"
    status=1
}
# The paths below the prefix, sorted, for a build with ("gui") or without the window.
expected_files() {
    awk -v gui="$1" '!/^#/ && NF && ($2 == "" || gui == "gui") { print $1 }' \
        "$here/expected_files.txt" | sort
}
# Builds the package of BUILD_DIR into the temporary folder; sets deb to its path.
build_package() {
    cpack -G DEB -B "$out" --config "$1/CPackConfig.cmake" > "$out/cpack.log" 2>&1 || {
        cat "$out/cpack.log"
        exit 1
    }
    local debs=("$out"/tcu-tuner_"$2"_*.deb)
    { [ "${#debs[@]}" -eq 1 ] && [ -f "${debs[0]}" ]; } || {
        ls "$out"
        echo "FAIL: expected one tcu-tuner_${2}_ARCH.deb"
        exit 1
    }
    deb=${debs[0]}
}
