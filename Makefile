# The front door: each target installs what it needs and is missing
# (scripts/install-deps), then configures, builds and tests through the
# presets of CMakePresets.json, where the build trees are described.
FUZZ_SECONDS ?= 60
# nproc can count more processors than the machine lets us use; more than
# four jobs only adds memory pressure and timing noise to the tests.
JOBS        ?= $(shell n=$$(nproc); echo $$(( n > 4 ? 4 : n )))
CMAKE_FLAGS ?=
# Warnings stop the build in CI (.ci/run sets WERROR=ON), not on a user's
# machine, where a newer compiler may warn about what this one does not.
WERROR      ?= OFF

# The build's own make would otherwise say where it goes and comes back,
# twice a target.
MAKEFLAGS += --no-print-directory

.PHONY: deps configure build run test test-asan test-reliability fuzz bench package format format-check clean

# $(call configure,PRESET,TREE): CMake's account goes to TREE/configure.log,
# which a failure names, with CMake's errors from it.
define configure
	@mkdir -p $(2)
	@cmake --preset $(1) -DVELLUMCRAFT_WERROR=$(WERROR) $(CMAKE_FLAGS) >$(2)/configure.log 2>&1 || \
	  { echo "make: cmake could not configure $(2) (preset $(1)); its account is in $(2)/configure.log:" >&2; \
	    grep -A 8 '^CMake Error' $(2)/configure.log | head -n 40 >&2; exit 1; }
endef

deps:
	@scripts/install-deps run

configure: deps
	$(call configure,default,build)

# Everything of the default tree: the programs, the tests and their helpers.
build: configure
	@cmake --build --preset default -j $(JOBS)

# Only what the editor is made of.
run: deps
	$(call configure,default,build)
	@cmake --build --preset editor -j $(JOBS)
	@build/bin/vellumcraft

test:
	@scripts/install-deps test
	$(call configure,default,build)
	@cmake --build --preset default -j $(JOBS)
	@ctest --preset default -j $(JOBS)

test-asan:
	@scripts/install-deps asan
	$(call configure,asan,build-asan)
	@cmake --build --preset asan -j $(JOBS)
	@ctest --preset asan -j $(JOBS)
	@ctest --preset asan-soak

# Bounded counts; VELLUMCRAFT_RELIABILITY=full make test-reliability for the
# full figures. Each campaign's closing line is shown at the end.
test-reliability:
	@scripts/install-deps reliability
	$(call configure,default,build)
	@cmake --build --preset default -j $(JOBS)
	@rm -f build/reliability-figures.txt
	@ctest --preset default -L reliability -j $(JOBS); status=$$?; \
	  cat build/reliability-figures.txt 2>/dev/null; exit $$status

# Each libFuzzer target for FUZZ_SECONDS (0: the saved corpus once), in a
# clang build with AddressSanitizer and UndefinedBehaviorSanitizer.
fuzz:
	@scripts/install-deps fuzz
	$(call configure,fuzz,build-fuzz)
	@cmake --build --preset fuzz -j $(JOBS)
	@tests/fuzz/run build-fuzz $(FUZZ_SECONDS)

# Release build of the benchmark program and what it runs, then every
# figure against its anchor (bench/run); not part of test.
bench:
	@scripts/install-deps bench
	$(call configure,bench,build-release)
	@cmake --build --preset bench -j $(JOBS)
	@mkdir -p build/bench
	@bench/run build-release build/bench

# A Debian package of a release build without the tests, in build-package:
# both programs, desktop entry, icon, manual pages, bash completion, the
# copyright file and the changelog.
package:
	@scripts/install-deps package
	$(call configure,package,build-package)
	@cmake --build --preset package -j $(JOBS)
	@cpack --preset package >build-package/cpack.log 2>&1 || \
	  { cat build-package/cpack.log >&2; exit 1; }
	@ls build-package/*.deb

# Every C++ file git knows, with the root's .clang-format; no build needed.
FORMAT_SOURCES = git ls-files -z -- '*.cpp' '*.h'

format:
	@scripts/install-deps format
	@$(FORMAT_SOURCES) | xargs -0 clang-format -i

format-check:
	@scripts/install-deps format
	@$(FORMAT_SOURCES) | xargs -0 clang-format --dry-run --Werror

clean:
	rm -rf build build-asan build-release build-fuzz build-package
