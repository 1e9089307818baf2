# Top-level commands. `make check` is what CI runs; `make demo` runs the sample installation.
# `make demo`, `make check` and `make fuzz` first install the Debian packages they miss
# (tools/packages.sh holds the lists).
JOBS ?= $(shell nproc)
# Warnings are errors in the builds make check uses; the demo's build (a user's first
# command, perhaps with a newer compiler) keeps them warnings unless DEMO_WERROR=ON.
WERROR ?= ON
DEMO_WERROR ?= OFF
PREFIX ?= /usr/local
DESTDIR ?=
# Seconds each harness runs under `make fuzz`.
FUZZ_SECONDS ?= 20
# Ninja when it is there; a build folder that exists keeps the generator it was made with.
gen = $(if $(wildcard $(1)/CMakeCache.txt),,$(shell command -v ninja >/dev/null 2>&1 && echo "-G Ninja"))

.PHONY: all build build-asan build-demo build-fuzz check demo bench fuzz install uninstall clean tidy

all: build

build:
	cmake -S . -B build $(call gen,build) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVRLDIAG_WERROR=$(WERROR)
	cmake --build build -j $(JOBS)

build-asan:
	cmake -S . -B build-asan $(call gen,build-asan) -DCMAKE_BUILD_TYPE=Debug -DVRLDIAG_SANITIZE=ON -DVRLDIAG_WERROR=$(WERROR)
	cmake --build build-asan -j $(JOBS)

# The programs alone: no tests and no benchmarks, so none of their libraries is needed.
build-demo:
	cmake -S . -B build-demo $(call gen,build-demo) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DVRLDIAG_TESTS=OFF -DVRLDIAG_BENCH=OFF -DVRLDIAG_WERROR=$(DEMO_WERROR)
	cmake --build build-demo -j $(JOBS) --target vrldiag vrldiag-manual vrlansi

build-fuzz:
	CC=clang CXX=clang++ cmake -S . -B build-fuzz $(call gen,build-fuzz) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DVRLDIAG_FUZZ=ON -DVRLDIAG_TESTS=OFF -DVRLDIAG_BENCH=OFF -DVRLDIAG_WERROR=$(WERROR)
	cmake --build build-fuzz -j $(JOBS)

# Builds everything and runs every test once normally and once under ASan + UBSan.
# The sub-make starts after the packages are in, so it sees the tools they bring.
check:
	sh tools/packages.sh check
	$(MAKE) --no-print-directory build build-asan
	ctest --test-dir build --output-on-failure -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=0:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --test-dir build-asan --output-on-failure -j $(JOBS)

demo:
	sh tools/packages.sh demo
	$(MAKE) --no-print-directory build-demo
	VRLDIAG=$(CURDIR)/build-demo/vrldiag sh examples/run-demo.sh

bench: build
	sh bench/run-all.sh

# Every libFuzzer harness for FUZZ_SECONDS, each from a copy of its seed corpus.
fuzz:
	sh tools/packages.sh fuzz
	$(MAKE) --no-print-directory build-fuzz
	ctest --test-dir build-fuzz --output-on-failure
	sh fuzz/run-all.sh build-fuzz $(FUZZ_SECONDS)

# Installs the three programs, their manual pages and the installation reference under
# $(DESTDIR)$(PREFIX) (the install rules are in CMakeLists.txt); uninstall removes exactly
# these files. INSTALL_FROM names a build folder to install from instead of build-demo.
INSTALLED = bin/vrldiag bin/vrldiag-manual bin/vrlansi \
  share/man/man1/vrldiag.1 share/man/man1/vrldiag-manual.1 share/man/man1/vrlansi.1 \
  share/doc/vrldiag/installation.md
INSTALL_FROM ?= build-demo

install: $(if $(filter build-demo,$(INSTALL_FROM)),build-demo)
	DESTDIR="$(DESTDIR)" cmake --install "$(INSTALL_FROM)" --prefix "$(PREFIX)"

uninstall:
	@for f in $(INSTALLED); do \
	  p="$(DESTDIR)$(PREFIX)/$$f"; \
	  if [ -e "$$p" ] || [ -L "$$p" ]; then echo "-- Removing: $$p"; rm -f "$$p" || exit 1; fi; \
	done
	@rmdir "$(DESTDIR)$(PREFIX)/share/doc/vrldiag" 2>/dev/null || true

# clang-tidy (.clang-tidy: bugprone-* and performance-*) on every source file of the build;
# any finding fails.
tidy: build
	run-clang-tidy -p build -j $(JOBS) -quiet -extra-arg=-Wno-unknown-warning-option \
	  '$(CURDIR)/(src|tests|bench|fuzz)/'

clean:
	rm -rf build build-asan build-demo build-fuzz
