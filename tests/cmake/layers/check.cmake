include(${CMAKE_CURRENT_LIST_DIR}/../expect_outcome.cmake)

# Configures the fixture once per case and checks the outcome and the message.
function(configure_case NAME EXPECT_OK EXPECT_TEXT)
  set(build ${WORK}/${NAME})
  file(REMOVE_RECURSE ${build})
  execute_process(COMMAND ${CMAKE_COMMAND} -S ${FIXTURE} -B ${build} -DVANTOR_CMAKE_DIR=${VANTOR_CMAKE_DIR} ${ARGN}
                  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  expect_outcome(${NAME} "${result}" "${out}" "${err}" ${EXPECT_OK} "${EXPECT_TEXT}")
endfunction()

configure_case(downward TRUE "")
configure_case(upward FALSE "vantor_rules \\(game\\) may not link vantor_transport \\(net\\)" -DUPWARD=ON)
configure_case(window_below_engine FALSE "vantor_rules \\(game\\) may not link SDL2::SDL2" -DWINDOW=ON)
