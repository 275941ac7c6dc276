# make run: install what is missing, build, start the program.
# make test: install what is missing, build with sanitizers, run every test.
JOBS := $(shell nproc)

.PHONY: run test setup release debug tsan

setup:
	scripts/setup

release: setup
	cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build build/release -j $(JOBS)

# TARGETS narrows the build (make debug TARGETS="--target NAME..."); the whole tree by default.
debug: setup
	cmake -S . -B build/debug -G Ninja -DCMAKE_BUILD_TYPE=Debug -DBROVANTHE_SANITIZE=ON
	cmake --build build/debug -j $(JOBS) $(TARGETS)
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

# Builds with sanitizers and runs every test: scripts/test says in what order.
test: setup
	scripts/test
