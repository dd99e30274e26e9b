#!/usr/bin/env bash
# Builds the Debian package from BUILD_DIR into a temporary folder and checks its control
# fields, that Depends names the Debian libraries the programs link, and that it holds exactly
# the files the install puts under /usr.
#
#   package_test.sh BUILD_DIR VERSION gui|nogui
source "$(dirname "$0")/common.sh"
build=$1 version=$2 gui=$3

cpack -G DEB -B "$out" --config "$build/CPackConfig.cmake" > "$out/cpack.log" 2>&1 || {
    cat "$out/cpack.log"
    exit 1
}
debs=("$out"/tcu-tuner_"$version"_*.deb)
{ [ "${#debs[@]}" -eq 1 ] && [ -f "${debs[0]}" ]; } || {
    ls "$out"
    echo "FAIL: expected one tcu-tuner_${version}_ARCH.deb"
    exit 1
}
deb=${debs[0]}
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

expected_files "$gui" > "$out/expected"
dpkg-deb --contents "$deb" | awk '$1 !~ /^d/ { print $6 }' | sed 's|^\./usr/||' | sort > "$out/packaged"
diff -u "$out/expected" "$out/packaged" || fail "packaged files (+) differ from expected (-)"
exit "$status"
