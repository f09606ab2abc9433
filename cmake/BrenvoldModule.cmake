# Headers are included from the repository root: "platform/foundation/RunLoop.h",
# "kit/core/BrenvoldApi.h", "app/config/Configuration.h".

# Precompiles the heavy headers most sources include (the JSON library above all) for <target>.
function(brenvold_precompile target)
  target_precompile_headers(${target} PRIVATE
    <nlohmann/json.hpp> <functional> <map> <memory> <optional> <string> <vector> ${ARGN})
endfunction()

# brenvold_tests(<name> <folder> [LINKS <deps>...])
# Every <folder>/tests/*_test.cpp becomes one GoogleTest program <name>, registered with CTest.
function(brenvold_tests name folder)
  cmake_parse_arguments(T "" "" "LINKS" ${ARGN})
  file(GLOB tests CONFIGURE_DEPENDS ${folder}/tests/*_test.cpp)
  if(NOT tests)
    return()
  endif()
  add_executable(${name} ${tests})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR} ${folder}/tests)
  target_link_libraries(${name} PRIVATE ${T_LINKS} GTest::gmock GTest::gtest_main)
  brenvold_precompile(${name} <gtest/gtest.h> <gmock/gmock.h>)
  target_compile_definitions(${name} PRIVATE
    BRENVOLD_SOURCE_DIR="${PROJECT_SOURCE_DIR}" BRENVOLD_BINARY_DIR="${PROJECT_BINARY_DIR}")
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120)
endfunction()

# brenvold_module(<target> <STATIC|SHARED>
#                 [LINKS <public deps>...] [PRIVATE_LINKS <deps>...] [TEST_LINKS <deps>...])
# Builds every *.cpp of the calling folder (not tests/) into <target>; its tests/*_test.cpp
# become <target>_tests.
function(brenvold_module target kind)
  cmake_parse_arguments(M "" "" "LINKS;PRIVATE_LINKS;TEST_LINKS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(sources)
    add_library(${target} ${kind} ${sources})
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${target} PUBLIC ${M_LINKS} PRIVATE ${M_PRIVATE_LINKS})
    brenvold_precompile(${target})
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${target} INTERFACE ${M_LINKS})
  endif()
  brenvold_tests(${target}_tests ${CMAKE_CURRENT_SOURCE_DIR} LINKS ${target} ${M_TEST_LINKS})
endfunction()

# The optional targets that exist so far, for modules that link whatever platform layers are built.
function(brenvold_existing_targets out)
  set(found)
  foreach(t IN LISTS ARGN)
    if(TARGET ${t})
      list(APPEND found ${t})
    endif()
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()
