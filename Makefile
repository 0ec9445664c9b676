# Two commands matter to players: `make play` and `make test`.
# The rest are for developers: test-quick (all but the soak, the fuzzers,
# the end-to-end tests and the nested build), test-clang, tidy, bench, fuzz,
# install, uninstall,
# package, screenshot (regenerates doc/screen.svg from the game's own screen
# and doc/web.png from the web edition in chromium),
# update-scenarios (rewrites the kept screens of tests/scenarios/ from the
# game: review the diff before committing it).
# `make web` builds the web edition into build-web/, `make serve` serves it.
# `make server` builds the game server, build/novaroute-server, and the
# client of `novaroute --join`; `make cluster` runs three of them on
# PostgreSQL behind HAProxy.
BUILD ?= build
PLAY_BUILD ?= build-play
WEB ?= build-web
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
# The fuzzers' smoke test builds a tree of its own under ctest: with as many
# jobs as the rest.
export JOBS
CMAKE_FLAGS ?=
PREFIX ?= /usr/local

.PHONY: all configure-build play play-build server cluster test test-quick test-sanitize test-clang tidy build web serve bench fuzz install uninstall package screenshot update-scenarios clean

all: build

# $(call configure,TREE,ARGUMENTS) configures TREE with ARGUMENTS unless it
# was last configured with exactly those (kept in TREE/configured-with). A
# change starts from a fresh cache, so that a flag dropped from CMAKE_FLAGS
# does not linger in it and one added is never ignored.
configure = args='$(strip $(2))'; \
  if [ -f $(1)/CMakeCache.txt ] && \
     [ "$$(cat $(1)/configured-with 2>/dev/null)" = "$$args" ]; then :; else \
    rm -f $(1)/configured-with && cmake --fresh -S . -B $(1) $(2) && \
    printf '%s\n' "$$args" >$(1)/configured-with; fi

BUILD_ARGS = -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS)

configure-build:
	@$(call configure,$(BUILD),$(BUILD_ARGS))

build: configure-build
	cmake --build $(BUILD) -j $(JOBS)

PLAY_ARGS = -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNOVAROUTE_TESTS=OFF $(CMAKE_FLAGS)
TIDY_ARGS = -DCMAKE_CXX_COMPILER=clang++ -DNOVAROUTE_CLANG_TIDY=ON -DNOVAROUTE_TESTS=OFF \
  $(CMAKE_FLAGS)

# The game alone, in its own folder: no tests, so none of their libraries.
# The build talks only when it fails; its whole output is kept in a log.
play-build:
	@echo "Building the game in $(PLAY_BUILD)/ (log: $(PLAY_BUILD)/build.log)"
	@mkdir -p $(PLAY_BUILD)
	@{ $(call configure,$(PLAY_BUILD),$(PLAY_ARGS)) && \
	   cmake --build $(PLAY_BUILD) -j $(JOBS) --target novaroute; } \
	   >$(PLAY_BUILD)/build.log 2>&1 || \
	 { tail -n 40 $(PLAY_BUILD)/build.log; \
	   echo "The build failed; the whole output is in $(PLAY_BUILD)/build.log"; \
	   exit 1; }

# Quitting with Ctrl-C is a normal way to stop playing, not a build failure.
# ARGS go to the game: make play ARGS='--computer 1'.
play: play-build
	@./$(PLAY_BUILD)/novaroute $(ARGS) || true

# The game server (Boost.Beast and OpenSSL), build/novaroute-server, and the
# room's client that `novaroute --join` runs, build/novaroute-join.
server: configure-build
	cmake --build $(BUILD) -j $(JOBS) --target novaroute-server novaroute-join novaroute

# Three servers on a PostgreSQL of their own behind HAProxy, on PORT (8080;
# 0 for a free one) until Ctrl-C.
PORT ?= 8080
# Built quietly, so that the first line it prints is the address.
cluster: configure-build
	@cmake --build $(BUILD) -j $(JOBS) --target novaroute-server >$(BUILD)/cluster-build.log 2>&1 || \
	  { tail -n 40 $(BUILD)/cluster-build.log; exit 1; }
	@sh cluster/run.sh $(BUILD)/novaroute-server $(PORT)

