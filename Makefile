# Every target of the project. On a fresh Debian 12 machine `./make.sh run` or `./make.sh test`
# installs make and hands over to these.
PRESET ?= $(if $(CI),ci,dev)
# Node.js 20 that scripts/install-deps.sh puts here when the system's node is too old (Debian 12's).
export PATH := $(CURDIR)/build/node/node_modules/node-linux-$(if $(filter aarch64,$(shell uname -m)),arm64,x64)/bin:$(PATH)
JOBS ?= $(shell nproc)
# The compiler cache keys paths relative to the clone, so another clone of the same sources hits it.
export CCACHE_BASEDIR ?= $(CURDIR)
export CCACHE_NOHASHDIR ?= true

.PHONY: deps build fuzz-build run test asan-test bench bench-build fuzz clean

deps:
	@scripts/install-deps.sh

build: deps
	@cmake --preset $(PRESET) >/dev/null
	@cmake --build --preset $(PRESET) -j $(JOBS)

# Opens the desktop window; without a display it says how to run under Xvfb.
run: build
	@if [ -n "$$DISPLAY$$WAYLAND_DISPLAY" ]; then \
	  exec build/$(PRESET)/shell/benthorix; \
	else \
	  echo "No display: start the desktop application under Xvfb with"; \
	  echo "  xvfb-run -a -s '-screen 0 1280x800x24' build/$(PRESET)/shell/benthorix"; \
	  echo "or run a command without a window: build/$(PRESET)/cli/benthorix-cli --help"; \
	fi

# The libFuzzer targets of the device decoders and the plan input: clang-16, only the files they need.
fuzz-build: deps
	@cmake --preset fuzz >/dev/null
	@cmake --build --preset fuzz -j $(JOBS)

# Every test, then each fuzz target for a fixed count of inputs from a fixed seed.
test: build fuzz-build
	@ctest --preset $(PRESET)
	@ctest --preset fuzz

# The engine's and the shell's test executables under AddressSanitizer + UBSan, any report fatal:
# only those executables are built.
asan-test: deps
	@cmake --preset asan >/dev/null
	@cmake --build --preset asan -j $(JOBS)
	@ctest --preset asan

bench: bench-build
	@build/bench/bench/benthorix_bench

# Only the benchmark executable, at the bench preset's optimisation; warnings are errors under CI, so
# a benchmark that no longer compiles fails there.
bench-build: deps
	@cmake --preset bench -DBENTHORIX_WERROR=$(if $(CI),ON,OFF) >/dev/null
	@cmake --build --preset bench -j $(JOBS) --target benthorix_bench

# Each fuzz target (or those FUZZ_TARGETS names) for FUZZ_SECONDS (600; 3600 for the hour by hand).
# A crash input is left under build/fuzz/fuzz-long/; it becomes a test case of its decoder and a
# seed of its target.
FUZZ_SECONDS ?= 600
FUZZ_TARGETS ?=
fuzz: fuzz-build
	@scripts/fuzz-all.sh build/fuzz $(FUZZ_SECONDS) "$(FUZZ_TARGETS)"

clean:
	rm -rf build
