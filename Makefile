# kalnor: the commands a newcomer uses. See README.md.
FUZZ_SECONDS ?= 60
JOBS ?= $(shell nproc)

.PHONY: all run test bench fuzz package deps release clean

all: release

deps:
	@scripts/deps

release: deps
	cmake --preset release >/dev/null
	cmake --build --preset release -j $(JOBS)

run: release
	build/release/bin/kalnor

test: deps
	cmake --preset asan >/dev/null
	cmake --build --preset asan -j $(JOBS)
	ctest --preset asan -j $(JOBS)

bench:
	@scripts/deps bench
	cmake --preset release >/dev/null
	cmake --build --preset release -j $(JOBS)
	scripts/bench

fuzz: deps
	cmake --preset fuzz >/dev/null
	cmake --build --preset fuzz -j $(JOBS)
	scripts/fuzz $(FUZZ_SECONDS)

package: release
	cd build/release && cpack -G DEB

clean:
	rm -rf build
