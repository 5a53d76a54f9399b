# The two commands of the README: `make demo` and `make test`.
# Every target first runs scripts/setup.sh, which installs missing packages.

JOBS ?= $(shell nproc)
FUZZ_SECONDS ?= 20
CMAKE_GEN := -G Ninja

.PHONY: setup dist sdk sdk-test guide release-test example dll native native-test browser-test movie-test movie-replay-test win64 pe-test wine-test fuzz-test fuzz tsan-test test demo bench clean

setup:
	@scripts/setup.sh

# The Windows build folder: the mod DLL, the test mod, the harness and the
# Wine tests. win64 builds all of it; the targets below build their part.
WIN64_CONFIGURE = cmake -S . -B build/win64 $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Release \
	  -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake >/dev/null

win64: setup
	@$(WIN64_CONFIGURE)
	@cmake --build build/win64 -j $(JOBS)

dll: setup
	@$(WIN64_CONFIGURE)
	@cmake --build build/win64 -j $(JOBS) --target zelkor_better_pictavo
	@ls -l build/win64/zelkor_better_pictavo.dll

# Native unit tests with AddressSanitizer and UBSan.
NATIVE_CONFIGURE = cmake -S . -B build/native $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug -DZK_SANITIZE=ON >/dev/null

native: setup
	@$(NATIVE_CONFIGURE)
	@cmake --build build/native -j $(JOBS)

native-test: native
	@cd build/native && ctest --output-on-failure -j $(JOBS)

# The thread-sensitive native tests again under ThreadSanitizer.
tsan-test: setup
	@cmake -S . -B build/tsan $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug -DZK_TSAN=ON >/dev/null
	@cmake --build build/tsan -j $(JOBS) --target unit_tests
	@build/tsan/unit_tests --gtest_filter='*Concurren*:*Thread*:*Queue*'

# libFuzzer targets (clang), each for a bounded time.
fuzz-build: setup
	@CC=clang CXX=clang++ cmake -S . -B build/fuzz $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZK_FUZZ=ON >/dev/null
	@cmake --build build/fuzz -j $(JOBS)

fuzz-test: fuzz-build
	@tests/fuzz/run.sh build/fuzz $(FUZZ_SECONDS)

fuzz: fuzz-build
	@tests/fuzz/run.sh build/fuzz 600

# The DLL's PE layout: no imports or entry point, the exact exports, the link record.
pe-test: win64
	@python3 tests/pe/check_pe.py build/win64/zelkor_better_pictavo.dll
	@python3 tests/pe/check_pe.py build/win64/zelkor_hello.dll
	@for dll in build/win64/zelkor_better_pictavo.dll build/win64/zelkor_testmod.dll build/win64/zelkor_hello.dll; do \
	  tests/pe/check_no_constructors.sh $$dll || exit 1; done

wine-test: win64
	@rm -f build/win64/movie-player/recorded_calls.json build/win64/movie-player/image_scenes.json \
	  build/win64/movie-player/speech_calls.json build/win64/movie-player/speech_long_calls.json
	@tests/wine/run.sh build/win64

# The gallery page in headless Chromium (pages made by the native build).
browser-test: native
	@tests/browser/run.sh build/native

# The menu movie: its file, then the movie in a Flash-format player in headless
# Chromium, with the root calls the Wine tests recorded from the real DLL
# when they are there. make test plays those calls always (after wine-test).
movie-test: native
	@tests/movie/run.sh build/native $(wildcard build/win64/movie-player/recorded_calls.json)

movie-replay-test: native wine-test
	@tests/movie/run.sh build/native build/win64/movie-player/recorded_calls.json

test: native-test browser-test tsan-test fuzz-test pe-test wine-test movie-replay-test release-test sdk-test
	@echo "make test: all passed"

# The release package: dist/zelkor-better-pictavo-{version}.zip with the DLL,
# the player's guide (its tables printed from the code's) and SHA256SUMS.txt.
dist: setup
	@$(WIN64_CONFIGURE)
	@cmake --build build/win64 -j $(JOBS) --target zelkor_better_pictavo
	@$(NATIVE_CONFIGURE)
	@cmake --build build/native -j $(JOBS) --target guide_tables
	@python3 tools/dist.py build/win64/zelkor_better_pictavo.dll build/native/guide_tables dist

# The SDK: dist/zelkor-sdk-{version}.zip, all a mod of one's own needs outside
# this tree (docs/sdk-guide.md): the framework's headers and static library,
# the harness with its fake XInput and its guide, the tools of a mod's
# Makefile and the template.
sdk: setup
	@$(WIN64_CONFIGURE)
	@cmake --build build/win64 -j $(JOBS) --target zelkor harness
	@mkdir -p build/sdk
	@python3 assets/menu_movie/build_movie.py build/sdk/menu_movie_test.gfx --test-bridge
	@python3 tools/sdk/make_sdk.py build/win64 build/sdk/menu_movie_test.gfx dist

# The SDK unpacked into an empty folder outside the tree and the template
# built, tested, drawn and packaged there (tests/sdk/run.sh).
sdk-test: sdk native
	@tests/sdk/run.sh dist build/native

# Rewrites the generated tables of docs/player-guide.md after a table of the
# code changed (the package test fails until then).
guide: setup
	@$(NATIVE_CONFIGURE)
	@cmake --build build/native -j $(JOBS) --target guide_tables
	@python3 tools/guide/make_guide.py build/native/guide_tables --write

# The package and the example mod as their users meet them (under Wine).
release-test: dist win64
	@tests/release/run.sh build/win64 build/native dist

# The example mod of examples/ (a template for a mod of one's own) and the
# harness to run it in.
example: setup
	@$(WIN64_CONFIGURE)
	@cmake --build build/win64 -j $(JOBS) --target zelkor_hello harness
	@ls -l build/win64/zelkor_hello.dll

# Only what the demo runs: the mod DLL and the harness.
demo: setup
	@$(WIN64_CONFIGURE)
	@cmake --build build/win64 -j $(JOBS) --target zelkor_better_pictavo zelkor_testmod harness
	@tools/demo.sh build/win64

# Every benchmark, then one table of every figure with its goal and whether
# this run met it (bench/summary.py); fails when a benchmark reported an
# error or could not do its work (after the table).
bench: setup win64
	@cmake -S . -B build/bench $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Release -DZK_BENCH=ON >/dev/null
	@cmake --build build/bench -j $(JOBS)
	@status=0; \
	  bench/run.sh build/bench build/win64 || status=1; \
	  bench/wine_bench.sh build/win64 || status=1; \
	  python3 bench/summary.py build/bench/results build/win64/wine-bench/wine_bench.log || status=1; \
	  exit $$status

clean:
	rm -rf build dist
