# Checks the sources of one application area (its tests are not checked: a test may drive the whole
# program and use the test seams). Fails when a source
# - includes a header of an area it may not use, or another area's own header (the composition
#   root, ROOT, builds the areas' objects and may);
# - calls a test seam (a function whose name ends in "ForTesting");
# - reaches the session coordinator or the newer session by their singletons outside app/session
#   (the areas above it get the session through its ports).
# In: DIR (the area's folder), AREA (its name), USES (the areas it may use), OWN_HEADERS (the areas'
# own headers, "app/<area>/<name>"), ROOT (the area's sources that are the composition root), all
# comma-separated.
cmake_minimum_required(VERSION 3.25)
string(REPLACE "," ";" allowed "${USES}")
list(APPEND allowed ${AREA})
string(REPLACE "," ";" own_headers "${OWN_HEADERS}")
string(REPLACE "," ";" root "${ROOT}")
file(GLOB sources ${DIR}/*.h ${DIR}/*.cpp)
set(faults)
foreach(source IN LISTS sources)
  cmake_path(GET source FILENAME name)
  file(STRINGS ${source} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]app/")
  foreach(line IN LISTS lines)
    string(REGEX MATCH "app/([A-Za-z0-9_]+)/[^\">]*" header "${line}")
    set(area ${CMAKE_MATCH_1})
    if(NOT header)
      continue()
    endif()
    if(NOT area IN_LIST allowed)
      list(APPEND faults "  ${AREA}/${name} includes ${header}, of an area it may not use")
    elseif(NOT area STREQUAL AREA AND header IN_LIST own_headers AND NOT name IN_LIST root)
      list(APPEND faults "  ${AREA}/${name} includes ${header}, which is app/${area}'s own")
    endif()
  endforeach()
  # A call is indented and is neither a declaration nor a comment.
  file(STRINGS ${source} calls REGEX "^[ \t]+[^/ \t].*ForTesting[ \t]*\\(")
  foreach(line IN LISTS calls)
    if(NOT line MATCHES "^[ \t]*static ")
      string(STRIP "${line}" line)
      list(APPEND faults "  ${AREA}/${name} calls a test seam: ${line}")
    endif()
  endforeach()
  if(NOT AREA STREQUAL "session")
    file(STRINGS ${source} reaches REGEX "^[ \t]*[^/ \t].*DataManager::instance[ \t]*\\(")
    foreach(line IN LISTS reaches)
      string(STRIP "${line}" line)
      list(APPEND faults "  ${AREA}/${name} reaches the session past its ports: ${line}")
    endforeach()
  endif()
endforeach()
if(faults)
  list(JOIN faults "\n" text)
  if(NOT USES)
    set(USES "no other area")
  endif()
  message(FATAL_ERROR "app/${AREA} (may use: ${USES}):\n${text}")
endif()
