include(${CMAKE_CURRENT_LIST_DIR}/../expect_outcome.cmake)

# The namespace rule over one fixture tree per case: the outcome and the message.
check_case(own own TRUE "")
check_case(stray stray FALSE
  "src/client/ui opens namespace hunt_hud \\(src/client/ui/hud.cpp:7\\): its namespace is ui")
check_case(declared declared FALSE
  "src/bots/driver opens namespace world \\(src/bots/driver/driver.h:3\\): its namespace is driver")
check_case(known_namespace stray TRUE "" -DKNOWN=${FIXTURE}/known_namespace.cmake)
check_case(stale_namespace own FALSE "src/game/rules no longer opens namespace hunt_hud: remove the entry"
           -DKNOWN=${FIXTURE}/stale_namespace.cmake)
