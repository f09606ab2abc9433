# Headers are included from the repository root: "platform/foundation/RunLoop.h",
# "kit/core/BrenvoldApi.h", "app/config/Configuration.h".
#
# Every library of the project is one brenvold_library() call (a platform layer is a library of one
# area, the folder itself; the kit and the app are libraries of several areas). Every link named in
# LINKS, PRIVATE_LINKS or TEST_LINKS must be a target: brenvold_check_dependencies() at the end of
# the top-level CMakeLists.txt fails the configure step for a dependency that does not exist.

# Unity batches: the sources of one area (or the tests of one folder) compile BRENVOLD_UNITY_BATCH
# at a time as one translation unit. A batch file includes its sources by their path from the
# repository root, so that it reads the same in every clone and ccache can share results between
# clones. Two file-local helpers of the same name in one batch clash: rename one (or put it in a
# named namespace), or set the source property SKIP_UNITY_BUILD_INCLUSION on a file to compile it
# alone. 1 turns batching off.
set(BRENVOLD_UNITY_BATCH 8 CACHE STRING "Sources per unity batch (1: no batching)")

# Precompiled headers: the standard library, the JSON library and (for tests) the test framework
# are what nearly every batch includes, and parsing them was a good part of each batch's compile
# time; through them every source sees platform/foundation/JsonInstances.h, so that the JSON
# library's classes compile once. Each kind of object has one precompiled header, built once by a
# target of its own with that kind's options and reused by every target of the kind: library code
# (brenvold_library) and test programs (brenvold_tests). A source that must not see them sets the
# source property SKIP_PRECOMPILE_HEADERS.
option(BRENVOLD_PCH "Precompile the headers that nearly every source includes" ON)

# Makes the two targets that hold the precompiled headers. Call it once, before the first module.
function(brenvold_precompiled_headers)
  if(NOT BRENVOLD_PCH)
    return()
  endif()
  set(common <algorithm> <any> <array> <chrono> <cstdint> <filesystem> <functional> <map> <memory>
      <mutex> <optional> <set> <sstream> <string> <string_view> <thread> <utility> <variant> <vector>
      [["platform/foundation/JsonInstances.h"]])
  foreach(kind library tests)
    set(host brenvold_pch_${kind})
    set(source ${PROJECT_BINARY_DIR}/${host}.cpp)
    file(CONFIGURE OUTPUT ${source} CONTENT "// Compiles the precompiled header.\n")
    add_library(${host} OBJECT ${source})
    target_include_directories(${host} PRIVATE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${host} PRIVATE nlohmann_json::nlohmann_json)
  endforeach()
  target_precompile_headers(brenvold_pch_library PRIVATE ${common})
  # A test program compiles as a position-independent executable, and the build's folders
  # (cmake/BuildPaths.h) come first: a precompiled header is only read before any other code.
  set_target_properties(brenvold_pch_tests PROPERTIES POSITION_INDEPENDENT_CODE OFF)
  target_compile_options(brenvold_pch_tests PRIVATE -fPIE)
  brenvold_test_options(brenvold_pch_tests)
  target_link_libraries(brenvold_pch_tests PRIVATE GTest::gmock)
  target_precompile_headers(brenvold_pch_tests PRIVATE [["cmake/BuildPaths.h"]] ${common}
    <fstream> <regex> <gtest/gtest.h> <gmock/gmock.h>)
endfunction()

# Compiles <target> with the precompiled header of <kind> (library or tests).
function(brenvold_use_precompiled_headers target kind)
  if(BRENVOLD_PCH)
    target_precompile_headers(${target} REUSE_FROM brenvold_pch_${kind})
  endif()
endfunction()

# The options that a test program's own sources compile with.
function(brenvold_test_options target)
  # In the checking builds the code under test keeps -O1; the test programs themselves compile
  # without optimisation, which halves their compile time (the larger part of a clean build) and
  # keeps every sanitizer check. The later -O0 overrides the directory's -O1.
  if(BRENVOLD_SANITIZE OR BRENVOLD_TSAN)
    target_compile_options(${target} PRIVATE -O0)
  endif()
endfunction()

