# kalnor: the commands a newcomer uses. See README.md.
FUZZ_SECONDS ?= 60
JOBS ?= $(shell nproc)
PREFIX ?= /usr/local
DESTDIR ?=
# An empty environment (env -i) has no PATH, and CMake finds its own modules through it.
export PATH ?= /usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin

.PHONY: all run release test bench fuzz package install uninstall clean windows test-windows

all: release

# The program alone: Release, without the tests and benchmarks.
release:
	@scripts/deps run
	cmake --preset release >/dev/null
	cmake --build --preset release -j $(JOBS)

run: release
	build/release/bin/kalnor

# scripts/deps test has installed every tool the tests need: a test that would be skipped for a
# missing one is a configure error here (KALNOR_REQUIRE_TEST_TOOLS).
test:
	@scripts/deps test
	cmake --preset asan -DKALNOR_REQUIRE_TEST_TOOLS=ON >/dev/null
	cmake --build --preset asan -j $(JOBS)
	ctest --preset asan -j $(JOBS)

bench:
	@scripts/deps bench
	cmake --preset bench >/dev/null
	cmake --build --preset bench -j $(JOBS)
	scripts/bench

fuzz:
	@scripts/deps fuzz
	cmake --preset fuzz >/dev/null
	cmake --build --preset fuzz -j $(JOBS)
	scripts/fuzz $(FUZZ_SECONDS)

# The Debian package, built for /usr: build/package/kalnor_*.deb
package:
	@scripts/deps package
	cmake --preset package >/dev/null
	cmake --build --preset package -j $(JOBS)
	cd build/package && cpack -G DEB

# From source into PREFIX (default /usr/local); DESTDIR stages it elsewhere. The prefix is
# compiled in (an installed copy keeps its settings in the user's folder), so it is set when
# the program is configured, not only when it is copied.
install:
	@scripts/deps run
	cmake --preset release -DCMAKE_INSTALL_PREFIX="$(PREFIX)" >/dev/null
	cmake --build --preset release -j $(JOBS)
	DESTDIR="$(DESTDIR)" cmake --install build/release

# Removes exactly the files the last install wrote (build/release/install_manifest.txt; give
# the same DESTDIR), then the program's own folders if they are left empty.
uninstall:
	@DESTDIR="$(DESTDIR)" scripts/uninstall build/release/install_manifest.txt

# The Windows build, cross-compiled: build/windows/kalnor-<version>-win64.zip (the portable
# folder) and build/windows/kalnor-<version>-win64-setup.exe (the installer). The libraries come
# from ../shared/toolchains/ when it holds the checked archive (or WIN64_DEPS=archive), and are
# built from Debian's sources otherwise.
WIN64_DEPS ?=
windows:
	@scripts/deps windows
	scripts/windows-deps $(WIN64_DEPS)
	cmake --preset windows -DKALNOR_REQUIRE_TEST_TOOLS=ON >/dev/null
	cmake --build --preset windows -j $(JOBS)
	scripts/windows-package build/windows

# The cross-built tests and the program end to end, under Wine.
test-windows: windows
	ctest --test-dir build/windows -j $(JOBS) --output-on-failure
	tests/windows/e2e.sh build/windows

clean:
	rm -rf build
