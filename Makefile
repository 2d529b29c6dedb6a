# Entry points for people and CI. Everything goes through CMake presets.
.PHONY: all deps test-deps build asan demo test test-default test-asan test-valgrind install package package-test bench fuzz clean

JOBS ?= $(shell nproc 2>/dev/null || echo 2)
FUZZ_SECONDS ?= 60
PREFIX ?= /usr/local

all: build

# What the demo needs (compiler, CMake, Ninja, the libraries the build links);
# the tests and packages need more (test-deps).
deps:
	@scripts/ensure-deps.sh

test-deps:
	@scripts/ensure-deps.sh test

build: test-deps
	cmake --preset default >/dev/null
	cmake --build --preset default -j $(JOBS)

asan: test-deps
	cmake --preset asan >/dev/null
	cmake --build --preset asan -j $(JOBS)

# The libraries, dctl and the examples alone, without the tests.
demo: deps
	cmake --preset demo >/dev/null
	cmake --build --preset demo -j $(JOBS)
	@scripts/demo.sh build/demo

test: test-default test-asan test-valgrind package-test

test-default: build
	ctest --preset default -j $(JOBS)

test-asan: asan
	ctest --preset asan -j $(JOBS)

# The loading tests again under valgrind memcheck: no memory error, no lost byte.
test-valgrind: build
	VALGRIND_JOBS=$(JOBS) scripts/valgrind-tests.sh build/default

# Libraries, headers, dctl, pkg-config files and the CMake package under PREFIX
# (DESTDIR is honoured).
install: build
	DESTDIR="$(DESTDIR)" cmake --install build/default --prefix "$(PREFIX)"

# The Debian packages libvorex-daemon-control1, libvorex-daemon-control-dev and
# dctl, in build/package (a tree of its own, configured for /usr).
package: test-deps
	scripts/build-package.sh $(JOBS)

# The packages' contents and lintian; dpkg installs them into a temporary root,
# the consumer programs are built against them there, and dpkg removes them.
package-test: package
	scripts/package-test.sh build/package

bench: build
	@scripts/bench.sh build/default

fuzz: test-deps
	cmake --preset fuzz >/dev/null
	cmake --build --preset fuzz -j $(JOBS)
	@scripts/fuzz.sh build/fuzz $(FUZZ_SECONDS)

clean:
	rm -rf build
