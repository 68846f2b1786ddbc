# Checks one case of a build-rule check: whether the run passed (`result` 0) as `EXPECT_OK` says, and that
# a refusal's message (`err`, white space folded) matches `EXPECT_TEXT` when one is given.
function(expect_outcome NAME result out err EXPECT_OK EXPECT_TEXT)
  if(EXPECT_OK AND NOT result EQUAL 0)
    message(FATAL_ERROR "case ${NAME}: refused, a pass was expected\n${out}\n${err}")
  endif()
  if(NOT EXPECT_OK AND result EQUAL 0)
    message(FATAL_ERROR "case ${NAME}: passed, a refusal was expected\n${out}")
  endif()
  string(REGEX REPLACE "[ \n\t]+" " " err "${err}")
  if(EXPECT_TEXT AND NOT err MATCHES "${EXPECT_TEXT}")
    message(FATAL_ERROR "case ${NAME}: expected '${EXPECT_TEXT}' in\n${err}")
  endif()
  message(STATUS "case ${NAME}: as expected")
endfunction()

# Runs the rule script `SCRIPT` over the fixture tree `FIXTURE`/`TREE`/src (further -D options in ARGN)
# and checks its outcome as expect_outcome does.
function(check_case NAME TREE EXPECT_OK EXPECT_TEXT)
  execute_process(COMMAND ${CMAKE_COMMAND} -DSRC=${FIXTURE}/${TREE}/src ${ARGN} -P ${SCRIPT}
                  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  expect_outcome(${NAME} "${result}" "${out}" "${err}" ${EXPECT_OK} "${EXPECT_TEXT}")
endfunction()
