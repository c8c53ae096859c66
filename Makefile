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

bench: build
	bench/run

# libFuzzer targets under ASan and UBSan (clang 14), FUZZ_SECONDS each (default 600).
fuzz: deps
	cmake --preset fuzz >/dev/null
	cmake --build --preset fuzz -j $(JOBS)
	scripts/fuzz

clean:
	rm -rf build build-debug build-fuzz out
