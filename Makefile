# QIMO ERP: one entry for set-up, build, run and tests. See README.md.
SHELL := /bin/bash
BUILD_DIR ?= build
WEB_DIR := src/web

.PHONY: all deps lint web native build run test test-native test-web test-e2e test-faults faults bench clean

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

# ESLint, Prettier and clang-format (scripts/lint.sh; `bash scripts/lint.sh --fix` formats).
lint: deps
	@bash scripts/lint.sh

test: lint test-native test-web test-e2e test-faults

bench: build
	@bash bench/run.sh

clean:
	rm -rf $(BUILD_DIR) $(WEB_DIR)/dist
