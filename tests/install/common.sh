# shellcheck shell=bash disable=SC2034  # status is read by the scripts that source this
# Sourced by the install and package tests: a temporary folder removed at exit, failures that
# let the checks go on, and the expected file list.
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
