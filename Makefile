# Top-level commands. `make check` is what CI runs; `make demo` runs the sample installation.
JOBS ?= $(shell nproc)
# Warnings are errors in the builds make check uses; `make demo WERROR=OFF` builds regardless.
WERROR ?= ON
GEN := $(shell command -v ninja >/dev/null 2>&1 && echo "-G Ninja")

.PHONY: all build build-asan check demo bench fuzz clean

all: build

build:
	cmake -S . -B build $(GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVRLDIAG_WERROR=$(WERROR)
	cmake --build build -j $(JOBS)

build-asan:
	cmake -S . -B build-asan $(GEN) -DCMAKE_BUILD_TYPE=Debug -DVRLDIAG_SANITIZE=ON -DVRLDIAG_WERROR=$(WERROR)
	cmake --build build-asan -j $(JOBS)

# Builds everything and runs every test once normally and once under ASan + UBSan.
check: build build-asan
	ctest --test-dir build --output-on-failure -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=0:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --test-dir build-asan --output-on-failure -j $(JOBS)

demo: build
	sh examples/run-demo.sh

bench: build
	sh bench/run-all.sh

clean:
	rm -rf build build-asan build-fuzz
