# Writes a C++ source that holds text files as string constants, for
# files kept as their own sources (a page's script and style) but built
# into the program. Run as a script at build time:
#   cmake -DOUT=x.cpp -DNAMESPACE=ns -DNAMES="a;b" -DFILES="a.js;b.css" -P embed_text.cmake
# defines ns::a and ns::b, each a std::string_view of its file's text.
set(delim "track_text")
set(body "// Made by cmake/embed_text.cmake from ${FILES}; not to be edited.\n#include <string_view>\n\nnamespace ${NAMESPACE} {\n")
list(LENGTH NAMES count)
math(EXPR last "${count} - 1")
foreach(i RANGE ${last})
  list(GET NAMES ${i} name)
  list(GET FILES ${i} file)
  file(READ ${file} text)
  # Comments and indentation are for the reader of the source only: the
  # page carries the text without them (whole-line // comments of a
  # script, /* */ comments of a style sheet).
  set(text "\n${text}")
  if(file MATCHES "\\.js$")
    string(REGEX REPLACE "\n[ \t]*//[^\n]*" "" text "${text}")
  elseif(file MATCHES "\\.css$")
    string(REGEX REPLACE "/\\*([^*]|\\*+[^*/])*\\*+/" "" text "${text}")
  endif()
  string(REGEX REPLACE "\n[ \t]+" "\n" text "${text}")
  string(REGEX REPLACE "\n\n+" "\n" text "${text}")
  string(REGEX REPLACE "^\n" "" text "${text}")
  string(FIND "${text}" ")${delim}\"" clash)
  if(NOT clash EQUAL -1)
    message(FATAL_ERROR "${file} holds the raw string's closing sequence")
  endif()
  string(APPEND body "extern const std::string_view ${name};\nconst std::string_view ${name} = R\"${delim}(${text})${delim}\";\n")
endforeach()
string(APPEND body "}  // namespace ${NAMESPACE}\n")
file(WRITE ${OUT} "${body}")
