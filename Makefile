# The project's commands. Every target installs what is missing first.
JOBS ?= $(shell nproc)
CMAKE_GEN := -G Ninja

.PHONY: deps build play test bench traffic-bench fuzz format clean install uninstall deb web
PREFIX ?= /usr/local
# A ccache on the machine serves the native builds.
CCACHE = $(if $(shell command -v ccache),-DCMAKE_CXX_COMPILER_LAUNCHER=ccache \
  -DCMAKE_C_COMPILER_LAUNCHER=ccache)

deps:
	@scripts/install-deps

build: deps
	cmake -S . -B build/release $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Release $(CCACHE)
	cmake --build build/release -j $(JOBS) --target vantry-mobbel manpage

# The game, stripped, in $(PREFIX)/bin, its content in $(PREFIX)/share/vantry-mobbel, a desktop
# entry, its icons, the AppStream metainfo and the manual page; the installed game runs from any
# folder. What it wrote is listed in build/release/install_manifest.txt.
install: build
	cmake --install build/release --prefix $(PREFIX) --strip

# Removes the files the last `make install` listed in its manifest, and nothing else.
uninstall:
	cmake -DMANIFEST=build/release/install_manifest.txt -P packaging/uninstall.cmake

# The Debian package, in build/deb/package/: the game in /usr/games, its content, the desktop
# entry, icons, metainfo, manual page and documents; its dependencies from the game's libraries.
deb: deps deb-build
	cd build/deb && cpack

deb-build:
	cmake -S . -B build/deb $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Release -DVM_INSTALL_BINDIR=games \
	  $(CCACHE)
	nice -n 10 cmake --build build/deb -j $(JOBS) --target vantry-mobbel manpage debian_docs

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
	$(MAKE) --no-print-directory --output-sync=target -j 4 test-build fuzz-build bench-build web
	@scripts/install-web-test-deps
	ctest --test-dir build/test --output-on-failure -j $(JOBS)

# The browser side is the longest chain: its libraries' set-up is mostly configure checks, one
# compile after another, then its own build. The desktop builds give way to it (nice), so that
# the chain never waits for a core they hold. The package's optimised tree is built here too, so
# that the package test only packs it.
.PHONY: test-build fuzz-build deb-build bench-build
test-build:
	cmake -S . -B build/test $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug -DVM_SANITIZE=ON \
	  "-DVM_JOINED_TEST_DIRS=build/fuzz;build/web-build"
	nice -n 10 cmake --build build/test -j $(JOBS)

# The benchmarks, compiled in the package's tree so that make test keeps them building.
bench-build: deb-build
	nice -n 10 cmake --build build/deb -j $(JOBS) --target benchmarks traffic_bench game_bench

fuzz-build:
	cmake -S . -B build/fuzz $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVM_FUZZ=ON \
	  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
	nice -n 10 cmake --build build/fuzz -j $(JOBS)

# The figures, then the mid-run render figures beside those of the base commit (built once into
# build/bench-base), the windowed game's cores and memory per run under Xvfb, and traffic_bench
# beside the base's.
bench: deps
	cmake -S . -B build/bench $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Release
	cmake --build build/bench -j $(JOBS) --target benchmarks traffic_bench game_bench vantry-mobbel
	build/bench/benchmarks
	build/bench/game_bench
	JOBS=$(JOBS) scripts/bench-base --render build/bench/benchmarks
	scripts/window-bench --binary build/bench/vantry-mobbel
	@$(MAKE) --no-print-directory traffic-bench

# traffic_bench's time per frame for this tree beside the base commit's (build/bench-base, which
# scripts/bench-base builds when it is there): five runs each, interleaved, since the machine is
# shared; the medians and the speed-up close it.
traffic-bench:
	@if [ -x scripts/bench-base ] && [ ! -x build/bench-base/traffic_bench ]; then scripts/bench-base; fi
	@if [ -x build/bench-base/traffic_bench ]; then \
	  for i in 1 2 3 4 5; do \
	    printf 'base %s\n' "$$(build/bench-base/traffic_bench | tail -1)"; \
	    printf 'now  %s\n' "$$(build/bench/traffic_bench | tail -1)"; \
	  done | tee build/bench/traffic-runs.txt; \
	  median() { grep "^$$1 " build/bench/traffic-runs.txt | sed 's/.*per frame \([0-9.]*\) us.*/\1/' | \
	    sort -n | sed -n 3p; }; \
	  b=$$(median base); c=$$(median now); \
	  awk -v b=$$b -v c=$$c 'BEGIN { printf "traffic per frame (medians of 5): base %.1f us, now %.1f us, %.1f %% faster\n", b, c, (b - c) / b * 100 }'; \
	else build/bench/traffic_bench; fi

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
