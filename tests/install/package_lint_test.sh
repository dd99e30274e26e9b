#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian package from BUILD_DIR into a temporary folder and has lintian check it and
# appstreamcli check its AppStream metadata: any error or warning fails. Only a hardened release
# build is what a distribution ships; other builds, and machines without the two tools, skip.
#
#   package_lint_test.sh BUILD_DIR VERSION gui|nogui hardened|plain
source "$(dirname "$0")/common.sh"
build=$1 version=$2 gui=$3 hardening=$4

skip() {
    echo "SKIP: $*"
    exit 77
}
[ "$hardening" = hardened ] ||
    skip "not a hardened release build (CMAKE_BUILD_TYPE Release or RelWithDebInfo, no sanitizer)"
for tool in lintian appstreamcli; do
    command -v "$tool" > /dev/null || skip "$tool is not installed (make package installs it)"
done

build_package "$build" "$version"

# Info tags are shown for context; errors and warnings fail.
lintian --info --display-info --fail-on error,warning "$deb" ||
    fail "lintian reports errors or warnings"

dpkg-deb -x "$deb" "$out/root"
metainfo=("$out"/root/usr/share/metainfo/*.metainfo.xml)
if [ "$gui" = gui ]; then
    [ -f "${metainfo[0]}" ] || fail "no AppStream metadata in the package"
    # The metadata alone, then with the desktop entry and icon it points to.
    appstreamcli validate --no-net --strict --explain "${metainfo[@]}" ||
        fail "appstreamcli rejects ${metainfo[*]#"$out/root"}"
    appstreamcli validate-tree --no-net --strict --explain "$out/root" ||
        fail "appstreamcli rejects the installed tree"
fi
exit "$status"
