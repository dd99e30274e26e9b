#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian package from BUILD_DIR into a temporary folder and checks its control
# fields, that Depends names the Debian libraries the programs link, that the changelog is of
# this version, and that it holds exactly the files the install puts under /usr.
#
#   package_test.sh BUILD_DIR VERSION gui|nogui
source "$(dirname "$0")/common.sh"
build=$1 version=$2 gui=$3

build_package "$build" "$version"
dpkg-deb --info "$deb"

field() { dpkg-deb --field "$deb" "$1"; }
[ "$(field Package)" = tcu-tuner ] || fail "Package is '$(field Package)'"
[ "$(field Version)" = "$version" ] || fail "Version is '$(field Version)', expected '$version'"
[ -n "$(field Maintainer)" ] || fail "no Maintainer"
[ -n "$(field Description)" ] || fail "no Description"

# Libraries every program links, then those of the window. Sanitizer runtimes may come on top.
libraries="libc6 libstdc\+\+6 libgcc-s1"
[ "$gui" = gui ] && libraries="$libraries libwxbase3\.2-[0-9a-z]+ libwxgtk3\.2-[0-9a-z]+ libgtk-3-0[0-9a-z]*"
depends=$(field Depends)
for library in $libraries; do
    grep -qE "(^|, )$library( \(|,|$)" <<< "$depends" || fail "Depends lacks $library: $depends"
done

# The changelog's latest entry is this version.
dpkg-deb --fsys-tarfile "$deb" | tar -xOf - ./usr/share/doc/tcu-tuner/changelog.gz |
    gzip -dc > "$out/changelog"
latest=$(head -n 1 "$out/changelog")
[[ "$latest" == "tcu-tuner ($version) "* ]] ||
    fail "packaging/changelog starts with '$latest', not version $version"

expected_files "$gui" > "$out/expected"
dpkg-deb --contents "$deb" | awk '$1 !~ /^d/ { print $6 }' | sed 's|^\./usr/||' | sort > "$out/packaged"
diff -u "$out/expected" "$out/packaged" || fail "packaged files (+) differ from expected (-)"
exit "$status"
