#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the Windows cross toolchain and builds static expat, libpng and wxWidgets for
# 64-bit Windows from Debian's source packages, once, into a cache folder outside the clone.
# The cache key holds the source versions, the compiler version and a hash of the options,
# so a change of any of them builds afresh. Prints the install prefix on the last line.
#
#   tools/windows/build-deps.sh            # build if missing, print the prefix
#   TCU_WINDOWS_CACHE=/some/dir ...        # cache folder (default ~/.cache/tcu-windows)
#   TCU_DEPS_JOBS=N ...                    # parallel jobs (default: number of cores)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
triple=x86_64-w64-mingw32
cache_root=${TCU_WINDOWS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/tcu-windows}
jobs=${TCU_DEPS_JOBS:-$(nproc 2>/dev/null || echo 2)}
sudo=""
[ "$(id -u)" = 0 ] || sudo=sudo

log() { echo "build-deps: $*" >&2; }

# --- packages ------------------------------------------------------------------------------
# Debian's nsis carries the 64-bit installer stubs and plugins, so the installer is a 64-bit
# program and wine64 runs it; no 32-bit Wine is needed.
packages="g++-mingw-w64-x86-64 libz-mingw-w64-dev binutils-mingw-w64-x86-64 dpkg-dev cmake make
          pkg-config wx-common googletest wine wine64 xvfb xauth x11-apps imagemagick nsis zip python3"
missing=""
for p in $packages; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing="$missing $p"
done
if [ -n "$missing" ]; then
  log "installing:$missing"
  $sudo apt-get update -qq
  # shellcheck disable=SC2086
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq $missing >&2
fi

# Source packages need a deb-src twin of the Debian entry.
src_list=/etc/apt/sources.list.d/tcu-windows-src.sources
if [ -z "$(apt-cache showsrc --only-source wxwidgets3.2 2>/dev/null | head -1)" ]; then
  if [ ! -f "$src_list" ]; then
    log "adding deb-src entries ($src_list)"
    if [ -f /etc/apt/sources.list.d/debian.sources ]; then
      sed -e 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources |
        $sudo tee "$src_list" >/dev/null
    else
      src_list=/etc/apt/sources.list.d/tcu-windows-src.list
      sed -n 's/^deb /deb-src /p' /etc/apt/sources.list | $sudo tee "$src_list" >/dev/null
    fi
  fi
  $sudo apt-get update -qq
fi

