# Set-up and everyday commands. Each target installs what is missing first,
# so a fresh Debian machine needs nothing but make and this checkout.
BUILD       ?= build
ASAN_BUILD  ?= build-asan
BENCH_BUILD ?= build-release
FUZZ_BUILD  ?= build-fuzz
PACKAGE_BUILD ?= build-package
FUZZ_SECONDS ?= 60
# nproc can count more processors than the machine lets us use; more than
# four jobs only adds memory pressure and timing noise to the tests.
JOBS        ?= $(shell n=$$(nproc); echo $$(( n > 4 ? 4 : n )))
CMAKE_FLAGS ?=
# Warnings stop the build in CI (.ci/run sets WERROR=ON), not on a user's
# machine, where a newer compiler may warn about what this one does not.
WERROR      ?= OFF

.PHONY: deps configure build run test test-asan test-reliability fuzz bench package format format-check clean

deps:
	@scripts/install-deps

configure: deps
	@cmake -S . -B $(BUILD) -DVELLUMCRAFT_WERROR=$(WERROR) $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	@$(BUILD)/bin/vellumcraft

test: build
	@ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

test-asan: deps
	@cmake -S . -B $(ASAN_BUILD) -DVELLUMCRAFT_WERROR=$(WERROR) -DVELLUMCRAFT_ASAN=ON -DCMAKE_BUILD_TYPE=Debug >/dev/null
	@cmake --build $(ASAN_BUILD) -j $(JOBS)
	@ctest --test-dir $(ASAN_BUILD) --output-on-failure -j $(JOBS) --label-exclude reliability
	@ctest --test-dir $(ASAN_BUILD) --output-on-failure -L soak

# Bounded counts; VELLUMCRAFT_RELIABILITY=full make test-reliability for the
# full figures. Each campaign's closing line is shown at the end.
test-reliability: build
	@rm -f $(BUILD)/reliability-figures.txt
	@ctest --test-dir $(BUILD) --output-on-failure -L reliability -j $(JOBS); status=$$?; \
	  cat $(BUILD)/reliability-figures.txt 2>/dev/null; exit $$status

# Each libFuzzer target for FUZZ_SECONDS (0: the saved corpus once), in a
# clang build with AddressSanitizer and UndefinedBehaviorSanitizer.
fuzz: deps
	@CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -DVELLUMCRAFT_FUZZ=ON -DVELLUMCRAFT_WERROR=$(WERROR) \
	  -DVELLUMCRAFT_BUILD_TESTS=OFF >/dev/null
	@cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzzers
	@tests/fuzz/run $(FUZZ_BUILD) $(FUZZ_SECONDS)

# Release build of the benchmark program and what it runs, then every
# figure against its anchor (bench/run); not part of test.
bench: deps
	@cmake -S . -B $(BENCH_BUILD) -DCMAKE_BUILD_TYPE=Release -DVELLUMCRAFT_BUILD_BENCH=ON >/dev/null
	@cmake --build $(BENCH_BUILD) -j $(JOBS) --target vellumcraft_bench
	@mkdir -p $(BUILD)/bench
	@bench/run $(BENCH_BUILD) $(BUILD)/bench

# A Debian package of a release build without the tests, in $(PACKAGE_BUILD):
# both programs, desktop entry, icon, manual pages and bash completion.
package: deps
	@cmake -S . -B $(PACKAGE_BUILD) -DCMAKE_BUILD_TYPE=Release -DVELLUMCRAFT_BUILD_TESTS=OFF >/dev/null
	@cmake --build $(PACKAGE_BUILD) -j $(JOBS)
	@cd $(PACKAGE_BUILD) && cpack -G DEB
	@ls $(PACKAGE_BUILD)/*.deb

# Every C++ file git knows, with the root's .clang-format; no build needed.
FORMAT_SOURCES = git ls-files -z -- '*.cpp' '*.h'

format: deps
	@$(FORMAT_SOURCES) | xargs -0 clang-format -i

format-check: deps
	@$(FORMAT_SOURCES) | xargs -0 clang-format --dry-run --Werror

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(BENCH_BUILD) $(FUZZ_BUILD) $(PACKAGE_BUILD)
