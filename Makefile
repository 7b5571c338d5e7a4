# The README's commands. `make test` is what CI runs.
SHELL := /bin/bash
# Compiles and tests side by side: as many as there are cores, as far as
# the memory holds them.
BUILD_JOBS ?= $(shell ./scripts/jobs 4096)
JOBS ?= $(shell ./scripts/jobs 1024)
# Browser test files side by side, each with its own back ends, data folders
# and ports; their time is mostly waiting on the page, so two run even on
# two cores.
BROWSER_JOBS ?= $(shell j=$$(./scripts/jobs 2048); echo $$(( j < 2 ? 2 : j > 4 ? 4 : j )))

# Each phase starts with a mark that scripts/ci-times reads back from the
# run's log: make test 2>&1 | tee test.log; scripts/ci-times test.log
phase = @echo "ci-phase $(1) $$(date +%s.%N)"

.PHONY: test deps check configure build test-core test-web test-browser test-gtk shots-window bench bench-adif bench-browser bench-import-browser bench-window run install clean

test: deps check build test-core test-web test-browser test-gtk
	$(call phase,done)

deps:
	$(call phase,deps)
	./scripts/install-deps

# The modules' include rules and the front end's import direction with the
# checkers' own tests, the front end's lint (it needs the packages that deps
# installs), the C++ layout and the front end's: quick, so they run before
# the build. scripts/check-format --fix lays the C++ out, and
# scripts/check-web-format --fix the TypeScript.
check:
	$(call phase,lint)
	./scripts/check-layering
	./scripts/tests/check_layering_test.py
	./scripts/check-web-layering
	./scripts/tests/check_web_layering_test.py
	cd web && npm run --silent lint
	./scripts/check-format
	./scripts/check-web-format

configure:
	$(call phase,configure)
	cmake --preset dev

build: configure
	$(call phase,build)
	cmake --build --preset dev -j $(BUILD_JOBS)

# Unit and integration tests in one run, so that neither waits for the
# other's last program, inside a private D-Bus session with an unlocked
# Secret Service, so the secure-storage tests meet the real thing.
test-core:
	$(call phase,ctest)
	./scripts/with-secret-service ctest --preset dev -j $(JOBS)

DESKTOP_DEV := $(CURDIR)/build/dev/desktop/korvale-desktop

# The front end checks for updates by itself: tests that run it point every
# outside service at a closed port on this machine, so nothing leaves it.
CLOSED_SERVICE := https://127.0.0.1:9
test-browser test-gtk shots-window bench-browser bench-import-browser bench-window: export KORVALE_SERVICE_UPDATE := $(CLOSED_SERVICE)
test-browser test-gtk shots-window bench-browser bench-import-browser bench-window: export KORVALE_SERVICE_QRZ_XML := $(CLOSED_SERVICE)
test-browser test-gtk shots-window bench-browser bench-import-browser bench-window: export KORVALE_SERVICE_HAMQTH := $(CLOSED_SERVICE)
test-browser test-gtk shots-window bench-browser bench-import-browser bench-window: export KORVALE_SERVICE_POTA := $(CLOSED_SERVICE)
test-browser test-gtk shots-window bench-browser bench-import-browser bench-window: export KORVALE_SERVICE_WWFF := $(CLOSED_SERVICE)
test-browser test-gtk shots-window bench-browser bench-import-browser bench-window: export KORVALE_SERVICE_BASEMAP := $(CLOSED_SERVICE)
test-browser test-gtk shots-window bench-browser bench-import-browser bench-window: export KORVALE_SERVICE_QRZ_LOGBOOK := $(CLOSED_SERVICE)
test-browser test-gtk shots-window bench-browser bench-import-browser bench-window: export KORVALE_SERVICE_PROGRAMS := $(CLOSED_SERVICE)
test-browser test-gtk shots-window bench-browser bench-import-browser bench-window: export KORVALE_SERVICE_LOTW := $(CLOSED_SERVICE)
test-browser test-gtk shots-window bench-browser bench-import-browser bench-window: export KORVALE_SERVICE_EQSL := $(CLOSED_SERVICE)

test-web:
	$(call phase,vitest)
	cd web && node_modules/.bin/vitest run

# The application keeps its device keys in the Secret Service: the browser
# and window tests get the same private session as the integration tests.
test-browser:
	$(call phase,browser)
	cd web && KORVALE_DESKTOP_BIN=$(DESKTOP_DEV) ../scripts/with-secret-service node --test --test-concurrency=$(BROWSER_JOBS) tests/browser/

test-gtk:
	$(call phase,window)
	./scripts/with-secret-service ./desktop/tests/gtk_smoke.sh $(DESKTOP_DEV)