# Records that <target> needs each of <deps>; checked once every folder has been read.
function(brenvold_require target)
  foreach(dep IN LISTS ARGN)
    set_property(GLOBAL APPEND PROPERTY BRENVOLD_DEPENDENCIES "${target}>${dep}")
  endforeach()
endfunction()

# Fails the configure step when a target needs a dependency that no folder defines.
function(brenvold_check_dependencies)
  get_property(pairs GLOBAL PROPERTY BRENVOLD_DEPENDENCIES)
  set(missing)
  foreach(pair IN LISTS pairs)
    string(REPLACE ">" ";" parts "${pair}")
    list(GET parts 0 target)
    list(GET parts 1 dep)
    if(NOT TARGET ${dep})
      list(APPEND missing "  ${target} needs ${dep}")
    endif()
  endforeach()
  if(missing)
    list(JOIN missing "\n" text)
    message(FATAL_ERROR "Missing dependencies (no target of that name):\n${text}")
  endif()
endfunction()

# Sets <out> to what <target> compiles for <sources>: the unity batch files, and the sources that
# are marked SKIP_UNITY_BUILD_INCLUSION.
function(brenvold_unity_sources out target)
  list(SORT ARGN)
  if(BRENVOLD_UNITY_BATCH LESS_EQUAL 1)
    set(${out} ${ARGN} PARENT_SCOPE)
    return()
  endif()
  set(compiled)
  set(batch)
  set(index 0)
  set(count 0)
  foreach(source IN LISTS ARGN)
    get_source_file_property(alone ${source} SKIP_UNITY_BUILD_INCLUSION)
    if(alone)
      list(APPEND compiled ${source})
      continue()
    endif()
    file(RELATIVE_PATH relative ${PROJECT_SOURCE_DIR} ${source})
    string(APPEND batch "#include \"${relative}\"\n")
    math(EXPR count "${count} + 1")
    if(count EQUAL BRENVOLD_UNITY_BATCH)
      set(file ${CMAKE_CURRENT_BINARY_DIR}/unity/${target}_${index}.cpp)
      file(CONFIGURE OUTPUT ${file} CONTENT "${batch}")
      list(APPEND compiled ${file})
      math(EXPR index "${index} + 1")
      set(batch)
      set(count 0)
    endif()
  endforeach()
  if(batch)
    set(file ${CMAKE_CURRENT_BINARY_DIR}/unity/${target}_${index}.cpp)
    file(CONFIGURE OUTPUT ${file} CONTENT "${batch}")
    list(APPEND compiled ${file})
  endif()
  set(${out} ${compiled} PARENT_SCOPE)
endfunction()

