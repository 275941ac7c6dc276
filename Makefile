# make run: install what is missing, build, start the program.
# make test: install what is missing, build with sanitizers, run every test.
JOBS := $(shell nproc)

.PHONY: run test setup release debug tsan

setup:
	scripts/setup

release: setup
	cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build build/release -j $(JOBS)

debug: setup
	cmake -S . -B build/debug -G Ninja -DCMAKE_BUILD_TYPE=Debug -DBROVANTHE_SANITIZE=ON
	cmake --build build/debug -j $(JOBS)
	ln -sf build/debug/compile_commands.json compile_commands.json

# The terminal core's threads under ThreadSanitizer (only that library: CI time is limited).
tsan: setup
	cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DBROVANTHE_TSAN=ON
	cmake --build build/tsan -j $(JOBS) --target emulator_model_tests emulator_render_tests terminal_core_tests
	TSAN_OPTIONS=halt_on_error=1 build/tsan/tests/emulator_model_tests --gtest_brief=1
	TSAN_OPTIONS=halt_on_error=1 build/tsan/tests/emulator_render_tests --gtest_brief=1
	TSAN_OPTIONS=halt_on_error=1 build/tsan/tests/terminal_core_tests --gtest_brief=1

# Builds the program alone and starts it, with stand-ins for what a fresh machine lacks (scripts/run).
run: setup
	scripts/run

# CTest and the ThreadSanitizer run side by side: most of CTest's time goes to the browser tests, one
# at a time, which leave cores free. A machine with two cores has none to spare: there the
# ThreadSanitizer run takes only what CTest leaves. Its log is shown whole only when it failed, so that
# the output ends with CTest's failures.
TSAN_NICENESS := $(if $(filter 1 2,$(JOBS)),19,0)

test: debug
	@nice -n $(TSAN_NICENESS) $(MAKE) --no-print-directory tsan >build/tsan.log 2>&1 & sanitized=$$!; \
	ctest --test-dir build/debug --output-on-failure -j $(JOBS); tested=$$?; \
	wait $$sanitized; sanitized=$$?; \
	if [ $$sanitized -eq 0 ]; then grep -h "PASSED" build/tsan.log | sed 's/^/ThreadSanitizer run: /'; \
	else echo "ThreadSanitizer run failed:"; cat build/tsan.log; fi; \
	[ $$tested -eq 0 ] && [ $$sanitized -eq 0 ]
