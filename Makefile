# Front door: `make run` runs the saver, `make test` runs the tests.
# Both install missing Debian packages first (scripts/install-deps.sh).
BUILD      ?= build
ASAN_BUILD ?= build-asan
DEB_BUILD  ?= build-deb
JOBS       ?= $(shell nproc)
RUN_ARGS   ?=

.PHONY: all deps build run test test-asan bench bench-peers deb clean

all: build

deps:
	@bash scripts/install-deps.sh

build: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	@bash scripts/run.sh $(BUILD) $(RUN_ARGS)

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# The sanitizer build copies the Release build's pack instead of running the
# (slow under sanitizers) generator.
test-asan: build
	@cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTRUNE_SANITIZE=ON -DKESTRUNE_BENCH=OFF -DKESTRUNE_PREBUILT_PACK=$(abspath $(BUILD))/bin/media.dat >/dev/null
	@cmake --build $(ASAN_BUILD) -j $(JOBS)
	@cd $(ASAN_BUILD) && ctest --output-on-failure -j $(JOBS)

# The Debian package (build-deb/kestrune_VERSION_ARCH.deb), installed
# under /usr; it takes the Release build's pack.
deb: build
	@cmake -S . -B $(DEB_BUILD) -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr -DKESTRUNE_TESTS=OFF -DKESTRUNE_BENCH=OFF -DKESTRUNE_PREBUILT_PACK=$(abspath $(BUILD))/bin/media.dat >/dev/null
	@cmake --build $(DEB_BUILD) -j $(JOBS)
	@cd $(DEB_BUILD) && cpack -G DEB
	@bash packaging/check-deb.sh $(DEB_BUILD)/kestrune_*.deb

bench: build
	@bash scripts/bench.sh $(BUILD)

# kestrune -root against XScreenSaver's flyingtoasters and a clear-and-swap
# floor under Xvfb, pinned to cores 9-14 (PEER_CORES); see the script.
bench-peers: build
	@bash scripts/bench-peers.sh $(BUILD)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(DEB_BUILD)
