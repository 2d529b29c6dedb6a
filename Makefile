# Entry points for people and CI. Everything goes through CMake presets.
.PHONY: all deps test-deps build asan tsan demo test test-default test-asan test-tsan test-valgrind install package package-test bench bench-instructions fuzz clean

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

# The library and the threaded tests under ThreadSanitizer.
tsan: test-deps
	cmake --preset tsan >/dev/null
	cmake --build --preset tsan -j $(JOBS)

# The libraries, dctl and the examples alone, without the tests.
demo: deps
	cmake --preset demo >/dev/null
	cmake --build --preset demo -j $(JOBS)
	@scripts/demo.sh build/demo

test: test-default test-asan test-tsan test-valgrind package-test

test-default: build
	ctest --preset default -j $(JOBS)

test-asan: asan
	ctest --preset asan -j $(JOBS)

# Any ThreadSanitizer report fails the test that made it.
test-tsan: tsan
	ctest --preset tsan -j $(JOBS)

# The loading tests again under valgrind memcheck: no memory error, no lost byte.
test-valgrind: build
	VALGRIND_JOBS=$(JOBS) scripts/valgrind-tests.sh build/default

# Libraries, headers, dctl, pkg-config files and the CMake package under PREFIX
# (DESTDIR is honoured).
install: build
	DESTDIR="$(DESTDIR)" cmake --install build/default --prefix "$(PREFIX)"

# The Debian packages from debian/ (dpkg-buildpackage -us -uc on a copy of the
# sources): the source package, libvorex-daemon-control1,
# libvorex-daemon-control-dev, dctl and their -dbgsym packages, in build/package.
package: test-deps
	scripts/build-package.sh $(JOBS) build/package

# A second build elsewhere gives the same bytes; the packages' contents, symbols
# and lintian; dpkg installs them into a temporary root, the consumer programs
# are built against them there, dctl and man run, and dpkg removes them.
package-test: package
	scripts/package-test.sh build/package $(JOBS)

bench: build
	@scripts/bench.sh build/default

# Instructions of one cold load beside expat's single reading (callgrind);
# per-function lists in build/default/bench-instructions/.
bench-instructions: build
	@scripts/bench-instructions.sh build/default

fuzz: test-deps
	cmake --preset fuzz >/dev/null
	cmake --build --preset fuzz -j $(JOBS)
	@scripts/fuzz.sh build/fuzz $(FUZZ_SECONDS)

clean:
	rm -rf build
