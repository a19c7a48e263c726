# Thin wrapper over CMake presets. The two commands a player or a developer needs:
#   make play   installs what is missing, builds the release game and starts it
#   make test   installs, builds and runs every test, then again under sanitizers
JOBS ?= $(shell nproc)

.PHONY: deps play test test-debug test-asan bench bench-scale bench-startup build release fuzz clean

deps:
	@scripts/install-deps

release: deps
	cmake --preset release
	cmake --build --preset release -j $(JOBS)

play: release
	./build/release/voxbloom $(ARGS)

test: test-debug test-asan

test-debug: deps
	cmake --preset debug
	cmake --build --preset debug -j $(JOBS)
	ctest --preset debug -j $(JOBS)

test-asan: deps
	cmake --preset asan
	cmake --build --preset asan -j $(JOBS)
	ctest --preset asan -j $(JOBS)

bench: release
	@for b in build/release/bench_*; do echo "== $$b"; $$b --benchmark_min_time=0.2 || exit 1; done

# The scaling table: set-up, cell, save and memory for generated models of
# 1k to 1M voxels (bench/bench_scale.cpp; SCALE_ARGS="--sizes 1000,10000").
bench-scale: release
	./build/release/bench_scale $(SCALE_ARGS)

# Start of the game to the first frame of the topic page, against a bare window.
bench-startup: release
	python3 bench/bench_startup.py --build build/release

# Each fuzz target under libFuzzer (clang) for FUZZ_SECONDS, from its seed corpus.
FUZZ_SECONDS ?= 60
fuzz: deps
	cmake --preset fuzz
	cmake --build --preset fuzz -j $(JOBS) --target $(patsubst fuzz/%.cpp,%,$(wildcard fuzz/fuzz_*.cpp))
	@for f in $(patsubst fuzz/%.cpp,%,$(wildcard fuzz/fuzz_*.cpp)); do \
	  mkdir -p build/fuzz/corpus/$$f; \
	  echo "== $$f"; ./build/fuzz/$$f -max_total_time=$(FUZZ_SECONDS) build/fuzz/corpus/$$f fuzz/corpus/$$f || exit 1; \
	done

clean:
	rm -rf build