# Fetches a source package into the cache once, newest version first; a version the mirror
# does not serve (404) is skipped. Prints the unpacked folder.
fetch_source() {
  local pkg=$1 ver tmp
  for ver in $(apt-cache showsrc --only-source "$pkg" | awk '/^Version:/ {print $2}' | sort -rV | uniq); do
    local dest=$cache_root/sources/${pkg}_${ver//[^A-Za-z0-9._-]/_}
    if [ ! -f "$dest/.complete" ]; then
      rm -rf "$dest"
      tmp=$(mktemp -d "$cache_root/sources/.fetch.XXXXXX")
      if (cd "$tmp" && apt-get source -qq "$pkg=$ver" >/dev/null 2>&1); then
        mv "$(find "$tmp" -mindepth 1 -maxdepth 1 -type d | head -1)" "$dest"
        touch "$dest/.complete"
      else
        log "source $pkg $ver not available, trying an older one"
      fi
      rm -rf "$tmp"
    fi
    if [ -f "$dest/.complete" ]; then
      echo "$dest"
      return 0
    fi
  done
  log "no source package for $pkg"
  return 1
}
mkdir -p "$cache_root/sources"
wx_src=$(fetch_source wxwidgets3.2)
expat_src=$(fetch_source expat)
png_src=$(fetch_source libpng1.6)
wx_ver=${wx_src##*/wxwidgets3.2_}
expat_ver=${expat_src##*/expat_}
png_ver=${png_src##*/libpng1.6_}
gcc_ver=$($triple-g++-posix -dumpversion)
zlib_ver=$(dpkg-query -W -f='${Version}' libz-mingw-w64-dev)

# --- options (part of the cache key) ---------------------------------------------------------
expat_opts="-DEXPAT_SHARED_LIBS=OFF -DEXPAT_BUILD_TOOLS=OFF -DEXPAT_BUILD_EXAMPLES=OFF
            -DEXPAT_BUILD_TESTS=OFF -DEXPAT_BUILD_DOCS=OFF -DEXPAT_BUILD_PKGCONFIG=OFF
            -DCMAKE_BUILD_TYPE=Release"
png_opts="-DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF
          -DCMAKE_BUILD_TYPE=Release"
wx_opts="--with-msw --disable-shared --with-zlib=sys --with-expat=sys --with-libpng=sys
         --without-libjpeg --without-libtiff --without-liblzma --without-regex --without-opengl
         --disable-webview --disable-mediactrl --disable-stc --disable-richtext --disable-aui
         --disable-propgrid --disable-ribbon --disable-html --disable-webrequest
         --disable-precomp-headers"
opts_hash=$(printf '%s\n' "$expat_opts" "$png_opts" "$wx_opts" "$zlib_ver" |
  sha1sum | cut -c1-10)
key="wx${wx_ver}-expat${expat_ver}-png${png_ver}-gcc${gcc_ver}-${opts_hash}"
key=${key//[^A-Za-z0-9._-]/_}
dir=$cache_root/$key
prefix=$dir/prefix

mkdir -p "$dir"
exec 9>"$dir/.lock"
flock 9
if [ -f "$dir/done" ]; then
  echo "$prefix"
  exit 0
fi

log "building into $dir (jobs: $jobs)"
rm -rf "$dir/build-expat" "$dir/build-png" "$dir/build-wx" "$prefix"
mkdir -p "$prefix"

toolchain="-DCMAKE_TOOLCHAIN_FILE=$repo/cmake/mingw-w64.cmake -DTCU_WINDOWS_PREFIX=$prefix
           -DCMAKE_INSTALL_PREFIX=$prefix"
start=$(date +%s)

log "expat $expat_ver"
# Debian's expat source keeps the CMake project in expat/ in some versions.
expat_cmake=$expat_src
[ -f "$expat_src/CMakeLists.txt" ] || expat_cmake=$expat_src/expat
# shellcheck disable=SC2086
cmake -S "$expat_cmake" -B "$dir/build-expat" $toolchain $expat_opts >"$dir/expat.log" 2>&1
# Debian's patches test "#if XML_DTD == 1", as its autotools build defines it; CMake's
# configuration header defines the feature macros empty.
sed -i -e 's/^#define XML_DTD$/#define XML_DTD 1/' -e 's/^#define XML_NS$/#define XML_NS 1/' \
  "$dir/build-expat/expat_config.h"
nice -n 19 cmake --build "$dir/build-expat" -j"$jobs" --target install >>"$dir/expat.log" 2>&1

log "libpng $png_ver"
# shellcheck disable=SC2086
cmake -S "$png_src" -B "$dir/build-png" $toolchain $png_opts \
  -DZLIB_LIBRARY=/usr/$triple/lib/libz.a -DZLIB_INCLUDE_DIR=/usr/$triple/include >"$dir/png.log" 2>&1
nice -n 19 cmake --build "$dir/build-png" -j"$jobs" --target install >>"$dir/png.log" 2>&1

log "wxWidgets $wx_ver (about 20 minutes on two cores)"
mkdir -p "$dir/build-wx"
# shellcheck disable=SC2086
(cd "$dir/build-wx" &&
  "$wx_src/configure" --host=$triple --build="$(gcc -dumpmachine)" --prefix="$prefix" $wx_opts \
    CC=$triple-gcc-posix CXX=$triple-g++-posix RC=$triple-windres \
    CPPFLAGS="-I$prefix/include" LDFLAGS="-L$prefix/lib" >"$dir/wx.log" 2>&1 &&
  nice -n 19 make -j"$jobs" >>"$dir/wx.log" 2>&1 &&
  make install >>"$dir/wx.log" 2>&1) || { log "wxWidgets failed, see $dir/wx.log"; exit 1; }

echo "expat=$expat_ver libpng=$png_ver wxWidgets=$wx_ver gcc=$gcc_ver seconds=$(($(date +%s) - start))" >"$dir/done"
log "done in $(($(date +%s) - start)) s"
echo "$prefix"
