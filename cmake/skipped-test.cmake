# kalnor_skipped_test(<name> <reason>): stands in for a test whose tool is missing. It runs,
# reports itself skipped and says why, so the missing check shows in every test summary.
function(kalnor_skipped_test name reason)
  add_test(NAME ${name} COMMAND ${CMAKE_COMMAND} -E echo "skipped: ${reason}")
  set_tests_properties(${name} PROPERTIES SKIP_REGULAR_EXPRESSION "^skipped: ")
  message(STATUS "Test ${name} will be skipped: ${reason}")
endfunction()
