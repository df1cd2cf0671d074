# The two commands everyone uses: `make run` and `make test`. Each installs what is
# missing, configures, builds and then runs the program or the whole suite.
JOBS ?= $(shell nproc)
CMAKE_ARGS ?=
ARGS ?=
BENCH_ARGS ?=
TIMING_ARGS ?=
FUZZ_SECONDS ?= 60
CTEST_ARGS ?=
# cmake --build runs make below us; its directory chatter only hides the results.
MAKEFLAGS += --no-print-directory

RELEASE := build/release
SANITIZE := build/sanitize
FUZZ := build/fuzz

.PHONY: all deps deps-test configure-tests build run test test-release test-sanitize bench bench-timing bench-song bench-thru fuzz format format-check clean

all: build

# `make run` needs only what builds and runs the program; the tests add their own.
deps:
	@tools/install-deps.sh build

deps-test:
	@tools/install-deps.sh test

# A tree first configured by `make run` had no test packages: configure again, so
# the tests are found now that they are installed.
configure-tests: deps-test $(RELEASE)/CMakeCache.txt
	@cmake -S . -B $(RELEASE) $(CMAKE_ARGS) >/dev/null

$(RELEASE)/CMakeCache.txt: | deps
	cmake -S . -B $(RELEASE) -DCMAKE_BUILD_TYPE=Release $(CMAKE_ARGS)

$(SANITIZE)/CMakeCache.txt: | deps
	cmake -S . -B $(SANITIZE) -DCMAKE_BUILD_TYPE=Sanitize -DTRAM_BENCH=OFF $(CMAKE_ARGS)

build: deps $(RELEASE)/CMakeCache.txt
	cmake --build $(RELEASE) -j $(JOBS)

# Only the program and the support files beside it, so a test that does not
# build yet cannot keep the program from starting.
run: deps $(RELEASE)/CMakeCache.txt
	cmake --build $(RELEASE) -j $(JOBS) --target trambelo
	$(RELEASE)/trambelo $(ARGS)

RUN_RELEASE_TESTS = cd $(RELEASE) && ctest --output-on-failure -j $(JOBS) -O ctest.log $(CTEST_ARGS)
RUN_SANITIZE_TESTS = cd $(SANITIZE) && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
	  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --output-on-failure -j $(JOBS) -O ctest.log $(CTEST_ARGS)

test-release: configure-tests
	cmake --build $(RELEASE) -j $(JOBS)
	$(RUN_RELEASE_TESTS)

test-sanitize: deps-test $(SANITIZE)/CMakeCache.txt
	cmake --build $(SANITIZE) -j $(JOBS)
	$(RUN_SANITIZE_TESTS)

# Both suites run even when the first has failures; their counts come again at
# the end, where build output cannot bury them, and any failure fails the target.
test: configure-tests $(SANITIZE)/CMakeCache.txt
	cmake --build $(RELEASE) -j $(JOBS)
	cmake --build $(SANITIZE) -j $(JOBS)
	@status=0; \
	( $(RUN_RELEASE_TESTS) ) || status=1; \
	( $(RUN_SANITIZE_TESTS) ) || status=1; \
	echo "release:  $$(grep -h 'tests passed' $(RELEASE)/ctest.log)"; \
	echo "sanitize: $$(grep -h 'tests passed' $(SANITIZE)/ctest.log)"; \
	exit $$status

# Every benchmark: Google Benchmark programs take BENCH_ARGS; the plain timing
# harnesses (no BENCHMARK_MAIN in their source) take TIMING_ARGS instead, since
# Google Benchmark's flags mean nothing to them.
bench: configure-tests build
	@for b in $(RELEASE)/bench_*; do \
	  [ -x "$$b" ] || continue; \
	  if grep -q BENCHMARK_MAIN "bench/$${b##*/bench_}.cpp" 2>/dev/null; then \
	    args="$(BENCH_ARGS)"; else args="$(TIMING_ARGS)"; fi; \
	  echo "== $$b"; $$b $$args || exit 1; done

bench-timing: configure-tests build
	$(RELEASE)/bench_timing $(TIMING_ARGS) $(BENCH_ARGS)

bench-song: configure-tests build
	$(RELEASE)/bench_song $(TIMING_ARGS) $(BENCH_ARGS)

bench-thru: configure-tests build
	$(RELEASE)/bench_thru $(TIMING_ARGS) $(BENCH_ARGS)

fuzz: deps-test
	cmake -S . -B $(FUZZ) -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_COMPILER=clang \
	  -DCMAKE_CXX_COMPILER=clang++ -DTRAM_FUZZ=ON -DTRAM_BENCH=OFF $(CMAKE_ARGS)
	cmake --build $(FUZZ) -j $(JOBS)
	@for f in $(FUZZ)/fuzz_*; do \
	  name=$${f##*/fuzz_}; corpus=$(FUZZ)/corpus/$$name; mkdir -p $$corpus; \
	  echo "== $$name for $(FUZZ_SECONDS) s"; \
	  $$f -max_total_time=$(FUZZ_SECONDS) -max_len=65536 $$corpus tests/fuzz/$$name || exit 1; done

format:
	git ls-files '*.cpp' '*.h' | xargs -r clang-format -i

format-check:
	git ls-files '*.cpp' '*.h' | xargs -r clang-format --dry-run --Werror

clean:
	rm -rf build
