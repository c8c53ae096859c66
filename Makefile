# The everyday front door. Every target first makes sure the system packages are there.
JOBS ?= $(shell nproc)
DEMO_TREE ?= examples/world-population.csv

.PHONY: all deps build test demo bench fuzz clean

all: build

deps:
	@scripts/install-deps

build: deps
	cmake --preset release >/dev/null
	cmake --build --preset release -j $(JOBS)

test: deps
	cmake --preset debug >/dev/null
	cmake --build --preset debug -j $(JOBS)
	ctest --preset debug -j $(JOBS)

demo: build
	@mkdir -p out
	build/landweave $(DEMO_TREE) -o out/world-population.svg -o out/world-population.geojson \
	  -o out/world-population.png -o out/world-population.json

# The million-leaf row is opt-in: make bench BENCH_TREES='10000 100000 star:100000 1000000'
BENCH_TREES ?= 10000 100000 star:100000

bench: build
	bench/run $(BENCH_TREES)

# libFuzzer targets under ASan and UBSan (clang 14), FUZZ_SECONDS each (default 600).
fuzz: deps
	cmake --preset fuzz >/dev/null
	cmake --build --preset fuzz -j $(JOBS)
	scripts/fuzz

clean:
	rm -rf build build-debug build-fuzz out
