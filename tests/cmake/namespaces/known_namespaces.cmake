# Namespaces that a folder still opens beside its own, each with its reason. The check lets them pass and
# refuses an entry that the folder no longer opens: remove an entry with the code.
set(VANTOR_KNOWN_NAMESPACES
  # A record's wire table is a specialisation of `wire::Table`, which the language places in `wire`.
  "proto/network: wire: the game protocol's wire tables specialise wire::Table"
  "proto/network_deathmatch: wire: the room protocol's wire tables specialise wire::Table"
  "net/lobby: wire: the lobby protocol's wire tables specialise wire::Table"
  # `main` cannot name a namespace beside the entry point `int main`.
  "app/main: client: the client role's app, capture, clocks and resources, in the entry point's folder"
  "app/main: launch: the command line and role dispatch, in the entry point's folder"
  "app/main: version: the version texts, in the entry point's folder"
  # Parts that read a module's records, kept in it: a folder of their own would link it, and be linked by it
  # where it calls them.
  "game/simulation: visibility: the visibility tests take simulation::Fighter and the snapshot step calls them, so a folder of their own would link the simulation and be linked by it"
  "game/simulation: world: world::above_clearance reads a drone of the simulation record, which links game/world (its one reader is the client HUD's spot line)")
