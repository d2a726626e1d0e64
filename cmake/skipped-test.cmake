# kalnor_skipped_test(<name> <reason>): stands in for a test whose tool is missing. It runs,
# reports itself skipped and says why, so the missing check shows in every test summary.
# kalnor_skipped_tests(<reason> <name>...): the same for several tests, said once when configured.
# With KALNOR_REQUIRE_TEST_TOOLS (make test, after scripts/deps test has installed every tool) a
# missing tool is a configure error instead: there a skip would only hide a check that is wrong.
include_guard(GLOBAL)
function(kalnor_skipped_tests reason)
  list(LENGTH ARGN count)
  list(JOIN ARGN ", " names)
  if(count EQUAL 1)
    set(tests "Test ${names}")
  else()
    set(tests "Tests ${names}")
  endif()
  if(KALNOR_REQUIRE_TEST_TOOLS)
    message(SEND_ERROR "${tests} cannot be built: ${reason} (KALNOR_REQUIRE_TEST_TOOLS is ON)")
    return()
  endif()
  foreach(name IN LISTS ARGN)
    add_test(NAME ${name} COMMAND ${CMAKE_COMMAND} -E echo "skipped: ${reason}")
    set_tests_properties(${name} PROPERTIES SKIP_REGULAR_EXPRESSION "^skipped: ")
  endforeach()
  message(STATUS "${tests} will be skipped: ${reason}")
endfunction()
function(kalnor_skipped_test name reason)
  kalnor_skipped_tests("${reason}" ${name})
endfunction()
