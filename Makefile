# make run    - set up, build and start the game (a window, or headless without a display)
# make test   - set up, build and run every test
# make bench  - set up, build and run the benchmarks and the timed figures
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=
ifeq ($(CI),true)
CMAKE_FLAGS += -DIB_WERROR=ON
endif

# Installs missing Debian packages, configures and builds (shared by the three targets).
define prepare
	@bash tools/setup.sh
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)
endef

.PHONY: run test bench

run:
	$(prepare)
	@bash tools/run.sh $(BUILD)

test:
	$(prepare)
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

bench:
	$(prepare)
	@bash tools/bench.sh $(BUILD)
