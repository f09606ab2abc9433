# brenvold_module(<target> <STATIC|SHARED|EXECUTABLE|INTERFACE>
#                 [LINKS <public deps>...] [PRIVATE_LINKS <deps>...] [TEST_LINKS <deps>...])
#
# Builds every *.cpp of the calling folder (not tests/) into <target>, with the folder's parent
# directory on the include path so that headers are included as "foundation/RunLoop.h",
# "core/BrenvoldApi.h" and so on. Every tests/*_test.cpp becomes part of one GoogleTest
# program, <target>_tests, registered with CTest.
function(brenvold_module target kind)
  cmake_parse_arguments(M "" "" "LINKS;PRIVATE_LINKS;TEST_LINKS;SOURCES" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  list(APPEND sources ${M_SOURCES})
  get_filename_component(parent ${CMAKE_CURRENT_SOURCE_DIR} DIRECTORY)

  if(kind STREQUAL "EXECUTABLE")
    add_executable(${target} ${sources})
    target_include_directories(${target} PRIVATE ${parent})
    target_link_libraries(${target} PRIVATE ${M_LINKS} ${M_PRIVATE_LINKS})
  elseif(kind STREQUAL "INTERFACE" OR NOT sources)
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${parent})
    target_link_libraries(${target} INTERFACE ${M_LINKS})
  else()
    add_library(${target} ${kind} ${sources})
    target_include_directories(${target} PUBLIC ${parent})
    target_link_libraries(${target} PUBLIC ${M_LINKS} PRIVATE ${M_PRIVATE_LINKS})
  endif()

  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*_test.cpp)
  if(tests)
    add_executable(${target}_tests ${tests})
    target_include_directories(${target}_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests)
    if(NOT kind STREQUAL "EXECUTABLE")
      target_link_libraries(${target}_tests PRIVATE ${target})
    endif()
    target_link_libraries(${target}_tests PRIVATE ${M_TEST_LINKS} GTest::gmock GTest::gtest_main)
    target_compile_definitions(${target}_tests PRIVATE
      BRENVOLD_SOURCE_DIR="${PROJECT_SOURCE_DIR}" BRENVOLD_BINARY_DIR="${PROJECT_BINARY_DIR}")
    gtest_discover_tests(${target}_tests DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120)
  endif()
endfunction()
