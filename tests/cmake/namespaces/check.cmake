include(${CMAKE_CURRENT_LIST_DIR}/../expect_outcome.cmake)

# Runs the namespace rule over one fixture tree per case and checks the outcome and the message.
function(check_case NAME TREE EXPECT_OK EXPECT_TEXT)
  execute_process(COMMAND ${CMAKE_COMMAND} -DSRC=${FIXTURE}/${TREE}/src ${ARGN} -P ${SCRIPT}
                  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  expect_outcome(${NAME} "${result}" "${out}" "${err}" ${EXPECT_OK} "${EXPECT_TEXT}")
endfunction()

check_case(own own TRUE "")
check_case(stray stray FALSE
  "src/client/ui opens namespace hunt_hud \\(src/client/ui/hud.cpp:7\\): its namespace is ui")
check_case(declared declared FALSE
  "src/bots/driver opens namespace world \\(src/bots/driver/driver.h:3\\): its namespace is driver")
check_case(known_namespace stray TRUE "" -DKNOWN=${FIXTURE}/known_namespace.cmake)
check_case(stale_namespace own FALSE "src/game/rules no longer opens namespace hunt_hud: remove the entry"
           -DKNOWN=${FIXTURE}/stale_namespace.cmake)
