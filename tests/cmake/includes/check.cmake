# Runs the include rule over one fixture tree per case and checks the outcome and the message.
function(check_case NAME TREE EXPECT_OK EXPECT_TEXT)
  execute_process(COMMAND ${CMAKE_COMMAND} -DSRC=${FIXTURE}/${TREE}/src ${ARGN} -P ${SCRIPT}
                  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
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

check_case(chain chain TRUE "")
check_case(cycle cycle FALSE
  "cycle: game/maps -> game/rules -> game/world -> game/maps game/maps -> game/rules: src/game/maps/maps.cpp:4 game/rules -> game/world: src/game/rules/rules.h:5 game/world -> game/maps: src/game/world/world.h:3")
check_case(upward upward FALSE
  "src/game/rules/rules.cpp:2 includes net/transport \\(net\\): the game layer uses only game base proto")
check_case(known_edge cycle TRUE "" -DKNOWN=${FIXTURE}/known_edge.cmake)
check_case(stale_edge cycle FALSE "game/rules no longer includes game/maps: remove the edge from the list"
           -DKNOWN=${FIXTURE}/stale_edge.cmake)
