# make run   installs what is missing, builds, and starts the program in examples/
# make test  installs what is missing, builds everything, and runs every test
# make bench builds and runs the benchmarks
# make fuzz  builds the fuzz targets with clang and runs each for FUZZ_SECONDS
# make windows-core  cross-builds the core, the batch converter and their tests
#                    for Windows; make windows-core-test runs those tests under Wine
# make package builds the Debian package build/quorvantil_<version>_amd64.deb
# make windows  builds Qt for Windows once (long), the program against it,
#               build/windows/quorvantil-windows-x64.zip and the installer
#               build/windows/quorvantil-x64.msi; then make windows-test

BUILD := build/release
ASAN  := build/asan
WINDOWS := build/windows
JOBS  := $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS := -G Ninja -DQV_WERROR=ON

.PHONY: all setup build asan run test bench fuzz package screenshot clean windows-core \
        windows-core-test windows windows-test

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

test: build asan windows-core
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)
	ctest --test-dir $(ASAN) --output-on-failure -j $(JOBS)
	$(MAKE) --no-print-directory windows-core-test

# The core, the batch converter and their tests for 64-bit Windows, built with
# mingw-w64 and run under Wine (a UTF-8 locale, so that Japanese names pass;
# no display). The Linux build's batch converter is the reference the Windows
# one is compared with. Wine's server is started once and kept for the run,
# with the prefix made before the tests start, not by the first of them.
WINE_ENV := WINEPREFIX=$(CURDIR)/$(WINDOWS)/wineprefix WINEDEBUG=-all DISPLAY= LANG=C.UTF-8

# The Linux build comes first: its batch converter is the reference.
windows-core: build
	cmake -S . -B $(WINDOWS) $(CMAKE_FLAGS) -DCMAKE_BUILD_TYPE=Release \
	  -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/mingw-w64-x86_64.cmake \
	  -DQV_WITH_QT=OFF -DQV_WITH_BENCH=OFF -DQV_HOST_BATCH=$(CURDIR)/$(BUILD)/cli/quorvantil-batch
	cmake --build $(WINDOWS)

windows-core-test:
	mkdir -p $(WINDOWS)/wineprefix
	-$(WINE_ENV) wineserver --persistent=30  # a server already running serves as well
	$(WINE_ENV) wine wineboot --init >/dev/null 2>&1
	$(WINE_ENV) ctest --test-dir $(WINDOWS) --output-on-failure -j $(JOBS); \
	  status=$$?; $(WINE_ENV) wineserver --kill; exit $$status

# The program for Windows: Qt's base module built from Debian's source of the
# installed Qt with mingw-w64 (kept in build/windows-qt and reused), the two
# programs built against it, the zip a Windows user unpacks and the installer
# (.msi, made with wixl) that installs the same files. Not part of test: the
# Qt build takes most of an hour on two cores.
WINDOWS_QT  := build/windows-qt
WINDOWS_APP := build/windows-app
WINDOWS_ZIP := $(WINDOWS)/quorvantil-windows-x64.zip
WINDOWS_MSI := $(WINDOWS)/quorvantil-x64.msi
WINDOWS_PACKAGES := zip unzip netpbm x11-apps wixl msitools

windows:
	@scripts/setup.sh $(WINDOWS_PACKAGES)
	scripts/windows-qt.sh $(WINDOWS_QT)
	scripts/windows-package.sh $(CURDIR)/$(WINDOWS_QT)/install $(WINDOWS_APP) $(WINDOWS_ZIP)
	scripts/windows-msi.sh $(WINDOWS_APP) $(WINDOWS_MSI)
	$(MAKE) --no-print-directory windows-test

# Unpacks the zip, runs the program under Wine on Xvfb, opens and saves the
# sample results and compares them with the batch converter's report, stops
# a long import with Esc in the progress window and saves what was there,
# checks the windows' icon and owners and the files named on the command
# line; then installs the .msi under Wine, runs the program from its shortcut
# and as "Open with", reinstalls and repairs it, replaces it with a rebuild of
# the same version and a later build of the same files, keeping the user's
# edited files, and removes it. The rebuild and the later build are made from
# the program's build folder.
windows-test:
	@scripts/setup.sh $(WINDOWS_PACKAGES)
	tests/windows/program_test.sh $(WINDOWS_ZIP) $(WINDOWS)/main-window.png
	tests/windows/installer_test.sh $(WINDOWS_MSI) $(WINDOWS_ZIP) $(WINDOWS_APP)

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