# The log screen's fault notices in the real window under Xvfb, both
# languages and themes, as PNG files in SHOTS: the damaged-store notice and
# the import dialog's refusals and notes; and the settings screen's
# digital-mode listener after a contact it took; the settings page, its
# network, recovery-kit and application sections, and the welcome panel's
# recovery form; the log's statistics and the programs screen with installed
# programs; the confirmations dialog's by-hand, QRZ, LoTW and eQSL tabs
# against fake services and a fake TQSL, and the log's mark of a contact
# confirmed by an accepted QSL file; the log map of a generated log and the path map. The browser
# suite keeps the same
# screens from Chromium when KORVALE_SCREENSHOTS names a folder.
SHOTS ?= $(CURDIR)/build/shots/window
shots-window:
	./scripts/with-secret-service ./desktop/tests/window_shots.sh log $(DESKTOP_DEV) $(SHOTS)
	./scripts/with-secret-service ./desktop/tests/window_shots.sh station $(DESKTOP_DEV) $(SHOTS)
	./scripts/with-secret-service ./desktop/tests/window_shots.sh work $(DESKTOP_DEV) $(SHOTS)
	./scripts/with-secret-service ./desktop/tests/window_shots.sh settings $(DESKTOP_DEV) $(SHOTS)
	./scripts/with-secret-service ./desktop/tests/window_shots.sh programs $(DESKTOP_DEV) $(SHOTS)
	./scripts/with-secret-service ./desktop/tests/window_shots.sh confirmations $(DESKTOP_DEV) $(SHOTS)
	cmake --build --preset dev -j $(BUILD_JOBS) --target korvale_make_log
	./scripts/with-secret-service ./desktop/tests/window_shots.sh map $(DESKTOP_DEV) $(SHOTS) $(CURDIR)/build/dev/core/korvale_make_log

run: deps
	cmake --preset release
	cmake --build --preset release -j $(BUILD_JOBS) --target korvale-desktop
	./build/release/desktop/korvale-desktop

bench: deps
	cmake --preset release
	cmake --build --preset release -j $(BUILD_JOBS) --target korvale_bench
	./build/release/core/korvale_bench

# Our ADIF tokenizer beside adif-parser-ts under node on the same generated
# file of 100,000 records, both on the same two cores; prints their ratio.
bench-adif: deps
	cmake --preset release
	cmake --build --preset release -j $(BUILD_JOBS) --target korvale_bench
	./core/bench/tools/bench-adif $(RELEASE)/core/korvale_bench

# The work and log screens in Chromium on a generated logbook of 100,000
# contacts, against the optimised back end; prints a table of medians. The
# logbook's key lives in the Secret Service, so the tool that makes it runs
# inside the same private session as the host.
RELEASE := $(CURDIR)/build/release
bench-browser: deps
	cmake --preset release
	cmake --build --preset release -j $(BUILD_JOBS) --target korvale-desktop korvale_make_log
	cd web && KORVALE_DESKTOP_BIN=$(RELEASE)/desktop/korvale-desktop KORVALE_MAKE_LOG_BIN=$(RELEASE)/core/korvale_make_log ../scripts/with-secret-service node tests/perf/big-log.mjs

# An import of 100,000 generated contacts through the import dialog in
# Chromium, and the screens opened after it, against the optimised host
# (on cores 2 and 3 unless KORVALE_PERF_CORES says otherwise): each screen's
# time to show and the host's resident memory after each step, beside the
# goals. KORVALE_PERF_LOG=FILE.adi imports that file instead.
bench-import-browser: deps
	cmake --preset release
	cmake --build --preset release -j $(BUILD_JOBS) --target korvale-desktop korvale_make_log
	cd web && KORVALE_DESKTOP_BIN=$(RELEASE)/desktop/korvale-desktop KORVALE_MAKE_LOG_BIN=$(RELEASE)/core/korvale_make_log ../scripts/with-secret-service node tests/perf/after-import.mjs

# The same two paths in the real window (WebKitGTK under Xvfb) on the same
# generated logbook: a page of 1000 rows and the context of the busiest call,
# each split into the back end's answer, the way through the window and the
# drawing; prints a table of medians.
bench-window: deps
	cmake --preset release
	cmake --build --preset release -j $(BUILD_JOBS) --target korvale-desktop korvale_make_log
	./scripts/with-secret-service xvfb-run -a -s "-screen 0 1400x900x24" node --experimental-websocket --no-warnings desktop/tests/window_perf.mjs $(RELEASE)/desktop/korvale-desktop $(RELEASE)/core/korvale_make_log

# The program, its icon, desktop entry and AppStream metadata under PREFIX.
PREFIX ?= /usr/local
install: deps
	cmake --preset release
	cmake --build --preset release -j $(BUILD_JOBS) --target korvale-desktop
	cmake --install build/release --prefix $(PREFIX)

clean:
	rm -rf build
