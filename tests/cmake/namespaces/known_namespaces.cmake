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
  # Parts of a module that sits above them, which call them back: one folder would be built before itself.
  "game/simulation: visibility: the fighter visibility test reads the simulation record and is read by its step"
  "game/simulation: world: world::above_clearance reads a drone of the simulation and is read by its step")
