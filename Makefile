# The README's commands. `make test` is what CI runs.
SHELL := /bin/bash
JOBS ?= $(shell nproc)

.PHONY: test deps configure build test-core bench run clean

test: deps build test-core

deps:
	./scripts/install-deps

configure:
	cmake --preset dev

build: configure
	cmake --build --preset dev -j $(JOBS)

test-core:
	ctest --preset dev -j $(JOBS)

bench: deps
	cmake --preset release
	cmake --build --preset release -j $(JOBS) --target korvale_bench
	./build/release/core/korvale_bench

clean:
	rm -rf build
