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
# A folder's library is named after it; where two layers have a folder of one name, after both.
configure_case(misnamed FALSE "vantor_rulebook \\(src/game/rules\\) is not named after its folder: the library is vantor_rules"
               -DMISNAMED=ON)
configure_case(shared_name FALSE "vantor_transport \\(src/net/transport\\) is not named after its folder: the library is vantor_net_transport"
               -DSHARED=ON)
