# Two entry points: `make run` and `make test`. Both install what a fresh Debian
# machine lacks, then configure and build with CMake.

PACKAGES := cmake g++ make pkg-config libwxgtk3.2-dev wx-common libgtk-3-dev \
            libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth fonts-dejavu-core \
            xfonts-base
SUDO := $(shell [ "$$(id -u)" = 0 ] || echo sudo)
JOBS := $(shell nproc 2>/dev/null || echo 2)

.PHONY: deps build run test bench clean

deps:
	@missing=""; for p in $(PACKAGES); do \
	  dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q 'install ok installed' || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	  echo "Installing:$$missing"; \
	  $(SUDO) apt-get update -qq && DEBIAN_FRONTEND=noninteractive $(SUDO) apt-get install -y -qq $$missing; \
	fi

build: deps
	cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build build -j$(JOBS)

run: build
	./build/tcu-tuner --demo

test: deps
	cmake -S . -B build-test -DCMAKE_BUILD_TYPE=Debug -DTCU_SANITIZE=ON
	cmake --build build-test -j$(JOBS)
	cd build-test && ctest --output-on-failure -j$(JOBS)

bench: build
	cmake --build build --target benchmarks -j$(JOBS)
	./build/bench_core

clean:
	rm -rf build build-test
