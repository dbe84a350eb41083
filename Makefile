# Two commands do everything on a fresh Debian machine: `make run` and `make test`.
BUILD ?= build
JOBS ?= $(shell nproc)
BUILD_TYPE ?= Release
CMAKE_FLAGS ?=
# Seconds each fuzz target runs in `make fuzz`.
FUZZ_TIME ?= 20

# `override`: settings given on the command line (CMAKE_FLAGS=..., BUILD=...) add to these
# rather than replace them, so the sanitizer build stays one.
ifeq ($(SANITIZE),1)
override BUILD := $(BUILD)-asan
# The benchmarks measure the release build; the sanitizer build only runs the tests.
override CMAKE_FLAGS += -DTAVRINEL_SANITIZE=ON -DTAVRINEL_BENCH=OFF
BUILD_TYPE := RelWithDebInfo
endif

.PHONY: all deps build run test bench fuzz clean

all: build

deps:
	@sh scripts/deps.sh

build: deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS)

run: build
	cd $(BUILD)/run && ./game

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

bench: build
	@sh scripts/run-benchmarks.sh $(BUILD)

# The libFuzzer targets, built with clang under the sanitizers in their own folder, each run
# for FUZZ_TIME seconds on its seed corpus.
fuzz: deps
	@sh scripts/fuzz.sh $(BUILD)-fuzz $(FUZZ_TIME) $(JOBS)

clean:
	rm -rf $(BUILD) $(BUILD)-asan $(BUILD)-fuzz
