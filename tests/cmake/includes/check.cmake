include(${CMAKE_CURRENT_LIST_DIR}/../expect_outcome.cmake)

# The include rule over one fixture tree per case: the outcome and the message.
check_case(chain chain TRUE "")
check_case(cycle cycle FALSE
  "cycle: game/maps -> game/rules -> game/world -> game/maps game/maps -> game/rules: src/game/maps/maps.cpp:4 game/rules -> game/world: src/game/rules/rules.h:5 game/world -> game/maps: src/game/world/world.h:3")
check_case(upward upward FALSE
  "src/game/rules/rules.cpp:2 includes net/transport \\(net\\): the game layer uses only game base proto")
check_case(known_edge cycle TRUE "" -DKNOWN=${FIXTURE}/known_edge.cmake)
check_case(stale_edge cycle FALSE "game/rules no longer includes game/maps: remove the edge from the list"
           -DKNOWN=${FIXTURE}/stale_edge.cmake)
