# Turns every assets/lang/*.txt into constant bytes the framework links in.
# Run as: cmake -DIN_DIR=<folder of texts> -DOUT=<file.inc> -P embed_texts.cmake
#
# The output lists one row per file, named by the file's stem (the language
# code): {"de", TEXT_0, sizeof(TEXT_0) - 1}. The bytes stay exactly as in the
# file (UTF-8, comments included); the framework reads them at run time.
file(GLOB texts "${IN_DIR}/*.txt")
list(SORT texts)
set(body "// Made by cmake/embed_texts.cmake from assets/lang/*.txt; not edited by hand.\n")
set(rows "")
set(index 0)
foreach(path ${texts})
  get_filename_component(code "${path}" NAME_WE)
  file(READ "${path}" hex HEX)
  string(REGEX REPLACE "(..)" "0x\\1," hex "${hex}")
  string(APPEND body "const u8 TEXT_${index}[] = {\n    ${hex}0};\n")
  string(APPEND rows "    {\"${code}\", TEXT_${index}, sizeof(TEXT_${index}) - 1},\n")
  math(EXPR index "${index} + 1")
endforeach()
string(APPEND body "const EmbeddedText EMBEDDED_TEXTS[] = {\n${rows}};\n")
# Rewritten only when different, so a build that changed nothing compiles nothing.
set(old "")
if(EXISTS "${OUT}")
  file(READ "${OUT}" old)
endif()
if(NOT old STREQUAL body)
  file(WRITE "${OUT}" "${body}")
endif()
