# The menu movie, compiled from assets/menu_movie/ with Debian's haxe at
# build time, and the assembly file that embeds its bytes as constant data
# (zk_menu_movie_bytes .. zk_menu_movie_end) in every build that takes it.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
find_program(ZK_HAXE haxe REQUIRED)
file(GLOB ZK_MENU_MOVIE_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/assets/menu_movie/*)
set(ZK_MENU_MOVIE ${CMAKE_BINARY_DIR}/movie/menu_movie.gfx)
add_custom_command(OUTPUT ${ZK_MENU_MOVIE}
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/assets/menu_movie/build_movie.py ${ZK_MENU_MOVIE}
  DEPENDS ${ZK_MENU_MOVIE_SOURCES} ${CMAKE_SOURCE_DIR}/assets/menu_glyph_range.txt
  COMMENT "Building the menu movie" VERBATIM)
add_custom_target(zk_menu_movie DEPENDS ${ZK_MENU_MOVIE})

set(ZK_MENU_MOVIE_ASM ${CMAKE_SOURCE_DIR}/zelkor-rt/ui/menu_movie_data.S)
set_source_files_properties(${ZK_MENU_MOVIE_ASM} PROPERTIES
  COMPILE_DEFINITIONS "ZK_MENU_MOVIE_FILE=\"${ZK_MENU_MOVIE}\""
  OBJECT_DEPENDS ${ZK_MENU_MOVIE})

# The speech movie, from assets/speech_movie/ with the menu movie's fonts and
# glyph range, embedded the same way (zk_speech_movie_bytes .. _end).
file(GLOB ZK_SPEECH_MOVIE_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/assets/speech_movie/*)
set(ZK_SPEECH_MOVIE ${CMAKE_BINARY_DIR}/movie/speech_movie.gfx)
add_custom_command(OUTPUT ${ZK_SPEECH_MOVIE}
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/assets/menu_movie/build_movie.py ${ZK_SPEECH_MOVIE} --speech
  DEPENDS ${ZK_SPEECH_MOVIE_SOURCES} ${ZK_MENU_MOVIE_SOURCES} ${CMAKE_SOURCE_DIR}/assets/menu_glyph_range.txt
  COMMENT "Building the speech movie" VERBATIM)
add_custom_target(zk_speech_movie DEPENDS ${ZK_SPEECH_MOVIE})

set(ZK_SPEECH_MOVIE_ASM ${CMAKE_SOURCE_DIR}/zelkor-rt/ui/speech_movie_data.S)
set_source_files_properties(${ZK_SPEECH_MOVIE_ASM} PROPERTIES
  COMPILE_DEFINITIONS "ZK_SPEECH_MOVIE_FILE=\"${ZK_SPEECH_MOVIE}\""
  OBJECT_DEPENDS ${ZK_SPEECH_MOVIE})
