# Windows build: the mod DLL, the test mod DLL, the harness and the Wine tests.

# The DLL runs with no C runtime, no imports and no entry point.
set(ZK_DLL_COMPILE_FLAGS
  -O2 -ffreestanding -fno-exceptions -fno-rtti -fno-threadsafe-statics
  -fno-tree-loop-distribute-patterns -fno-asynchronous-unwind-tables -fno-unwind-tables
  -fno-stack-protector -fno-builtin-malloc -fno-builtin-free -fvisibility=hidden
  -Wall -Wextra -Wno-unused-parameter -Wno-missing-field-initializers)
set(ZK_DLL_LINK_FLAGS
  -shared -nostdlib -nostartfiles -Wl,-e,0 -Wl,--no-insert-timestamp
  -Wl,--enable-auto-image-base -Wl,--exclude-all-symbols)

add_library(zk_framework_dll OBJECT ${FRAMEWORK_SOURCES} ${FRAMEWORK_ASM})
target_include_directories(zk_framework_dll PUBLIC ${CMAKE_SOURCE_DIR})
target_compile_options(zk_framework_dll PRIVATE $<$<COMPILE_LANGUAGE:CXX>:${ZK_DLL_COMPILE_FLAGS}>)
target_compile_definitions(zk_framework_dll PUBLIC ZK_DLL_BUILD=1)

function(zk_add_mod_dll name def_file)
  add_library(${name} SHARED $<TARGET_OBJECTS:zk_framework_dll> ${ARGN} ${def_file})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  target_compile_definitions(${name} PRIVATE ZK_DLL_BUILD=1)
  target_compile_options(${name} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:${ZK_DLL_COMPILE_FLAGS}>)
  target_link_options(${name} PRIVATE ${ZK_DLL_LINK_FLAGS})
  set_target_properties(${name} PROPERTIES PREFIX "" SUFFIX ".dll"
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR} LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
endfunction()

zk_add_mod_dll(zelkor_better_pictavo ${CMAKE_SOURCE_DIR}/zelkor-rt/sys/exports.def
  ${MOD_SOURCES} ${MOD_ENTRY})

# A second mod on the same framework, used by the harness tests.
file(GLOB TESTMOD_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/testmod/*.cpp)
if(TESTMOD_SOURCES)
  zk_add_mod_dll(zelkor_testmod ${CMAKE_SOURCE_DIR}/zelkor-rt/sys/exports.def ${TESTMOD_SOURCES})
endif()

# The harness and the Wine tests are ordinary Windows programs.
if(EXISTS ${CMAKE_SOURCE_DIR}/tools/CMakeLists.txt)
  add_subdirectory(tools)
endif()
if(EXISTS ${CMAKE_SOURCE_DIR}/tests/wine/CMakeLists.txt)
  add_subdirectory(tests/wine)
endif()
