#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "client/hunt_shots/options.h"
#include "app/main/args.h"
#include "app/main/options.h"
#include "base/maps/catalogue.h"
#include "net/queue/key.h"
#include "net/servers/room_watch.h"
#include "net/servers/server_list.h"

namespace launch {

// Everything the client start-up is handed by the launch: the shared options, the server list and
// the facts of the client path.
struct ClientStart {
  Args args;
  SharedOptions options;
  servers::ServerList server_list;
  servers::RoomWatch room_watch;
  std::optional<std::string> check_folder;
  std::optional<std::string> menu_check_folder;
  std::optional<std::string> survival_check_folder;
  std::optional<WindowPosition> window_position;
  std::optional<hunt_shots::ShotOptions> shots;
  bool hunt_stills = false;
  std::optional<std::filesystem::path> preferences_path;  // none: the run keeps no preferences file
  bool window_cloak = false;  // hide the window behind the splash cover: plain play runs only
};

// The roles the launch hands the process to; each returns the exit status.
struct Roles {
  int (*matchmaker)(const std::string& address, const queue::Key& key, bool dev_rooms);
  int (*lobby)(const std::string& address, bool dev_rooms);
  int (*dedicated_server)(const std::string& value, std::optional<MapId> map);
  int (*human_drone_server)(const std::string& value, MapId map);
  int (*status_query)(const std::string& address);
  int (*client)(ClientStart start);
};

// The roles of this build (main/roles.h).
Roles built_roles();

// Reads the command line once and hands the process to the first role whose option is present, the
// game client when none is; returns the exit status.
int run_main(const Args& args, const Roles& roles);
int run_main(const Args& args);

}  // namespace launch
