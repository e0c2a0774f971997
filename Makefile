# Every target of the project. On a fresh Debian 12 machine `./make.sh run` or `./make.sh test`
# installs make and hands over to these.
#
# Two trees are built with the same flags as in CI, so a warm compiler cache serves both: the
# release tree (build/dev: the programs, the web interface, the benchmarks; the end-to-end tests
# run there) and the sanitizer tree (build/asan: every unit test under AddressSanitizer + UBSan).
# Node.js 20 that scripts/install-deps.sh puts here when the system's node is too old (Debian 12's).
export PATH := $(CURDIR)/build/node/node_modules/node-linux-$(if $(filter aarch64,$(shell uname -m)),arm64,x64)/bin:$(PATH)
JOBS ?= $(shell nproc)
# The compiler cache keys paths relative to the clone, so another clone of the same sources hits it;
# precompiled headers are cached only with this sloppiness.
export CCACHE_BASEDIR ?= $(CURDIR)
export CCACHE_NOHASHDIR ?= true
export CCACHE_SLOPPINESS ?= pch_defines,time_macros,include_file_mtime,include_file_ctime
STAGE := scripts/stage.sh

.PHONY: deps build asan-build fuzz-build run test ci asan-test bench bench-build fuzz clean

deps:
	@$(STAGE) deps scripts/install-deps.sh

build: deps
	@cmake --preset dev >/dev/null
	@$(STAGE) build-dev cmake --build --preset dev -j $(JOBS)

asan-build: deps
	@cmake --preset asan >/dev/null
	@$(STAGE) build-asan cmake --build --preset asan -j $(JOBS)

# Opens the desktop window; without a display it says how to run under Xvfb.
run: build
	@if [ -n "$$DISPLAY$$WAYLAND_DISPLAY" ]; then \
	  exec build/dev/shell/benthorix; \
	else \
	  echo "No display: start the desktop application under Xvfb with"; \
	  echo "  xvfb-run -a -s '-screen 0 1280x800x24' build/dev/shell/benthorix"; \
	  echo "or run a command without a window: build/dev/cli/benthorix-cli --help"; \
	fi

# The libFuzzer targets of the device decoders and the plan input: clang-16, only the files they need.
fuzz-build: deps
	@cmake --preset fuzz >/dev/null
	@$(STAGE) build-fuzz cmake --build --preset fuzz -j $(JOBS)

# Every test, each built and run once: the end-to-end tests on the release tree, the unit tests
# under the sanitizers (any report fatal), then each fuzz target for a fixed count of inputs from a
# fixed seed. This is what CI runs (.ci/run).
test: build asan-build fuzz-build
	@$(STAGE) test-dev ctest --preset dev -j $(JOBS)
	@$(STAGE) test-asan ctest --preset asan -j $(JOBS)
	@$(STAGE) test-fuzz ctest --preset fuzz -j $(JOBS)

# Exactly what CI runs, to try before submitting.
ci:
	@bash .ci/run

# Only the unit tests, under the sanitizers.
asan-test: asan-build
	@$(STAGE) test-asan ctest --preset asan -j $(JOBS)

bench: bench-build
	@build/bench/bench/benthorix_bench

# The benchmark executable at full optimisation (the release tree builds it too, at its own flags,
# so that CI compiles it).
bench-build: deps
	@cmake --preset bench >/dev/null
	@cmake --build --preset bench -j $(JOBS)

# Each fuzz target (or those FUZZ_TARGETS names) for FUZZ_SECONDS (600; 3600 for the hour by hand).
# A crash input is left under build/fuzz/fuzz-long/; it becomes a test case of its decoder and a
# seed of its target.
FUZZ_SECONDS ?= 600
FUZZ_TARGETS ?=
fuzz: fuzz-build
	@scripts/fuzz-all.sh build/fuzz $(FUZZ_SECONDS) "$(FUZZ_TARGETS)"

clean:
	rm -rf build
