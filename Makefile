# The whole set-up on a fresh Debian 12 machine: `make run` or `make test`.
PRESET ?= $(if $(CI),ci,dev)
JOBS ?= $(shell nproc)

.PHONY: deps build run test bench clean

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

test: build
	@ctest --preset $(PRESET)

bench: deps
	@cmake --preset bench >/dev/null
	@cmake --build --preset bench -j $(JOBS)
	@build/bench/bench/benthorix_bench

clean:
	rm -rf build
