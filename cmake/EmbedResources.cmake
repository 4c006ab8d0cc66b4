# Embeds the resource script, the two headers it includes and the icon into a
# generated C++ source, so the program needs no file beside its binary.
#
# Included from a CMakeLists.txt, it defines seekpad_embed_resources(<output>);
# run with -P, it writes <output> from the files (the build runs it that way
# whenever one of them changes).

set(SEEKPAD_EMBEDDED_RESOURCES
  resources/seekpad.rc
  resources/window_styles.h
  resources/control_ids.h
  resources/seekpad.ico)

if(NOT CMAKE_SCRIPT_MODE_FILE)
  set(SEEKPAD_EMBED_SCRIPT ${CMAKE_CURRENT_LIST_FILE})

  function(seekpad_embed_resources output)
    set(inputs "")
    foreach(file ${SEEKPAD_EMBEDDED_RESOURCES})
      list(APPEND inputs ${CMAKE_SOURCE_DIR}/${file})
    endforeach()
    add_custom_command(
      OUTPUT ${output}
      COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_SOURCE_DIR} -DOUTPUT=${output}
              -P ${SEEKPAD_EMBED_SCRIPT}
      DEPENDS ${inputs} ${SEEKPAD_EMBED_SCRIPT}
      COMMENT "Embedding the program's resources"
      VERBATIM)
  endfunction()
  return()
endif()

# Script mode: write the source.
set(body "// Generated from the files of resources/ at build time; do not edit.\n")
string(APPEND body "#include \"platform/core/resources/embedded_resources.h\"\n\n")
string(APPEND body "#include <array>\n#include <cstddef>\n\n#include \"platform/core/posix/ascii.h\"\n\n")
string(APPEND body "namespace platform {\nnamespace {\n\n")
set(table "")
set(index 0)
foreach(file ${SEEKPAD_EMBEDDED_RESOURCES})
  get_filename_component(name ${file} NAME)
  file(READ ${SOURCE_DIR}/${file} hex HEX)
  file(SIZE ${SOURCE_DIR}/${file} size)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
  # Sixteen bytes a line keep the generated file readable in a debugger.
  string(REGEX REPLACE "(('[^']+',){16})" "\\1\n    " bytes "${bytes}")
  string(APPEND body "// ${file}\nconstexpr char File${index}[] = {\n    ${bytes}'\\0'};\n\n")
  string(APPEND table "    EmbeddedFile{\"${name}\", std::string_view(File${index}, ${size})},\n")
  math(EXPR index "${index} + 1")
endforeach()
string(APPEND body "struct EmbeddedFile {\n  std::string_view name;\n  std::string_view bytes;\n};\n\n")
string(APPEND body "constexpr std::array<EmbeddedFile, ${index}> Files = {\n${table}};\n\n")
string(APPEND body [=[
}  // namespace

std::optional<std::string_view> EmbeddedResourceFile(std::string_view fileName) {
  for (const EmbeddedFile& file : Files) {
    if (EqualIgnoringAsciiCase(file.name, fileName)) {
      return file.bytes;
    }
  }
  return std::nullopt;
}

}  // namespace platform
]=])
file(WRITE ${OUTPUT} "${body}")
