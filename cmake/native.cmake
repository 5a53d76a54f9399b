# Native Linux build: the framework and the mod's logic as a static library,
# GoogleTest unit tests, libFuzzer targets (clang) and benchmarks.
option(ZK_SANITIZE "AddressSanitizer and UBSan" OFF)
option(ZK_TSAN "ThreadSanitizer" OFF)
option(ZK_FUZZ "libFuzzer targets (clang only)" OFF)
option(ZK_BENCH "benchmarks" OFF)

set(ZK_NATIVE_FLAGS -fno-exceptions -fno-rtti -Wall -Wextra -Wno-unused-parameter
  -Wno-missing-field-initializers)
if(ZK_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-sanitize=vptr -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
if(ZK_TSAN)
  add_compile_options(-fsanitize=thread)
  add_link_options(-fsanitize=thread)
endif()
if(ZK_FUZZ)
  # Undefined behaviour must stop the run like a crash, or the fuzzer only prints it.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined
    -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

# The input hook, the stack probe and the embedded movies are plain
# x86-64 assembly, so native tests run them too (the rest is DLL-only).
add_library(zk_core STATIC ${FRAMEWORK_SOURCES} ${MOD_SOURCES}
  ${CMAKE_SOURCE_DIR}/zelkor-rt/entry/input_hook.S ${CMAKE_SOURCE_DIR}/zelkor-rt/sys/stack_probe.S
  ${ZK_MENU_MOVIE_ASM})
target_include_directories(zk_core PUBLIC ${CMAKE_SOURCE_DIR})
target_compile_options(zk_core PRIVATE $<$<COMPILE_LANGUAGE:CXX>:${ZK_NATIVE_FLAGS}>)

# The fake host every native program runs on (tests, fuzzers, benchmarks).
# The harness's game builds (tools/harness/game_image.cpp, no Windows calls)
# lay out the fake images of native tests and benchmarks as well.
file(GLOB SUPPORT_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/support/*.cpp)
list(APPEND SUPPORT_SOURCES ${CMAKE_SOURCE_DIR}/tools/harness/game_image.cpp)
add_library(zk_support STATIC ${SUPPORT_SOURCES})
target_include_directories(zk_support PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(zk_support PUBLIC zk_core)

enable_testing()
find_package(Threads REQUIRED)
if(NOT ZK_FUZZ)
  # The fuzz build makes only the fuzzers; the unit tests have their own builds.
  find_package(GTest REQUIRED)
  # libpng is the independent reader of the PNG encoder's files.
  find_package(PNG REQUIRED)
  file(GLOB_RECURSE UNIT_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/native/*.cpp)
  add_executable(unit_tests ${UNIT_TEST_SOURCES})
  target_link_libraries(unit_tests PRIVATE zk_support GTest::gtest Threads::Threads PNG::PNG)
  # Tests that run helper scripts of the source tree find them from here.
  target_compile_definitions(unit_tests PRIVATE ZK_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    ZK_MENU_MOVIE_FILE="${ZK_MENU_MOVIE}" ZK_SPEECH_MOVIE_FILE="${ZK_SPEECH_MOVIE}")
  include(GoogleTest)
  gtest_discover_tests(unit_tests DISCOVERY_TIMEOUT 60)
endif()

# The generated parts of the player's guide, printed from the code's own tables.
if(NOT ZK_FUZZ)
  add_executable(guide_tables ${CMAKE_SOURCE_DIR}/tools/guide/guide_tables.cpp)
  target_link_libraries(guide_tables PRIVATE zk_support)
  target_compile_options(guide_tables PRIVATE ${ZK_NATIVE_FLAGS})
endif()

if(ZK_FUZZ)
  file(GLOB FUZZ_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/fuzz/fuzz_*.cpp)
  foreach(src ${FUZZ_SOURCES})
    get_filename_component(name ${src} NAME_WE)
    add_executable(${name} ${src})
    target_link_libraries(${name} PRIVATE zk_support)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  endforeach()
endif()

if(ZK_BENCH)
  find_package(benchmark REQUIRED)
  find_package(PNG)
  file(GLOB BENCH_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/bench/bench_*.cpp)
  foreach(src ${BENCH_SOURCES})
    get_filename_component(name ${src} NAME_WE)
    add_executable(${name} ${src})
    target_link_libraries(${name} PRIVATE zk_support benchmark::benchmark Threads::Threads)
    if(PNG_FOUND)
      target_link_libraries(${name} PRIVATE PNG::PNG)
      target_compile_definitions(${name} PRIVATE ZK_HAVE_LIBPNG=1)
    endif()
  endforeach()
endif()
