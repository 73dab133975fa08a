# After a test run: each test that skipped itself in it, with its reason,
# as the tests noted them in the folder NOTES while they ran.
file(GLOB notes RELATIVE ${NOTES} ${NOTES}/*)
if(NOT notes)
  return()
endif()
list(SORT notes)
foreach(test IN LISTS notes)
  file(READ ${NOTES}/${test} why)
  string(STRIP "${why}" why)
  string(REGEX REPLACE ":? *skipped$" "" why "${why}")
  message("skipped: ${test}: ${why}")
endforeach()
message("(doc/checks.md says what each of these needs to run)")
