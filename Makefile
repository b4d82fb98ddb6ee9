# The project's commands. Every target installs what is missing first.
JOBS ?= $(shell nproc)
CMAKE_GEN := -G Ninja

.PHONY: deps build play test bench fuzz format clean install web
PREFIX ?= /usr/local

deps:
	@scripts/install-deps

build: deps
	cmake -S . -B build/release $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build build/release -j $(JOBS) --target vantry-mobbel

# The game in $(PREFIX)/bin, its content in $(PREFIX)/share/vantry-mobbel, a desktop entry
# and its icon; the installed game runs from any folder.
install: build
	cmake --install build/release --prefix $(PREFIX)

# Plays in a window when there is a display; otherwise shows the headless demo.
play: build
	@scripts/play build/release/vantry-mobbel

# Every test: the sanitizer build, the fuzz build and the browser build are made side by side,
# then one CTest run takes the tests of all three at once (the sanitizer build's CTest joins the
# others'), each test in a room of its own. `ctest --test-dir build/test -L LABEL` runs a part
# again: unit, scenario, content, soak, install, fuzz, web.
test:
	@scripts/install-deps --no-web
	scripts/make-content --check
	$(MAKE) --no-print-directory --output-sync=target -j 3 test-build fuzz-build web
	@scripts/install-web-test-deps
	ctest --test-dir build/test --output-on-failure -j $(JOBS)

# The browser side is the longest chain: its libraries' set-up is mostly configure checks, one
# compile after another, then its own build. The desktop builds give way to it (nice), so that
# the chain never waits for a core they hold.
.PHONY: test-build fuzz-build
test-build:
	cmake -S . -B build/test $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug -DVM_SANITIZE=ON \
	  "-DVM_JOINED_TEST_DIRS=build/fuzz;build/web-build"
	nice -n 10 cmake --build build/test -j $(JOBS)

fuzz-build:
	cmake -S . -B build/fuzz $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVM_FUZZ=ON \
	  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
	nice -n 10 cmake --build build/fuzz -j $(JOBS)

bench: deps
	cmake -S . -B build/bench $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Release
	cmake --build build/bench -j $(JOBS) --target benchmarks traffic_bench game_bench
	build/bench/benchmarks
	build/bench/traffic_bench
	build/bench/game_bench

# The browser build: the whole game as WebAssembly in build/web/ (vantry-mobbel.js, .wasm, the
# content package .data, and the page from web/), after its toolchain and libraries are set up.
# A ccache on the machine serves emscripten's compiler too.
WEB_ENV = eval "$$(scripts/install-web-deps --env)" &&
WEB_CCACHE = $(if $(shell command -v ccache),-DCMAKE_CXX_COMPILER_LAUNCHER=ccache \
  -DCMAKE_C_COMPILER_LAUNCHER=ccache)
web:
	@scripts/install-web-deps
	$(WEB_ENV) emcmake cmake -S . -B build/web-build $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Release \
	  -DVM_WEB_OUT=$(CURDIR)/build/web $(WEB_CCACHE)
	$(WEB_ENV) cmake --build build/web-build -j $(JOBS)

format:
	find src tests bench fuzz -name '*.h' -o -name '*.cpp' | xargs clang-format -i

clean:
	rm -rf build

.PHONY: web-play web-test web-bench

# The browser build on http://127.0.0.1:8080/ (PORT=0 takes any free port).
PORT ?= 8080
web-play: web
	@scripts/web-play --port $(PORT)

# The page in headless Chromium: the main screen (and in Russian), a tap and a drag on the move
# stick, a scenario to its game over, a reload that keeps the save, an offline start, the
# no-WebGL 2 message.
# Pictures in build/web-test.
web-test: web
	@scripts/install-web-test-deps
	node tests/web/run.mjs --dir build/web --out build/web-test

# The browser build's figures: gzip download size, load to first frame, and the time per frame
# of play in the page against the native offscreen build.
web-bench: web
	@scripts/install-web-test-deps
	cmake -S . -B build/bench $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Release
	cmake --build build/bench -j $(JOBS) --target vantry-mobbel
	node tests/web/bench.mjs --dir build/web --native build/bench/vantry-mobbel
