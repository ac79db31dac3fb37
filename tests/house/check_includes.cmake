# Fails when an include runs against the rooms: the rooms above the
# catalogue see only its interface (catalogue/*.h), the interface names no
# backend, and the two backends never include each other or the factory.
# Run as: cmake -DROOT=<source tree> -P check_includes.cmake
cmake_minimum_required(VERSION 3.16)
if(NOT ROOT)
  message(FATAL_ERROR "usage: cmake -DROOT=<source tree> -P check_includes.cmake")
endif()

set(rooms menu browser importer shared widgets time runtime fetch)
# The copy tool is wiring between the two backends.
set(room_wiring "^menu/(CatalogueCopy\\.(h|cpp)|copy_main\\.cpp)$")

set(problems "")

# The headers `file` (relative to ROOT) includes, each as a path from ROOT
# when it names one under it (relative includes are resolved), else as written.
function(included file out)
  file(STRINGS "${ROOT}/${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]")
  get_filename_component(dir "${ROOT}/${file}" DIRECTORY)
  set(found "")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[\"<]([^\">]+)[\">].*$" "\\1" header "${line}")
    if(NOT header MATCHES "^catalogue/" AND EXISTS "${dir}/${header}")
      get_filename_component(absolute "${dir}/${header}" ABSOLUTE)
      file(RELATIVE_PATH header "${ROOT}" "${absolute}")
    endif()
    list(APPEND found "${header}")
  endforeach()
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

# Adds a problem for each header of `files` that matches `forbidden`.
function(forbid files forbidden why)
  foreach(file IN LISTS files)
    included("${file}" headers)
    foreach(header IN LISTS headers)
      if(header MATCHES "${forbidden}")
        list(APPEND problems "${file} includes ${header}: ${why}")
      endif()
    endforeach()
  endforeach()
  set(problems "${problems}" PARENT_SCOPE)
endfunction()

set(backend "^catalogue/(files|server|open)/")

set(room_files "")
foreach(room IN LISTS rooms)
  file(GLOB_RECURSE found RELATIVE "${ROOT}" "${ROOT}/${room}/*.h" "${ROOT}/${room}/*.cpp")
  foreach(file IN LISTS found)
    if(NOT file MATCHES "${room_wiring}")
      list(APPEND room_files "${file}")
    endif()
  endforeach()
endforeach()
forbid("${room_files}" "${backend}" "the rooms above see only the catalogue's interface")

file(GLOB interface RELATIVE "${ROOT}" "${ROOT}/catalogue/*.h" "${ROOT}/catalogue/*.cpp")
forbid("${interface}" "${backend}" "the interface names no backend")

file(GLOB_RECURSE files_backend RELATIVE "${ROOT}" "${ROOT}/catalogue/files/*.h" "${ROOT}/catalogue/files/*.cpp")
forbid("${files_backend}" "^catalogue/(server|open)/" "the table files' backend knows neither the server nor the factory")

file(GLOB_RECURSE server_backend RELATIVE "${ROOT}" "${ROOT}/catalogue/server/*.h" "${ROOT}/catalogue/server/*.cpp")
forbid("${server_backend}" "^catalogue/(files|open)/" "the server's backend knows neither the table files nor the factory")

if(problems)
  list(LENGTH problems count)
  string(REPLACE ";" "\n  " listed "${problems}")
  message(FATAL_ERROR "${count} include(s) against the rooms:\n  ${listed}")
endif()
message(STATUS "The includes keep to the rooms.")
