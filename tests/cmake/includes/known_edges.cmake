# Includes between modules that still close a cycle, each with its reason. The check leaves them out of the
# cycle search and refuses an entry that the code no longer has: remove an entry with the include.
set(VANTOR_KNOWN_INCLUDE_EDGES
  "client/midnight -> client/forest_look: the night city's baked sky light is built and ordered by the forest look's cube and camera systems, which read the night look")