# The browser tests need the web edition: it is built first where Debian's
# emscripten is installed, and the tests skip themselves where it is not.
WITH_WEB ?= $(if $(shell command -v em++ 2>/dev/null),yes)

test: build $(if $(WITH_WEB),web)
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# Everything but the soak (a thousand headless games and the resume soak,
# about a minute of processor time), the fuzzers, the end-to-end tests and
# the nested build of the game alone: seconds once the build is there.
# `make test` runs those too.
QUICK_LEAVES_OUT ?= soak|e2e|fuzz|nested-build
test-quick: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS) -LE '^($(QUICK_LEAVES_OUT))$$'

# The sanitizers do not reach into the browser: that pass leaves the web
# edition and its tests out.
test-sanitize:
	$(MAKE) test BUILD=build-sanitize WITH_WEB= \
	  CMAKE_FLAGS="-DNOVAROUTE_SANITIZE=ON -DNOVAROUTE_BROWSER_TESTS=OFF $(CMAKE_FLAGS)"

# The game and its tests built by clang instead of g++: the quick suite and
# the soak.
test-clang:
	$(MAKE) test-quick BUILD=build-clang QUICK_LEAVES_OUT='e2e|fuzz|nested-build' \
	  CMAKE_FLAGS="-DCMAKE_CXX_COMPILER=clang++ -DNOVAROUTE_BROWSER_TESTS=OFF $(CMAKE_FLAGS)"

# clang-tidy (.clang-tidy) over the game's own sources, findings as errors.
tidy:
	@$(call configure,build-tidy,$(TIDY_ARGS))
	cmake --build build-tidy -j $(JOBS)

$(WEB)/cmake/CMakeCache.txt:
	emcmake cmake -S . -B $(WEB)/cmake -DCMAKE_BUILD_TYPE=Release \
	  -DNOVAROUTE_PAGE_DIR=$(abspath $(WEB))

web: $(WEB)/cmake/CMakeCache.txt
	cmake --build $(WEB)/cmake -j $(JOBS)

# `make serve PORT=N` serves on port N (8000 unless given).
serve: web
	node web/serve.mjs $(WEB) $(if $(filter command line environment,$(origin PORT)),$(PORT))

bench:
	cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DNOVAROUTE_BENCH=ON -DNOVAROUTE_TESTS=OFF
	cmake --build build-bench -j $(JOBS)
	./build-bench/bench/novaroute_bench
	$(if $(WITH_WEB),$(MAKE) web && node bench/web_bench.mjs && node bench/web_record_bench.mjs)

fuzz:
	cmake -S . -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNOVAROUTE_FUZZ=ON -DNOVAROUTE_TESTS=OFF
	cmake --build build-fuzz -j $(JOBS)
	./fuzz/run-fuzzers build-fuzz/fuzz 600

# Stripped, as the package is: the debugging symbols are most of its size.
install: build
	cmake --install $(BUILD) --prefix $(PREFIX) --strip

uninstall:
	@test -f $(BUILD)/install_manifest.txt || { echo "nothing installed from $(BUILD)"; exit 1; }
	sed 's|^|$(DESTDIR)|' $(BUILD)/install_manifest.txt | xargs -d '\n' rm -f --

package: build
	cd $(BUILD) && cpack -G DEB

screenshot: configure-build
	cmake --build $(BUILD) -j $(JOBS) --target novaroute_screenshot
	./$(BUILD)/tools/novaroute_screenshot doc/screen.svg
	$(if $(WITH_WEB),$(MAKE) web && NOVAROUTE_SCREENSHOT=$(abspath doc/web.png) \
	  node --test-name-pattern=README tests/browser/page_test.mjs >/dev/null)

update-scenarios: configure-build
	cmake --build $(BUILD) -j $(JOBS) --target novaroute_scenarios
	./$(BUILD)/tests/scenarios/novaroute_scenarios --update

clean:
	rm -rf $(BUILD) $(PLAY_BUILD) $(WEB) build-sanitize build-clang build-tidy build-bench build-fuzz
