# SPDX-License-Identifier: GPL-3.0-or-later
# Two entry points: `make run` and `make test`. Both install what a fresh Debian
# machine lacks, then configure and build with CMake.

PACKAGES := cmake g++ make pkg-config libwxgtk3.2-dev wx-common libgtk-3-dev \
            libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth fonts-dejavu-core python3 \
            xfonts-base dpkg-dev file
SUDO := $(shell [ "$$(id -u)" = 0 ] || echo sudo)
JOBS := $(shell nproc 2>/dev/null || echo 2)
# A compiler cache, where the machine has one, makes rebuilds of unchanged files free.
LAUNCHER := $(if $(shell command -v ccache 2>/dev/null),-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)

.PHONY: deps build run test bench fuzz clean install package package-tools

# Installs those of the Debian packages named in $(1) that are missing.
install_missing = missing=""; for p in $(1); do \
	  dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q 'install ok installed' || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	  echo "Installing:$$missing"; \
	  $(SUDO) apt-get update -qq && DEBIAN_FRONTEND=noninteractive $(SUDO) apt-get install -y -qq $$missing; \
	fi

deps:
	@$(call install_missing,$(PACKAGES))

build: deps
	cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo $(LAUNCHER)
	cmake --build build -j$(JOBS)

run: build
	./build/tcu-tuner --demo

test: deps
	cmake -S . -B build-test -DCMAKE_BUILD_TYPE=Debug -DTCU_SANITIZE=ON $(LAUNCHER)
	cmake --build build-test -j$(JOBS)
	cd build-test && ctest --output-on-failure -j$(JOBS)
	# The link worker is shared between threads: the wx-free and simulator tests run again
	# under ThreadSanitizer.
	cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=Debug -DTCU_TSAN=ON -DTCU_BUILD_GUI=OFF $(LAUNCHER)
	cmake --build build-tsan -j$(JOBS) --target test_core test_sim tcu-sim tcu-cli
	cd build-tsan && TSAN_OPTIONS=halt_on_error=1 ctest --output-on-failure -j$(JOBS)

bench: build
	cmake --build build --target benchmarks -j$(JOBS)
	./build/bench_core
	if [ -x build/bench_gui ]; then xvfb-run -a -s '-screen 0 1600x1200x24' ./build/bench_gui; fi

# Fuzz targets (libFuzzer, clang) for every parser of outside bytes, each for a bounded time.
FUZZ_SECONDS ?= 60
fuzz:
	@dpkg-query -W -f='$${Status}' clang libclang-rt-14-dev 2>/dev/null | grep -q 'install ok installed' || \
	  ($(SUDO) apt-get update -qq && DEBIAN_FRONTEND=noninteractive $(SUDO) apt-get install -y -qq clang libclang-rt-14-dev)
	mkdir -p build-fuzz
	for f in fuzz/*_fuzz.cpp; do \
	  t=build-fuzz/$$(basename $$f .cpp); \
	  clang++ -std=c++17 -g -O1 -fsanitize=fuzzer,address,undefined -Isrc $$f \
	    $$(ls src/platform/*.cpp src/math/*.cpp src/files/*.cpp src/model/*.cpp src/link/*.cpp src/graphs/*.cpp src/live/*.cpp 2>/dev/null | grep -v '_panel.cpp') \
	    -o $$t -lpthread && \
	  $$t -max_total_time=$(FUZZ_SECONDS) -max_len=8192 -print_final_stats=1 || exit 1; \
	done

clean:
	rm -rf build build-test build-tsan build-fuzz

# The programs, the desktop entry, the icons and the manual pages under PREFIX (below DESTDIR
# when given). sudo only for a folder the user cannot write; the list of installed files
# (build/install_manifest.txt) is written anew, also when the last install ran under sudo.
PREFIX ?= /usr/local
install: build
	@target="$(DESTDIR)$(PREFIX)"; \
	while [ ! -d "$$target" ]; do target=$$(dirname "$$target"); done; \
	sudo=; [ -w "$$target" ] || sudo="$(SUDO)"; \
	echo "Installing into $(DESTDIR)$(PREFIX)"; \
	rm -f build/install_manifest.txt; \
	$$sudo env DESTDIR="$(DESTDIR)" cmake --install build --prefix "$(PREFIX)"

# build/tcu-tuner_VERSION_ARCH.deb; dpkg-shlibdeps finds the Debian packages of the libraries
# the programs link for its Depends. Then the debian_package_lint test packages the same build
# again and has lintian and appstreamcli check it: an error or a warning fails.
PACKAGE_TOOLS := lintian appstream
package-tools:
	@$(call install_missing,$(PACKAGE_TOOLS))

package: package-tools build
	cd build && cpack -G DEB
	cd build && ctest -R '^debian_package_lint$$' --output-on-failure

# ---------------------------------------------------------------------------------------------
# Windows: tcu-tuner.exe and tcu-cli.exe cross-built with MinGW-w64 into build-windows/ (the
# static wxWidgets they need is built once into ~/.cache/tcu-windows), tested under Wine.
# Not part of `make test`.
.PHONY: windows test-windows windows-package

windows:
	tools/windows/build.sh build-windows

test-windows: deps windows
	tools/windows/test-windows.sh build-windows

windows-package: windows
	tools/windows/package.sh build-windows
