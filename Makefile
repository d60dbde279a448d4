# Front door: `make run` runs the saver, `make test` runs the tests.
# Both install missing Debian packages first (scripts/install-deps.sh).
BUILD      ?= build
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
DEB_BUILD  ?= build-deb
JOBS       ?= $(shell nproc)
RUN_ARGS   ?=
# `make fuzz`: seconds per target, and which targets (default: all).
FUZZ_SECONDS    ?= 180
FUZZ_TARGETS    ?=
# `make fuzz-ci`: inputs per target after the replay, from a fixed seed.
FUZZ_CI_RUNS    ?= 2000
# `make soak`: start/stop cycles of an offscreen view.
SOAK_CYCLES     ?= 1000
# `make soak-hours`: minutes of one running saver under Xvfb.
SOAK_MINUTES    ?= 60

# The sub-makes that `cmake --build` starts inherit this: no "Entering
# directory" and "Leaving directory" lines between the ones that matter.
MAKEFLAGS += --no-print-directory

.PHONY: all deps configure build build-run build-pack run test test-asan soak soak-asan soak-hours fuzz-build fuzz fuzz-ci bench bench-peers bench-wayland test-compositors deb test-deb gallery clean

all: build

deps:
	@bash scripts/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

# Only what running needs: the program, its settings sheet module and the pack
# (which builds the generator that makes it).
build-run: configure
	@cmake --build $(BUILD) -j $(JOBS) --target kestrune kestrune_sheet kestrune_media_pack

# Only the media pack (and the generator that makes it), for the packages.
build-pack: configure
	@cmake --build $(BUILD) -j $(JOBS) --target kestrune_media_pack

run: build-run
	@bash scripts/run.sh $(BUILD) $(RUN_ARGS)

# A test that fails is run once more before the run fails (CTEST_RETRY):
# the host tests time real servers and compositors on a shared machine, and
# the first case of the sway suite loses its key now and then (being looked
# into). A test that fails twice fails the run; the log shows every failure.
CTEST_RETRY ?= --repeat until-pass:2
test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS) $(CTEST_RETRY)

# The sanitizer build copies the Release build's pack instead of running the
# (slow under sanitizers) generator.
test-asan: build
	@cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTRUNE_SANITIZE=ON -DKESTRUNE_BENCH=OFF -DKESTRUNE_PREBUILT_PACK=$(abspath $(BUILD))/bin/media.dat >/dev/null
	@cmake --build $(ASAN_BUILD) -j $(JOBS)
	@cd $(ASAN_BUILD) && ctest --output-on-failure -j $(JOBS) $(CTEST_RETRY)

# SOAK_CYCLES starts and stops of one offscreen view: memory and GL objects
# stay flat (soak-asan: the same under the sanitizers, LeakSanitizer at exit).
soak: build
	@KESTRUNE_SOAK_CYCLES=$(SOAK_CYCLES) $(BUILD)/bin/test_host --gtest_filter='Soak.*'

soak-asan: test-asan
	@KESTRUNE_SOAK_CYCLES=$(SOAK_CYCLES) $(ASAN_BUILD)/bin/test_host --gtest_filter='Soak.*'

# One saver running SOAK_MINUTES under Xvfb: resident memory and GL objects
# every 10 s, and the slope after the first lap (a benchmark, not a test).
soak-hours: build-run
	@bash scripts/soak-hours.sh $(BUILD) $(SOAK_MINUTES)

# The libFuzzer targets (clang, their own build folder). Their generated
# seeds come from the Release build's media tool.
fuzz-build: build
	@cmake -S . -B $(FUZZ_BUILD) -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTRUNE_FUZZ=ON -DKESTRUNE_MEDIA_TOOL=$(abspath $(BUILD))/bin/kestrune-media >/dev/null
	@cmake --build $(FUZZ_BUILD) -j $(JOBS)

fuzz: fuzz-build
	@bash scripts/fuzz.sh $(FUZZ_BUILD) $(FUZZ_SECONDS) $(FUZZ_TARGETS)

# CI: every seed once, then each target briefly from a fixed seed.
fuzz-ci: fuzz-build
	@bash scripts/fuzz.sh --replay $(FUZZ_BUILD)
	@FUZZ_FLAGS=-seed=1 FUZZ_RUNS=$(FUZZ_CI_RUNS) bash scripts/fuzz.sh $(FUZZ_BUILD) 0

