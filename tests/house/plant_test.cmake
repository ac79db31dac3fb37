# The include check run over small trees, each with one include planted:
# the check must fail on each wrong one, naming the file, and pass the
# right ones (so it does not simply fail everything).
# Run as: cmake -DCHECK=<check_includes.cmake> -DWORK=<scratch folder> -P plant_test.cmake
cmake_minimum_required(VERSION 3.16)

# Each case: name, file planted, its include line, "fails" or "passes".
set(cases
  "room names the table files|browser/Bad.cpp|#include \"catalogue/files/FileTable.h\"|fails"
  "room names the server|shared/Bad.cpp|#include <catalogue/server/Pg.h>|fails"
  "room names the factory|widgets/Bad.h|#  include \"catalogue/open/FindSearch.h\"|fails"
  "fetch names a backend|fetch/Bad.cpp|#include \"catalogue/server/PgCatalogue.h\"|fails"
  "interface names a backend|catalogue/Bad.h|#include \"catalogue/files/TableFilesCatalogue.h\"|fails"
  "interface through a relative path|catalogue/Bad.cpp|#include \"files/TableFilesCatalogue.h\"|fails"
  "table files name the server|catalogue/files/Bad.cpp|#include \"catalogue/server/Pg.h\"|fails"
  "table files name the factory|catalogue/files/Bad.h|#include \"catalogue/open/FindSearch.h\"|fails"
  "server names the table files|catalogue/server/Bad.cpp|#include \"../files/TableFilesCatalogue.h\"|fails"
  "the interface names the table files|catalogue/Other.cpp|#include \"catalogue/files/FindIndex.h\"|fails"
  "the writer interface names the table files|catalogue/CatalogueWriter.h|#include \"catalogue/files/Sqlite.h\"|fails"
  "room uses the interface|browser/Good.cpp|#include \"catalogue/CatalogueStore.h\"|passes"
  "copy tool wires both backends|menu/CatalogueCopy.cpp|#include \"catalogue/server/Pg.h\"|passes"
  "factory names both backends|catalogue/open/Good.cpp|#include \"catalogue/files/TableFilesCatalogue.h\"|passes")

set(failures "")
set(n 0)
foreach(entry IN LISTS cases)
  string(REPLACE "|" ";" fields "${entry}")
  list(GET fields 0 name)
  list(GET fields 1 file)
  list(GET fields 2 line)
  list(GET fields 3 expected)
  math(EXPR n "${n} + 1")
  set(tree "${WORK}/case${n}")
  file(REMOVE_RECURSE "${tree}")
  # Every tree holds the headers the planted relative includes lead to.
  file(WRITE "${tree}/catalogue/files/TableFilesCatalogue.h" "#pragma once\n")
  file(WRITE "${tree}/catalogue/CatalogueStore.h" "#pragma once\n")
  file(WRITE "${tree}/${file}" "#pragma once\n${line}\n")
  execute_process(COMMAND "${CMAKE_COMMAND}" -DROOT=${tree} -P "${CHECK}"
                  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(expected STREQUAL "fails")
    if(result EQUAL 0 OR NOT err MATCHES "${file} includes catalogue/")
      list(APPEND failures "${name}: the check did not fail naming ${file} (${result}): ${err}")
    endif()
  elseif(NOT result EQUAL 0)
    list(APPEND failures "${name}: the check failed (${result}): ${err}")
  endif()
endforeach()

if(failures)
  string(REPLACE ";" "\n" listed "${failures}")
  message(FATAL_ERROR "${listed}")
endif()
message(STATUS "${n} planted trees checked.")
