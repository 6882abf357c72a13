# QIMO ERP: one entry for set-up, build, run and tests. See README.md.
SHELL := /bin/bash
BUILD_DIR ?= build
WEB_DIR := src/web

.PHONY: all deps lint web native build run test test-native test-web test-e2e test-faults faults bench clean .test-start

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

# Marks between the stages: make runs a target's prerequisites in the order
# given, so a mark after each stage times it without touching its recipe.
TEST_MARKS = $(BUILD_DIR)/.test-stage-marks
timed-stages = .test-start $(foreach stage,$(1),$(stage) .test-done-$(stage))
.NOTPARALLEL: test

# `make test` runs these stages in turn and ends with a table of each one's wall
# time (scripts/stage-times.sh), so the budget of a fresh clone stays in view.
# A new stage is one more word on the `test` line.
test: $(call timed-stages,deps lint build test-native test-web test-e2e test-faults)
	@bash scripts/stage-times.sh $(TEST_MARKS)

.test-start:
	@mkdir -p $(BUILD_DIR) && date +%s.%N >$(TEST_MARKS)

.test-done-%:
	@echo "$* $$(date +%s.%N)" >>$(TEST_MARKS)

bench: build
	@bash bench/run.sh

clean:
	rm -rf $(BUILD_DIR) $(WEB_DIR)/dist
