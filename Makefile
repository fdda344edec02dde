# The two commands of the quick start: `make run` plays, `make test` runs the desktop build's tests
# (unit, end-to-end, the menu's launcher). The browser's, Windows', the sanitizers' and the fuzzers'
# runs are targets of their own (web-test, windows-test, sanitize, fuzz), and .ci/run runs them all.
# Both install what is missing first, and rebuild only what changed. Each has its own build folder
# and configures it every time with what it needs, so the one never builds with the other's options:
# the test builds (gcc in build; clang in build-asan, and build-clang for clang-tidy) with warnings
# as errors, `make run` (build-run) without. Configuring prints warnings only, and there are none.
BUILD := build
CLANG_BUILD := build-clang
RUN_BUILD := build-run
JOBS := $(shell nproc)
CONFIGURE = cmake --log-level=WARNING -S . -B $(1) -DCMAKE_BUILD_TYPE=$(2) $(3)
TEST_OPTIONS := -DMORVALTREK_TESTS=ON -DMORVALTREK_WERROR=ON
SAN := $(CURDIR)/tests/sanitizers
ASAN_FLAGS := -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=all

.PHONY: run install test format format-check tidy bench sanitize fuzz package soak web web-test-site web-test web-speed windows windows-test windows-speed

run:
	@scripts/setup.sh run
	@$(call CONFIGURE,$(RUN_BUILD),Release,-DMORVALTREK_TESTS=OFF -DMORVALTREK_WERROR=OFF)
	@cmake --build $(RUN_BUILD) -j $(JOBS)
	$(RUN_BUILD)/morvaltrek

# The game, the menu's launcher and desktop entry, the AppStream metadata, the icons and the man
# page, under PREFIX (/usr/local unless given), with DESTDIR in front when given, as packagers
# stage a tree. The paths the launcher and the desktop entry name are made for PREFIX, so the
# build is configured with it. Writing to a system folder needs root.
PREFIX := /usr/local
install:
	@scripts/setup.sh run
	@$(call CONFIGURE,build-install,Release,-DMORVALTREK_TESTS=OFF -DMORVALTREK_WERROR=OFF -DCMAKE_INSTALL_PREFIX=$(PREFIX))
	@cmake --build build-install -j $(JOBS)
	DESTDIR="$(DESTDIR)" cmake --install build-install --strip

# Every test on the gcc build. clang keeps the code clean too, in CI's other targets: `make tidy`
# reads every file with clang's warnings as errors, and `make sanitize` builds the game and its unit
# tests with clang and runs them.
test:
	@scripts/setup.sh test
	@$(call CONFIGURE,$(BUILD),Release,$(TEST_OPTIONS))
	@echo "Building the game and its tests with gcc in $(BUILD) (a first build takes a few minutes)"
	@cmake --build $(BUILD) -j $(JOBS)
	@echo "Running the tests: the unit tests, then the end-to-end tests under Xvfb (a few minutes)"
	ctest --test-dir $(BUILD) --output-on-failure

# The code's one layout (.clang-format): `make format` applies it to every C++ file in git,
# `make format-check` (run by .ci/run) fails on any line that differs from it.
FORMAT_FILES = $(shell git ls-files '*.cpp' '*.h')
format:
	@scripts/setup.sh test
	clang-format -i $(FORMAT_FILES)
format-check:
	@scripts/setup.sh test
	clang-format --dry-run --Werror $(FORMAT_FILES)

# clang-tidy with the checks in .clang-tidy over every source file of the clang build; any finding
# fails the run. The build is only configured (clang-tidy reads how each file is compiled), without
# precompiled headers, which clang-tidy would need built.
tidy:
	@scripts/setup.sh test
	@$(call CONFIGURE,$(CLANG_BUILD),Release,-DCMAKE_CXX_COMPILER=clang++ -DCMAKE_DISABLE_PRECOMPILE_HEADERS=ON $(TEST_OPTIONS))
	run-clang-tidy -p $(CLANG_BUILD) -quiet -j $(JOBS) '$(CURDIR)/(screen|game|tests|bench)/'

