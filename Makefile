# make run   installs what is missing, builds, and starts the program in examples/
# make test  installs what is missing, builds everything, and runs every test
# make bench builds and runs the benchmarks
# make fuzz  builds the fuzz targets with clang and runs each for FUZZ_SECONDS
# make package builds the Debian package build/quorvantil_<version>_amd64.deb

BUILD := build/release
ASAN  := build/asan
JOBS  := $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS := -G Ninja -DQV_WERROR=ON

.PHONY: all setup build asan run test bench fuzz package screenshot clean

all: build

setup:
	@scripts/setup.sh

build: setup
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD)

# The core and its tests under AddressSanitizer and UndefinedBehaviorSanitizer.
asan: setup
	cmake -S . -B $(ASAN) $(CMAKE_FLAGS) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DQV_SANITIZE=ON -DQV_WITH_QT=OFF -DQV_WITH_BENCH=OFF
	cmake --build $(ASAN)

run: build
	cd examples && exec ../$(BUILD)/app/quorvantil

test: build asan
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)
	ctest --test-dir $(ASAN) --output-on-failure -j $(JOBS)

# The fuzz targets under AddressSanitizer and UndefinedBehaviorSanitizer, built
# with clang (installed here, only when fuzzing is asked for), each run for
# FUZZ_SECONDS on a copy of its seed corpus in fuzz/corpus-work. Not part of test.
FUZZ := build/fuzz
FUZZ_SECONDS := 60
FUZZ_TARGETS :=

fuzz:
	@scripts/setup.sh clang libclang-rt-14-dev
	cmake -S . -B $(FUZZ) $(CMAKE_FLAGS) -DCMAKE_CXX_COMPILER=clang++ \
	  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQV_FUZZ=ON -DQV_SANITIZE=ON -DQV_WITH_QT=OFF \
	  -DQV_WITH_BENCH=OFF
	cmake --build $(FUZZ) --target fuzz_targets -j $(JOBS)
	fuzz/run.sh $(FUZZ) $(FUZZ_SECONDS) $(FUZZ_TARGETS)

# The Debian package, made by CPack from the release build (packaging/).
package: build
	cpack --config $(BUILD)/CPackConfig.cmake -B $(CURDIR)/build

# Remakes packaging/screenshots/main-window.png, the AppStream screenshot, from
# the program built here under Xvfb. Not part of test.
screenshot: build
	@scripts/setup.sh x11-apps netpbm
	packaging/screenshot.sh $(BUILD)/app/quorvantil examples packaging/screenshots/main-window.png

bench: build
	@for b in $(BUILD)/bench/*_bench; do echo "== $$b"; $$b || exit 1; done

clean:
	rm -rf build
