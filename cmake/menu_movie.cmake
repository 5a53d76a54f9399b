# The menu and speech movies, compiled from assets/menu_movie/ and
# assets/speech_movie/ (with the menu movie's fonts and glyph range) with
# Debian's haxe at build time, and the assembly file that embeds their bytes
# as constant data (zk_menu_movie_bytes .. zk_menu_movie_end,
# zk_speech_movie_bytes .. zk_speech_movie_end) in every build that takes it.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
find_program(ZK_HAXE haxe REQUIRED)
file(GLOB ZK_MENU_MOVIE_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/assets/menu_movie/*)
file(GLOB ZK_SPEECH_MOVIE_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/assets/speech_movie/*)

# zk_build_movie(OUT_VAR FILE COMMENT [FLAGS...]): the movie built by
# build_movie.py with FLAGS into movie/FILE of the build folder.
function(zk_build_movie out_var file comment)
  set(out ${CMAKE_BINARY_DIR}/movie/${file})
  add_custom_command(OUTPUT ${out}
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/assets/menu_movie/build_movie.py ${out} ${ARGN}
    DEPENDS ${ZK_MENU_MOVIE_SOURCES} ${ZK_SPEECH_MOVIE_SOURCES} ${CMAKE_SOURCE_DIR}/assets/menu_glyph_range.txt
    COMMENT ${comment} VERBATIM)
  set(${out_var} ${out} PARENT_SCOPE)
endfunction()
zk_build_movie(ZK_MENU_MOVIE menu_movie.gfx "Building the menu movie")
zk_build_movie(ZK_SPEECH_MOVIE speech_movie.gfx "Building the speech movie" --speech)
add_custom_target(zk_menu_movie DEPENDS ${ZK_MENU_MOVIE} ${ZK_SPEECH_MOVIE})

set(ZK_MENU_MOVIE_ASM ${CMAKE_SOURCE_DIR}/zelkor-rt/ui/movie_data.S)
set_source_files_properties(${ZK_MENU_MOVIE_ASM} PROPERTIES
  COMPILE_DEFINITIONS "ZK_MENU_MOVIE_FILE=\"${ZK_MENU_MOVIE}\";ZK_SPEECH_MOVIE_FILE=\"${ZK_SPEECH_MOVIE}\""
  OBJECT_DEPENDS "${ZK_MENU_MOVIE};${ZK_SPEECH_MOVIE}")