# The Debian packages (build-deb/kestrune_VERSION_ARCH.deb and
# kestrune-data_VERSION_all.deb), installed under /usr; they take the Release
# build's pack, and nothing else of that build is made (no tests: the
# package build has none and makes only what the packages hold). The compiler and linker flags are the distribution's, as
# dpkg-buildflags gives them to Debian's own packages (CMake reads no
# CPPFLAGS, so those go with the compiler flags); DEB_MAINTAINER sets the
# Maintainer field for that run (without it the cache's entry is dropped, so
# the default comes back). packaging/check-deb.sh checks them and runs lintian.
# `make test-deb` installs, upgrades, removes and purges them in a Debian
# chroot (DEB_TEST_ROOT=/ : on this machine itself, as CI does).
DEB_BUILD_MAINT_OPTIONS ?= hardening=+all
DEB_MAINTAINER  ?=
DEB_TEST_ROOT   ?= $(DEB_BUILD)/chroot
# What the packages install (the media generator is not among them).
DEB_TARGETS     := kestrune kestrune_sheet kestrune_man kestrune_changelog kestrune_media_pack
deb_flags = $(shell DEB_BUILD_MAINT_OPTIONS=$(DEB_BUILD_MAINT_OPTIONS) dpkg-buildflags --get $(1))
# CPack says "CPACK_DEBIAN_PACKAGE_DEPENDS not set, the package will have no
# dependencies" of kestrune-data, which has none (the pack needs nothing);
# kestrune's come per component and from dpkg-shlibdeps, and check-deb.sh
# shows them. That line is left out; the pipe keeps cpack's status.
deb: SHELL := /bin/bash
deb: .SHELLFLAGS := -o pipefail -c
deb: build-pack
	@cmake -S . -B $(DEB_BUILD) -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr -DKESTRUNE_TESTS=OFF -DKESTRUNE_BENCH=OFF -DKESTRUNE_PREBUILT_PACK=$(abspath $(BUILD))/bin/media.dat \
	  -DCMAKE_C_FLAGS="$(call deb_flags,CFLAGS) $(call deb_flags,CPPFLAGS)" \
	  -DCMAKE_CXX_FLAGS="$(call deb_flags,CXXFLAGS) $(call deb_flags,CPPFLAGS)" \
	  -DCMAKE_EXE_LINKER_FLAGS="$(call deb_flags,LDFLAGS)" -DCMAKE_SHARED_LINKER_FLAGS="$(call deb_flags,LDFLAGS)" \
	  -DCMAKE_MODULE_LINKER_FLAGS="$(call deb_flags,LDFLAGS)" -DCMAKE_STRIP=$(abspath packaging/strip.sh) \
	  -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON $(if $(DEB_MAINTAINER),-DKESTRUNE_MAINTAINER="$(DEB_MAINTAINER)",-UKESTRUNE_MAINTAINER) >/dev/null
	@cmake --build $(DEB_BUILD) -j $(JOBS) --target $(DEB_TARGETS)
	@rm -f $(DEB_BUILD)/kestrune*.deb
	@cd $(DEB_BUILD) && cpack -G DEB | { grep -v '^-- CPACK_DEBIAN_PACKAGE_DEPENDS not set' || true; }
	@bash packaging/check-deb.sh $(DEB_BUILD)

test-deb: deb
	@bash packaging/test-deb.sh $(DEB_BUILD) $(DEB_TEST_ROOT)

bench: build
	@bash scripts/bench.sh $(BUILD)

# The program on the large compositors (gnome-shell, KWin) and the small
# wlroots kiosks (cage, phoc), each headless and unprivileged; CI runs mutter
# and weston in `make test`.
test-compositors: build
	@KESTRUNE_COMPOSITORS=gnome-shell,kwin,cage,phoc $(BUILD)/bin/test_compositors

# The Wayland host on a headless sway: a key at 0.4 s, the other view's
# longest frame gap while one loads, a hidden window's CPU and wake-ups.
# BENCH_PROGRAMS lists builds of kestrune to compare side by side.
bench-wayland: build
	@$(BUILD)/bin/bench-wayland $(BENCH_PROGRAMS)

# kestrune -root against XScreenSaver's flyingtoasters and a clear-and-swap
# floor under Xvfb, pinned to cores 9-14 (PEER_CORES); see the script.
bench-peers: build
	@bash scripts/bench-peers.sh $(BUILD)

# Twelve frames of a lap at 1920x1080, textured and light only, laid out in
# docs/images/gallery.png and docs/images/light-only.png.
gallery: build
	@bash scripts/gallery.sh $(BUILD)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD) $(DEB_BUILD)
