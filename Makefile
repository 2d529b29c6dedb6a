# Entry points for people and CI. Everything goes through CMake presets.
.PHONY: all deps build asan tsan demo test test-default test-asan test-tsan test-valgrind install package package-test bench fuzz clean

JOBS ?= $(shell nproc 2>/dev/null || echo 2)
FUZZ_SECONDS ?= 60
PREFIX ?= /usr/local

all: build

deps:
	@scripts/ensure-deps.sh

build: deps
	cmake --preset default >/dev/null
	cmake --build --preset default -j $(JOBS)

asan: deps
	cmake --preset asan >/dev/null
	cmake --build --preset asan -j $(JOBS)

# The library and the threaded tests under ThreadSanitizer.
tsan: deps
	cmake --preset tsan >/dev/null
	cmake --build --preset tsan -j $(JOBS)

demo: build
	@scripts/demo.sh build/default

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

# The Debian package, build/default/libvorex-daemon-control_<version>_<arch>.deb.
package: build
	cd build/default && cpack -G DEB

# The package's contents; dpkg installs it into a temporary root, the consumer
# programs are built against it there, and dpkg removes it.
package-test: build
	scripts/package-test.sh build/default

bench: build
	@scripts/bench.sh build/default

fuzz: deps
	cmake --preset fuzz >/dev/null
	cmake --build --preset fuzz -j $(JOBS)
	@scripts/fuzz.sh build/fuzz $(FUZZ_SECONDS)

clean:
	rm -rf build
