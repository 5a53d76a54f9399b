# Windows build: the mod DLL, the test mod DLL, the harness and the Wine tests.

# The DLL runs with no C runtime, no imports and no entry point.
set(ZK_DLL_COMPILE_FLAGS
  -O2 -ffreestanding -fno-exceptions -fno-rtti -fno-threadsafe-statics
  -fno-tree-loop-distribute-patterns -fno-asynchronous-unwind-tables -fno-unwind-tables
  -fno-stack-protector -fno-builtin-malloc -fno-builtin-free -fvisibility=hidden
  -Wall -Wextra -Werror -Wno-unused-parameter -Wno-missing-field-initializers
  # Source paths in the DLL (the FATAL line's file) relative to the tree, so the
  # released DLL is the same from any checkout and names no build machine's folders.
  -ffile-prefix-map=${CMAKE_SOURCE_DIR}/=)
set(ZK_DLL_LINK_FLAGS
  -shared -nostdlib -nostartfiles -Wl,-e,0 -Wl,--no-insert-timestamp
  -Wl,--enable-auto-image-base -Wl,--exclude-all-symbols)

# The linker's own script always writes an empty import descriptor, which
# leaves an import directory in the DLL although nothing is imported. We take
# the linker's default script for DLLs and drop the import sections instead;
# an import that creeps in then fails the link rather than the loader.
find_program(ZK_MINGW_LD NAMES ${TOOLCHAIN_PREFIX}-ld REQUIRED)
execute_process(COMMAND ${ZK_MINGW_LD} --verbose -shared
  OUTPUT_VARIABLE zk_ld_verbose RESULT_VARIABLE zk_ld_result)
string(REGEX MATCH "\n=+\n(.*)\n=+" zk_ld_script "${zk_ld_verbose}")
set(zk_ld_script "${CMAKE_MATCH_1}")
string(REGEX REPLACE "  \\.idata BLOCK\\(__section_alignment__\\) :\n  {[^}]*}"
  "  /DISCARD/ : { *(.idata$*) }" zk_ld_no_imports "${zk_ld_script}")
if(NOT zk_ld_result EQUAL 0 OR zk_ld_no_imports STREQUAL zk_ld_script)
  message(FATAL_ERROR "could not derive the DLL linker script from ${ZK_MINGW_LD} --verbose")