# The unit tests, and the real program in the end-to-end tests, with AddressSanitizer and
# UndefinedBehaviorSanitizer, built with clang (the one build of the tests with clang); then the tests of the two threads and the real program with
# ThreadSanitizer. Any report fails the run. The end-to-end driver itself stays uninstrumented
# (from the plain build): it reads the screen against the clock. Each end-to-end test runs under
# ctest with its own timeout. One test runs the game as another user, who may not reach into this
# checkout (a clone in a private folder), so the sanitizers' suppressions are copied to where
# every user can read them. Left out, as they would only repeat what the plain build's run shows:
# under AddressSanitizer the two tests that kill a save before each of its system calls in turn
# (a killed process reports nothing; the saves between are the ones the other tests make), and
# under ThreadSanitizer the games on Wayland compositors (the game's own threads are the same as
# on X11; only SDL's driver differs, and AddressSanitizer runs those games).
SAN_SKIPPED_UNIT_TESTS := KillBetweenAnyTwoSystemCalls|AKilledFirstSave
TSAN_SKIPPED_E2E := ^e2e\.(Sway|Wayland)EndToEnd\.
sanitize:
	@scripts/setup.sh test
	@$(call CONFIGURE,$(BUILD),Release,$(TEST_OPTIONS))
	@cmake --build $(BUILD) -j $(JOBS) --target e2e_tests
	@$(call CONFIGURE,build-asan,RelWithDebInfo,-DCMAKE_CXX_COMPILER=clang++ -DCMAKE_CXX_FLAGS="$(ASAN_FLAGS)" $(TEST_OPTIONS))
	@cmake --build build-asan -j $(JOBS) --target unit_tests morvaltrek
	supp=$$(mktemp -d)/lsan.supp && chmod 755 $$(dirname $$supp) && install -m 644 $(SAN)/lsan.supp $$supp && \
	export LSAN_OPTIONS=suppressions=$$supp UBSAN_OPTIONS=print_stacktrace=1 && \
	ctest --test-dir build-asan --output-on-failure -E '^e2e|$(SAN_SKIPPED_UNIT_TESTS)' && \
	MORVALTREK_PROGRAM=$(CURDIR)/build-asan/morvaltrek ctest --test-dir $(BUILD) -L e2e --output-on-failure; \
	status=$$?; rm -r $$(dirname $$supp); exit $$status
	@$(call CONFIGURE,build-tsan,RelWithDebInfo,-DCMAKE_CXX_FLAGS=-fsanitize=thread $(TEST_OPTIONS))
	@cmake --build build-tsan -j $(JOBS) --target thread_tests morvaltrek
	build-tsan/tests/thread_tests --gtest_filter='Threads*:KeyQueue*'
	supp=$$(mktemp -d)/tsan.supp && chmod 755 $$(dirname $$supp) && install -m 644 $(SAN)/tsan.supp $$supp && \
	export TSAN_OPTIONS=suppressions=$$supp && \
	MORVALTREK_PROGRAM=$(CURDIR)/build-tsan/morvaltrek ctest --test-dir $(BUILD) -L e2e -E '$(TSAN_SKIPPED_E2E)' --output-on-failure; \
	status=$$?; rm -r $$(dirname $$supp); exit $$status

# A short run of each fuzz target; FUZZ_SECONDS=600 for a long one.
FUZZ_SECONDS := 30
fuzz:
	@scripts/setup.sh fuzz
	fuzz/run.sh $(FUZZ_SECONDS)

# The Debian package, built and checked: lintian, desktop-file-validate and appstreamcli pass it,
# then it is installed, started without a display, and removed.
package:
	@scripts/setup.sh package
	tools/check_deb.sh build-pkg

# The long run, not part of the tests: a bot wins 20 levels in a row under Xvfb, then random keys
# on the title screen for SOAK_SECONDS, with the game's memory watched throughout.
SOAK_SECONDS := 600
soak:
	@scripts/setup.sh test
	@$(call CONFIGURE,$(BUILD),Release,$(TEST_OPTIONS))
	@cmake --build $(BUILD) --target soak -j $(JOBS)
	$(BUILD)/bench/soak $(SOAK_SECONDS)

# The speed measures; not part of the tests.
bench:
	@scripts/setup.sh test
	@$(call CONFIGURE,$(BUILD),Release,$(TEST_OPTIONS))
	@cmake --build $(BUILD) -j $(JOBS)
	xvfb-run -a -s "-screen 0 800x600x24" $(BUILD)/bench/screen_bench \
		--benchmark_repetitions=5 --benchmark_report_aggregates_only=true
	$(BUILD)/bench/save_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
	$(BUILD)/bench/game_speed

# The game for the browser: a static folder, build-web/site (the page, the loader, the module, and
# the manifest, icons and service worker that install it and keep it offline), for any web server.
# Emscripten's optimiser needs Debian's node modules (acorn) where the node on the PATH is not
# Debian's own.
WEB_ENV := NODE_PATH=/usr/share/nodejs$(if $(NODE_PATH),:$(NODE_PATH))
WEB_CONFIGURE = $(WEB_ENV) emcmake cmake --log-level=WARNING -S . -B $(1) -DCMAKE_BUILD_TYPE=Release \
	-DMORVALTREK_WERROR=ON $(2)
web:
	@scripts/setup.sh web
	@$(call WEB_CONFIGURE,build-web,-DMORVALTREK_TESTS=OFF)
	@echo "Building the game for the browser with Emscripten in build-web"
	@$(WEB_ENV) cmake --build build-web -j $(JOBS)
	@echo "The game for the browser is in build-web/site; serve it, e.g. python3 -m http.server --bind 127.0.0.1 8000 --directory build-web/site, and open http://127.0.0.1:8000/"