# brenvold_tests(<name> <folder> [LINKS <deps>...])
# Every <folder>/tests/*_test.cpp becomes one GoogleTest program <name>, registered with CTest.
function(brenvold_tests name folder)
  cmake_parse_arguments(T "" "" "LINKS" ${ARGN})
  file(GLOB tests CONFIGURE_DEPENDS ${folder}/tests/*_test.cpp)
  if(NOT tests)
    return()
  endif()
  brenvold_unity_sources(compiled ${name} ${tests})
  add_executable(${name} ${compiled})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR} ${folder}/tests)
  target_link_libraries(${name} PRIVATE ${T_LINKS} brenvold_build_paths GTest::gmock GTest::gtest_main)
  brenvold_test_options(${name})
  brenvold_use_precompiled_headers(${name} tests)
  # Every test is a process of its own: a position-dependent program starts without relocating
  # itself (over a million relocations and a third of the page faults of a sanitized start).
  # ThreadSanitizer maps its shadow memory where a position-dependent program would be loaded.
  if(NOT BRENVOLD_TSAN)
    target_link_options(${name} PRIVATE -no-pie)
  endif()
  brenvold_require(${name} ${T_LINKS})
  # One CTest test per test suite: a sanitized process start costs about half a CPU second, more
  # than most tests, and a suite's tests share their fixture anyway.
  set(ctest_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_suites.cmake)
  # Under ThreadSanitizer every test reads the suppressions of reports inside uninstrumented
  # libraries, after the options the caller set.
  set(environment)
  if(BRENVOLD_TSAN)
    set(environment -D "TEST_ENVIRONMENT_MODIFICATION=TSAN_OPTIONS=string_append: suppressions=${PROJECT_SOURCE_DIR}/cmake/tsan.supp")
  endif()
  add_custom_command(TARGET ${name} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -D TEST_EXECUTABLE=$<TARGET_FILE:${name}> -D TEST_PREFIX=${name}
            -D CTEST_FILE=${ctest_file} -D TEST_TIMEOUT=300 ${environment}
            -P ${PROJECT_SOURCE_DIR}/cmake/ListTestSuites.cmake
    BYPRODUCTS ${ctest_file} VERBATIM)
  # A program not built yet shows as one failing test instead of stopping CTest.
  set(include_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_include.cmake)
  file(WRITE ${include_file}
    "if(EXISTS [[${ctest_file}]])\n  include([[${ctest_file}]])\nelse()\n"
    "  add_test([[${name}_NOT_BUILT]] [[${name}_NOT_BUILT]])\nendif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
endfunction()

# brenvold_library(<target> <STATIC|SHARED> [AREAS <folder>...] [TEST_PREFIX <prefix>] [SHARED_FOLDER]
#                  [LINKS <public deps>...] [PRIVATE_LINKS <deps>...] [TEST_LINKS <deps>...])
# Builds the *.cpp of each area folder (relative to the calling folder; default: the folder itself)
# into <target>, each area as an object library of its own (<target>_<area>) so that a unity batch
# never spans two areas and a new file only moves the batches of its own area. Each area's
# tests/*_test.cpp become <prefix>_<area>_tests (<target>_tests for the folder itself; the prefix
# defaults to <target>), linked with
# <target> and TEST_LINKS. An area without sources, or a sub-folder with sources that is neither an
# area nor a folder of its own (with a CMakeLists.txt), fails the configure step (SHARED_FOLDER: the
# folder's other areas belong to other libraries). The areas compile with the definitions and options that the
# folder sets on <target> after this call too.
function(brenvold_library target kind)
  cmake_parse_arguments(L "SHARED_FOLDER" "TEST_PREFIX" "AREAS;LINKS;PRIVATE_LINKS;TEST_LINKS" ${ARGN})
  if(NOT L_AREAS)
    set(L_AREAS .)
  endif()
  if(NOT L_TEST_PREFIX)
    set(L_TEST_PREFIX ${target})
  endif()
  set(here ${CMAKE_CURRENT_SOURCE_DIR})

  file(GLOB entries LIST_DIRECTORIES true ${here}/*)
  foreach(entry IN LISTS entries)
    file(GLOB entry_sources ${entry}/*.cpp)
    cmake_path(GET entry FILENAME name)
    if(IS_DIRECTORY ${entry} AND entry_sources AND NOT EXISTS ${entry}/CMakeLists.txt
       AND NOT L_SHARED_FOLDER AND NOT "." IN_LIST L_AREAS AND NOT name IN_LIST L_AREAS)
      message(FATAL_ERROR "${entry} holds sources but is not an area of ${target}: add it to AREAS")
    endif()
  endforeach()

  add_library(${target} ${kind})
  set_target_properties(${target} PROPERTIES LINKER_LANGUAGE CXX)
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${target} PUBLIC ${L_LINKS} PRIVATE ${L_PRIVATE_LINKS})
  brenvold_require(${target} ${L_LINKS} ${L_PRIVATE_LINKS})

  foreach(area IN LISTS L_AREAS)
    file(GLOB sources CONFIGURE_DEPENDS ${here}/${area}/*.cpp)
    if(NOT sources)
      message(FATAL_ERROR "Area ${here}/${area} of ${target} has no sources")
    endif()
    if(area STREQUAL ".")
      set(part ${target}_objects)
      set(tests ${target}_tests)
    else()
      set(part ${target}_${area})
      set(tests ${L_TEST_PREFIX}_${area}_tests)
    endif()
    brenvold_unity_sources(compiled ${part} ${sources})
    add_library(${part} OBJECT ${compiled})
    target_include_directories(${part} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${part} PUBLIC ${L_LINKS} PRIVATE ${L_PRIVATE_LINKS})
    target_compile_definitions(${part} PRIVATE $<TARGET_PROPERTY:${target},COMPILE_DEFINITIONS>)
    target_compile_options(${part} PRIVATE $<TARGET_PROPERTY:${target},COMPILE_OPTIONS>)
    brenvold_use_precompiled_headers(${part} library)
    target_sources(${target} PRIVATE $<TARGET_OBJECTS:${part}>)
    brenvold_tests(${tests} ${here}/${area} LINKS ${target} ${L_TEST_LINKS})
  endforeach()
endfunction()

# brenvold_app_area(<area> [USES <areas>...] [OWN_HEADERS <headers>...] [ROOT <sources>...]
#                   [LINKS <deps>...] [TEST_LINKS <deps>...])
# One area of the application (app/<area>) as the library brenvold_app_<area>. USES names the
# areas below it that it may use; they are its only links among the areas. OWN_HEADERS are headers
# of the area that no other area includes, but for the sources named by ROOT: the composition root,
# which builds the areas' objects. Call it from app/CMakeLists.txt, lowest area first, and
# brenvold_app_check_areas() after the last: the build then fails when a source of an area includes
# a header of an area it may not use or another area's own header, or calls a test seam
# (cmake/CheckAppArea.cmake).
function(brenvold_app_area area)
  cmake_parse_arguments(A "" "" "USES;OWN_HEADERS;ROOT;LINKS;TEST_LINKS" ${ARGN})
  set(target brenvold_app_${area})
  set(uses)
  foreach(used IN LISTS A_USES)
    list(APPEND uses brenvold_app_${used})
  endforeach()
  brenvold_library(${target} STATIC AREAS ${area} TEST_PREFIX app SHARED_FOLDER
    LINKS ${uses} ${A_LINKS}
    TEST_LINKS ${A_TEST_LINKS})
  set_property(GLOBAL APPEND PROPERTY BRENVOLD_APP_AREAS ${area})
  set_property(GLOBAL PROPERTY BRENVOLD_APP_USES_${area} ${A_USES})
  set_property(GLOBAL PROPERTY BRENVOLD_APP_ROOT_${area} ${A_ROOT})
  foreach(header IN LISTS A_OWN_HEADERS)
    set_property(GLOBAL APPEND PROPERTY BRENVOLD_APP_OWN_HEADERS app/${area}/${header})
  endforeach()
endfunction()

# Adds the checks of every area, and fails the configure step when a folder of app/ with sources is
# not an area.
function(brenvold_app_check_areas)
  get_property(areas GLOBAL PROPERTY BRENVOLD_APP_AREAS)
  get_property(own_headers GLOBAL PROPERTY BRENVOLD_APP_OWN_HEADERS)
  file(GLOB entries LIST_DIRECTORIES true ${CMAKE_CURRENT_SOURCE_DIR}/*)
  foreach(entry IN LISTS entries)
    file(GLOB entry_sources ${entry}/*.cpp)
    cmake_path(GET entry FILENAME name)
    if(IS_DIRECTORY ${entry} AND entry_sources AND NOT name IN_LIST areas)
      message(FATAL_ERROR "${entry} holds sources but is not an area: add a brenvold_app_area() call")
    endif()
  endforeach()
  list(JOIN own_headers "," own)
  foreach(area IN LISTS areas)
    get_property(uses GLOBAL PROPERTY BRENVOLD_APP_USES_${area})
    list(JOIN uses "," allowed)
    get_property(root GLOBAL PROPERTY BRENVOLD_APP_ROOT_${area})
    list(JOIN root "," root)
    set(dir ${CMAKE_CURRENT_SOURCE_DIR}/${area})
    file(GLOB headers_and_sources CONFIGURE_DEPENDS ${dir}/*.h ${dir}/*.cpp)
    set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${area}.checked)
    add_custom_command(OUTPUT ${stamp}
      COMMAND ${CMAKE_COMMAND} -D DIR=${dir} -D AREA=${area} -D USES=${allowed} -D OWN_HEADERS=${own} -D ROOT=${root}
              -P ${PROJECT_SOURCE_DIR}/cmake/CheckAppArea.cmake
      COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
      DEPENDS ${headers_and_sources} ${PROJECT_SOURCE_DIR}/cmake/CheckAppArea.cmake
      COMMENT "Checking app/${area}" VERBATIM)
    add_custom_target(brenvold_app_${area}_check DEPENDS ${stamp})
    add_dependencies(brenvold_app_${area}_${area} brenvold_app_${area}_check)
  endforeach()
endfunction()
