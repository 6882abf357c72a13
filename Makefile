# QIMO ERP: one entry for set-up, build, run and tests. See README.md.
SHELL := /bin/bash
BUILD_DIR ?= build
WEB_DIR := src/web

.PHONY: all deps lint web native build windows run test test-native test-web test-e2e test-faults test-windows faults bench clean .test-start

all: build

deps:
	@bash scripts/deps.sh

web: deps
	cd $(WEB_DIR) && npx vite build --logLevel warn

# In CI (CI=true) a warning in our own native code fails the build.
native: deps web
	cmake -S . -B $(BUILD_DIR) -G Ninja -DQIMO_WERROR=$(if $(filter true 1,$(CI)),ON,OFF) >/dev/null
	cmake --build $(BUILD_DIR)

build: native

# The Windows release in build/windows: qimo-backend.exe and the installer
# qimo-erp_<version>_x64-setup.exe, cross-built with mingw-w64. Its libraries come
# from Debian's source packages, built once per machine by scripts/windows-libs.sh
# into a cache outside the clone (the first time takes several minutes).
WINDOWS_DIR := $(BUILD_DIR)/windows
# The shell's asset table is made by the Linux build's embedding tool, hence `native`.
windows: native
	@libs=$$(bash scripts/windows-libs.sh) && \
	cmake -S . -B $(WINDOWS_DIR) -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DCMAKE_BUILD_TYPE=Release \
	  -DQIMO_WINDOWS_LIBS=$$libs -DQIMO_NATIVE_BUILD_DIR=$(abspath $(BUILD_DIR)) \
	  -DQIMO_WERROR=$(if $(filter true 1,$(CI)),ON,OFF) >/dev/null && \
	cmake --build $(WINDOWS_DIR)

run: build
	@bash scripts/run.sh

test-native: build
	ctest --test-dir $(BUILD_DIR) --output-on-failure

test-web: deps
	cd $(WEB_DIR) && npx tsc --noEmit -p tsconfig.json
	cd $(WEB_DIR) && NO_COLOR=1 npx vitest run

test-e2e: build
	@if ls tests/e2e/*.test.mjs >/dev/null 2>&1; then node --test --test-concurrency=1 tests/e2e/; fi

# Queued orders under faults (service killed or hung, page reloaded, two pages, spoiled
# answers); the last line printed is the figures line.
test-faults: build
	@figures=$$(mktemp); QIMO_FAULTS_FIGURES=$$figures node --test --test-concurrency=1 tests/faults/; \
	status=$$?; cat $$figures; rm -f $$figures; exit $$status

faults: test-faults

# The Windows release under wine64: the backend's HTTP tables against
# qimo-backend.exe, the updater's WinHTTP and minisign layers, and the installer
# (install, upgrade, uninstall) in prefixes made by the tests.
test-windows: build windows
	ctest --test-dir $(WINDOWS_DIR) --output-on-failure

# ESLint, Prettier and clang-format (scripts/lint.sh; `bash scripts/lint.sh --fix` formats).
lint: deps
	@bash scripts/lint.sh

# Marks between the stages: make runs a target's prerequisites in the order
# given, so a mark after each stage times it without touching its recipe.
TEST_MARKS = $(BUILD_DIR)/.test-stage-marks
timed-stages = .test-start $(foreach stage,$(1),$(stage) .test-done-$(stage))
.NOTPARALLEL: test

# `make test` runs these stages in turn and ends with a table of each one's wall
# time (scripts/stage-times.sh), so the budget of a fresh clone stays in view.
# A new stage is one more word on the `test` line.
test: $(call timed-stages,deps lint build test-native test-web test-e2e test-faults windows test-windows)
	@bash scripts/stage-times.sh $(TEST_MARKS)

.test-start:
	@mkdir -p $(BUILD_DIR) && date +%s.%N >$(TEST_MARKS)

.test-done-%:
	@echo "$* $$(date +%s.%N)" >>$(TEST_MARKS)

bench: build windows
	@bash bench/run.sh

clean:
	rm -rf $(BUILD_DIR) $(WEB_DIR)/dist