# The browser's test build (build-web-test, -DMORVALTREK_TESTS=ON): the same site, but its loader
# takes the game's seed from the page's address (?seed=N, web/test_seed.js), so that the tests know
# the levels they play. It is played in headless Chromium, served on 127.0.0.1: on a desktop and
# on an emulated phone with touch alone. The player's site (build-web) is played installed and
# offline, and checked to take no seed (web_test.py runs the other files of tests/web too).
# Debian's python3, for its selenium and Pillow (which reads the screenshots) packages.
web-test: web-test-site
	/usr/bin/python3 tests/web/web_test.py build-web-test/site build-web/site

web-test-site: web
	@scripts/setup.sh web-test
	@$(call WEB_CONFIGURE,build-web-test,-DMORVALTREK_TESTS=ON)
	@echo "Building the browser's test build with Emscripten in build-web-test"
	@$(WEB_ENV) cmake --build build-web-test -j $(JOBS)

# The line's pace in the browser against a bare loop of 10 ms timers, and the browser's CPU; a
# measure, not a test. It plays the tests' seed, whose level 1 lets the line fall straight.
web-speed: web-test-site
	cd tests/web && /usr/bin/python3 web_speed.py $(CURDIR)/build-web-test/site

# The game for Windows, cross-compiled with Debian's MinGW-w64: SDL2 is built for Windows once
# (build-windows/sdl, from Debian's source package of the version the desktop build uses), then
# one statically linked morvaltrek.exe and the zip a player unpacks,
# build-windows/morvaltrek-<version>-windows-x64.zip.
WINDOWS_BUILD := build-windows
WINDOWS_SDL := $(CURDIR)/$(WINDOWS_BUILD)/sdl
WINDOWS_CONFIGURE = cmake --log-level=WARNING -S . -B $(1) -DCMAKE_BUILD_TYPE=Release \
	-DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/mingw-w64-x86_64.cmake -DSDL2_DIR=$(WINDOWS_SDL)/prefix/lib/cmake/SDL2 \
	-DMORVALTREK_SDL_SOURCE=$(WINDOWS_SDL)/src/sdl2 -DMORVALTREK_WERROR=ON $(2)
windows:
	@scripts/setup.sh windows
	tools/windows_sdl.sh $(WINDOWS_SDL)
	@$(call WINDOWS_CONFIGURE,$(WINDOWS_BUILD)/game,-DMORVALTREK_TESTS=OFF)
	@echo "Cross-compiling the game for Windows in $(WINDOWS_BUILD)/game"
	@cmake --build $(WINDOWS_BUILD)/game -j $(JOBS)
	@cp $(WINDOWS_BUILD)/game/morvaltrek-*-windows-x64.zip $(WINDOWS_BUILD)/
	@echo "The game for Windows: $$(ls $(WINDOWS_BUILD)/morvaltrek-*-windows-x64.zip)"

# The Windows build tested under Wine on Xvfb: the unit tests cross-compiled (GoogleTest from
# Debian's source of it), then the end-to-end tests of the Linux build driving the test build's
# morvaltrek.exe through wine64 (tests/windows/run_tests.sh).
windows-test: windows
	@scripts/setup.sh test
	@$(call WINDOWS_CONFIGURE,$(WINDOWS_BUILD)/test,-DMORVALTREK_TESTS=ON)
	@echo "Cross-compiling the Windows test build and its unit tests in $(WINDOWS_BUILD)/test (a first build takes a few minutes)"
	@cmake --build $(WINDOWS_BUILD)/test -j $(JOBS)
	@$(call CONFIGURE,$(BUILD),Release,$(TEST_OPTIONS))
	@cmake --build $(BUILD) -j $(JOBS) --target e2e_tests
	tests/windows/run_tests.sh $(WINDOWS_BUILD)/test $(BUILD)
	/usr/bin/python3 tests/windows/check_zip.py $(WINDOWS_BUILD)/morvaltrek-*-windows-x64.zip

# The line's pace of the Windows build under Wine against a bare loop of 10 ms sleeps built with
# the same toolchain and run the same way, and the CPU of the game with Wine's server; a measure,
# not a test.
windows-speed: windows-test
	@cmake --build $(BUILD) -j $(JOBS) --target game_speed
	WINEPREFIX=$(CURDIR)/$(WINDOWS_BUILD)/test/wine WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" \
	MORVALTREK_PROGRAM=$(CURDIR)/tests/windows/wine_game.sh MORVALTREK_EXE=$(CURDIR)/$(WINDOWS_BUILD)/test/morvaltrek.exe \
	MORVALTREK_SLEEP_LOOP=$(CURDIR)/$(WINDOWS_BUILD)/test/tests/windows/sleep_loop.exe $(BUILD)/bench/game_speed
