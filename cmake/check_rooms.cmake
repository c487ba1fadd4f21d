# Refuses an #include that reaches into another room by a path on disk
# instead of through the include roots the build gives each room.
#
# A room's headers are found only through the include roots of the rooms
# it links, but a quoted include is first looked up beside the file that
# holds it, and ".." walks from there (or from a room's root, whose folders
# are links to src/) into any other room. So every include of our own code
# (src/, tests/, bench/, fuzz/) must hold no ".." and no absolute path, and
# one found beside its file in src/ must belong to the same room.
#
#   cmake -DSOURCE_DIR=... "-DROOMS=name=dir[/**];..." -DSTAMP=file -P check_rooms.cmake
#
# ROOMS names each room's folder under src/, with "/**" where the room
# takes its subfolders too. STAMP is touched when every include passes.

# Links to folders are not followed (tests/web/node_modules).
cmake_minimum_required(VERSION 3.25)

# The room of a file under src/, or "" when it lies in none.
function(room_of file out)
  set(found "")
  foreach(entry ${ROOMS})
    string(REGEX MATCH "^([^=]+)=(.+)$" _ "${entry}")
    set(name ${CMAKE_MATCH_1})
    set(dir ${CMAKE_MATCH_2})
    if(dir MATCHES "^(.*)/\\*\\*$")
      string(FIND "${file}" "${SOURCE_DIR}/src/${CMAKE_MATCH_1}/" at)
      if(at EQUAL 0)
        set(found ${name})
      endif()
    else()
      get_filename_component(parent "${file}" DIRECTORY)
      if(parent STREQUAL "${SOURCE_DIR}/src/${dir}")
        set(found ${name})
      endif()
    endif()
  endforeach()
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

# Appends to `problems` what is wrong with each include of file.
function(check_file file)
  file(STRINGS "${file}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]")
  file(RELATIVE_PATH shown "${SOURCE_DIR}" "${file}")
  get_filename_component(here "${file}" DIRECTORY)
  string(FIND "${file}" "${SOURCE_DIR}/src/" in_src)
  if(in_src EQUAL 0)
    room_of("${file}" own)
  endif()
  foreach(line ${includes})
    string(REGEX MATCH "[\"<]([^\">]*)[\">]" _ "${line}")
    set(path "${CMAKE_MATCH_1}")
    if(path MATCHES "(^|/)\\.\\.(/|$)")
      list(APPEND problems "${shown}: #include \"${path}\" climbs out of its folder by '..'")
    elseif(IS_ABSOLUTE "${path}")
      list(APPEND problems "${shown}: #include \"${path}\" names a file by its absolute path")
    elseif(in_src EQUAL 0 AND line MATCHES "\"" AND EXISTS "${here}/${path}")
      room_of("${here}/${path}" theirs)
      if(NOT theirs STREQUAL own)
        list(APPEND problems "${shown}: #include \"${path}\" reaches room '${theirs}' by a relative path")
      endif()
    endif()
  endforeach()
  set(problems "${problems}" PARENT_SCOPE)
endfunction()

set(problems "")
foreach(top src tests bench fuzz)
  file(GLOB_RECURSE files LIST_DIRECTORIES false
       "${SOURCE_DIR}/${top}/*.h" "${SOURCE_DIR}/${top}/*.hpp" "${SOURCE_DIR}/${top}/*.cpp" "${SOURCE_DIR}/${top}/*.c")
  foreach(file ${files})
    check_file("${file}")
  endforeach()
endforeach()

if(problems)
  list(JOIN problems "\n  " text)
  message(FATAL_ERROR "includes that bypass the rooms (include through the room's root, "
                      "e.g. \"track/model/dives.h\", and link that room):\n  ${text}")
endif()
file(TOUCH "${STAMP}")
