# make run    - set up, build and start the game (a window, or headless without a display)
# make test   - set up, build and run every test
# make bench  - set up, build and run the benchmarks and the timed figures
# Each prints one line a stage; the build's full log is $(BUILD)/build.log.
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=
ifeq ($(CI),true)
CMAKE_FLAGS += -DIB_WERROR=ON
endif
MAKEFLAGS += --no-print-directory

# Installs missing Debian packages, configures and builds (shared by the three targets).
prepare = @bash tools/build.sh $(BUILD) $(JOBS) $(CMAKE_FLAGS)

.PHONY: run test bench

run:
	$(prepare)
	@bash tools/run.sh $(BUILD)

test:
	$(prepare)
	@echo "==> Testing with $(JOBS) jobs"
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

bench:
	$(prepare)
	@echo "==> Benchmarking"
	@bash tools/bench.sh $(BUILD)
