# The two commands of the quick start: `make run` plays, `make test` runs every test.
# Both install what is missing first, and rebuild only what changed.
BUILD := build

.PHONY: run test bench

run:
	@scripts/setup.sh run
	@test -f $(BUILD)/CMakeCache.txt || cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DMORVALTREK_TESTS=OFF
	@cmake --build $(BUILD) --target morvaltrek -j
	$(BUILD)/morvaltrek

test:
	@scripts/setup.sh test
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DMORVALTREK_TESTS=ON > /dev/null
	@cmake --build $(BUILD) -j
	ctest --test-dir $(BUILD) --output-on-failure

# The speed measures; not part of the tests.
bench:
	@scripts/setup.sh test
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DMORVALTREK_TESTS=ON > /dev/null
	@cmake --build $(BUILD) -j
	xvfb-run -a -s "-screen 0 800x600x24" $(BUILD)/bench/screen_bench \
		--benchmark_repetitions=5 --benchmark_report_aggregates_only=true
	$(BUILD)/bench/game_speed
