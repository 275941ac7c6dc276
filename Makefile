# make run: install what is missing, build, start the program.
# make test: install what is missing, build with sanitizers, run every test.
JOBS := $(shell nproc)

.PHONY: run test setup release debug

setup:
	scripts/setup

release: setup
	cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build build/release -j $(JOBS)

debug: setup
	cmake -S . -B build/debug -G Ninja -DCMAKE_BUILD_TYPE=Debug -DBROVANTHE_SANITIZE=ON
	cmake --build build/debug -j $(JOBS)
	ln -sf build/debug/compile_commands.json compile_commands.json

run: release
	build/release/brovanthe

test: debug
	ctest --test-dir build/debug --output-on-failure -j $(JOBS)