endif()
# Nothing runs static constructors, CRT initialisers or TLS set-up in this
# DLL, so a global that needs one would stay silently unconstructed. The
# constructor list holds only its two markers (16 bytes) when no object file
# brought an entry; the CRT lists and .tls must be empty.
set(zk_ld_asserts "
ASSERT(___DTOR_LIST__ - ___CTOR_LIST__ == 16, \"a global object has a dynamic initialiser (a constructor); nothing runs it in this DLL\");
ASSERT(___crt_xt_end__ == ___crt_xc_start__, \"a CRT initialiser or terminator (.CRT section) is linked in; nothing runs it in this DLL\");
ASSERT(___tls_end__ == ___tls_start__, \"thread-local data (.tls) is linked in; this DLL has no TLS directory\");
")
set(ZK_DLL_LINKER_SCRIPT ${CMAKE_BINARY_DIR}/zk_dll.x)
file(WRITE ${ZK_DLL_LINKER_SCRIPT} "${zk_ld_no_imports}\n${zk_ld_asserts}")
list(APPEND ZK_DLL_LINK_FLAGS -Wl,-T,${ZK_DLL_LINKER_SCRIPT})

add_library(zk_framework_dll OBJECT ${FRAMEWORK_SOURCES} ${FRAMEWORK_ASM})
target_include_directories(zk_framework_dll PUBLIC ${CMAKE_SOURCE_DIR})
target_compile_options(zk_framework_dll PRIVATE $<$<COMPILE_LANGUAGE:CXX>:${ZK_DLL_COMPILE_FLAGS}>)
target_compile_definitions(zk_framework_dll PUBLIC ZK_DLL_BUILD=1)

# The framework as a static library, libzelkor.a, that every mod DLL links
# whole: the exports and entry points live in it, and nothing of it may be
# dropped for being unreferenced.
add_library(zelkor STATIC $<TARGET_OBJECTS:zk_framework_dll>)
set_target_properties(zelkor PROPERTIES ARCHIVE_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})

function(zk_add_mod_dll name def_file)
  add_library(${name} SHARED ${ARGN} ${def_file})
  target_link_libraries(${name} PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,zelkor>")
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  target_compile_definitions(${name} PRIVATE ZK_DLL_BUILD=1)
  target_compile_options(${name} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:${ZK_DLL_COMPILE_FLAGS}>)
  target_link_options(${name} PRIVATE ${ZK_DLL_LINK_FLAGS})
  set_target_properties(${name} PROPERTIES PREFIX "" SUFFIX ".dll"
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR} LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
endfunction()

# A mod of one's own on the framework (examples/): its sources, linked with
# libzelkor.a and the export list all mod DLLs share.
function(zelkor_add_mod name)
  zk_add_mod_dll(${name} ${CMAKE_SOURCE_DIR}/zelkor-rt/entry/exports.def ${ARGN})
endfunction()

# The mod's entry file arrives with the mod; until then the DLL carries the
# framework alone.
set(MOD_ENTRY_SOURCES)
if(EXISTS ${MOD_ENTRY})
  set(MOD_ENTRY_SOURCES ${MOD_ENTRY})
endif()
# The mod's code, compiled once for the mod DLL and the DLLs that probe it
# (the Wine tests' and the benchmark's).
add_library(zk_mod_dll OBJECT ${MOD_SOURCES})
target_include_directories(zk_mod_dll PUBLIC ${CMAKE_SOURCE_DIR})
target_compile_options(zk_mod_dll PRIVATE $<$<COMPILE_LANGUAGE:CXX>:${ZK_DLL_COMPILE_FLAGS}>)
target_compile_definitions(zk_mod_dll PUBLIC ZK_DLL_BUILD=1)
zk_add_mod_dll(zelkor_better_pictavo ${CMAKE_SOURCE_DIR}/zelkor-rt/entry/exports.def
  $<TARGET_OBJECTS:zk_mod_dll> ${MOD_ENTRY_SOURCES})

# A second mod on the same framework, used by the harness tests.
file(GLOB TESTMOD_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/testmod/*.cpp)
# Two more builds of it under other ids let one harness process load three
# mods of the family.
if(TESTMOD_SOURCES)
  zk_add_mod_dll(zelkor_testmod ${CMAKE_SOURCE_DIR}/zelkor-rt/entry/exports.def ${TESTMOD_SOURCES})
  foreach(variant b c)
    zk_add_mod_dll(zelkor_testmod_${variant} ${CMAKE_SOURCE_DIR}/zelkor-rt/entry/exports.def ${TESTMOD_SOURCES})
    target_compile_definitions(zelkor_testmod_${variant} PRIVATE ZK_TESTMOD_ID="zelkor-testmod-${variant}")
  endforeach()
endif()

# The harness and the Wine tests are ordinary Windows programs.
if(EXISTS ${CMAKE_SOURCE_DIR}/tools/CMakeLists.txt)
  add_subdirectory(tools)
endif()
if(EXISTS ${CMAKE_SOURCE_DIR}/tests/wine/CMakeLists.txt)
  add_subdirectory(tests/wine)
endif()
if(EXISTS ${CMAKE_SOURCE_DIR}/bench/wine/CMakeLists.txt)
  add_subdirectory(bench/wine)
endif()

# CMake adds kernel32, user32 and friends to every Windows link by default.
# The subdirectories above (ordinary Windows programs) keep them; the mod
# DLLs of this directory must link nothing, or the linker leaves an import
# directory behind even when no function is imported.
set(CMAKE_C_STANDARD_LIBRARIES "")
set(CMAKE_CXX_STANDARD_LIBRARIES "")

# The example mods (a template for mod authors), after the line above: they
# are mod DLLs and link nothing but the framework.
if(EXISTS ${CMAKE_SOURCE_DIR}/examples/CMakeLists.txt)
  add_subdirectory(examples)
endif()
