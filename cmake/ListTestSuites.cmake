# Writes the CTest file of one GoogleTest program: one test per test suite, so that a suite's tests
# share one process start. Run after every link of the program (see brenvold_tests).
# In: TEST_EXECUTABLE, TEST_PREFIX, CTEST_FILE, TEST_TIMEOUT; optional TEST_ENVIRONMENT_MODIFICATION
# (one CTest ENVIRONMENT_MODIFICATION entry for every test).
execute_process(COMMAND "${TEST_EXECUTABLE}" --gtest_list_tests
  OUTPUT_VARIABLE listing RESULT_VARIABLE result TIMEOUT 60)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${TEST_EXECUTABLE} --gtest_list_tests failed (${result}):\n${listing}")
endif()
string(REPLACE "\n" ";" lines "${listing}")
set(content "")
set(extra "")
if(TEST_ENVIRONMENT_MODIFICATION)
  set(extra " ENVIRONMENT_MODIFICATION [=[${TEST_ENVIRONMENT_MODIFICATION}]=]")
endif()
foreach(line IN LISTS lines)
  # Suite lines start in the first column and end in "." (a typed suite adds "  # TypeParam = ...").
  if(line MATCHES "^([^ #][^ ]*)\\.( .*)?$")
    set(suite "${CMAKE_MATCH_1}")
    string(APPEND content
      "add_test([=[${TEST_PREFIX}:${suite}]=] [==[${TEST_EXECUTABLE}]==] [=[--gtest_filter=${suite}.*]=])\n"
      "set_tests_properties([=[${TEST_PREFIX}:${suite}]=] PROPERTIES TIMEOUT ${TEST_TIMEOUT}${extra})\n")
  endif()
endforeach()
file(WRITE "${CTEST_FILE}" "${content}")
