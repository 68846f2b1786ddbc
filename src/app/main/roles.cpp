/*
 * Runs one role of the executable per function and turns its outcome into the process's exit
 * status. The services and the status query write a failure to stderr and return
 * ROLE_FAILED_EXIT_STATUS, while an option that cannot be used goes to exit_with_string instead.
 * The client role is the longest path: it loads the preferences, repairs the player secret,
 * gathers the launch facts, builds the settings and hands the results to client::run.
 */
#include "app/main/roles.h"

#include <chrono>
#include <cstdio>
#include <string_view>
#include <variant>

#include "server/deathmatch_room/room.h"
#include "server/dedicated_server/launch.h"
#include "server/dedicated_server/room_loop.h"
#include "server/human_drone/room.h"
#include "server/hunt_room/room.h"
#include "app/main/args.h"
#include "app/main/client_app.h"
#include "app/main/settings.h"
#include "client/hunt_preview/output_dir.h"
#include "net/network/status_query.h"
#include "server/lobby/run.h"
#include "server/matchmaker/run.h"

namespace launch {

int run_matchmaker(const std::string& address, const queue::Key& key, bool dev_rooms) {
  const auto error = matchmaker::run(address, key, dev_rooms);
  // Flushed first so that buffered output comes before the error line when both streams go to the
  // same log.
  std::fflush(stdout);
  if (!error) return 0;
  std::fprintf(stderr, "matchmaker: %s\n", error->c_str());
  return ROLE_FAILED_EXIT_STATUS;
}

int run_lobby(const std::string& address, bool dev_rooms) {
  const auto error = lobby::run_service(address, dev_rooms);
  std::fflush(stdout);
  if (!error) return 0;
  std::fprintf(stderr, "lobby: %s\n", error->c_str());
  return ROLE_FAILED_EXIT_STATUS;
}

int run_dedicated_server(const std::string& value, std::optional<MapId> map) {
  auto plan = dedicated_server::plan_server(value, map, dedicated_server::process_arguments());
  // A refusal has to end the run here, because the std::get below needs the variant to hold a
  // ServerPlan.
  if (const auto* refusal = std::get_if<std::string>(&plan)) exit_with_string(*refusal);
  const auto& settled = std::get<dedicated_server::ServerPlan>(plan);
  if (settled.mode == dedicated_server::RoomMode::Deathmatch) {
    if (const auto problem = deathmatch_room::map_problem(settled.map)) exit_with_string(*problem);
    const std::size_t target = deathmatch_room::target_from_arguments(dedicated_server::process_arguments());
    return deathmatch_room::run_until_signal(settled.socket_address, settled.map, target);
  }
  if (settled.mode == dedicated_server::RoomMode::Hunt) {
    return hunt_room::run_until_signal(settled.socket_address, dedicated_server::process_arguments());
  }
  // Reached only when the mode is neither deathmatch nor hunt, so a map warning is not printed for
  // those two.
  if (settled.map_warning) std::fprintf(stderr, "%s\n", settled.map_warning->c_str());
  return dedicated_server::run_dedicated_server(settled);
}

int run_human_drone_server(const std::string& value, MapId map) {
  // A ladder port makes the room server take the two-against-two ladder's kind, which passes no input of
  // the pilot seats: human pilots would be frozen there.
  constexpr std::uint16_t RESERVED_FIRST = 7775;
  constexpr std::uint16_t RESERVED_LAST = 7840;
  const std::uint16_t port = dedicated_server::read_port(value);
  // Both ends are refused: 7775 and 7840 stop the run, while 7774 and 7841 go on.
  if (port >= RESERVED_FIRST && port <= RESERVED_LAST) {
    exit_with_string("--human-drone is only for a port outside 7775-7840");
  }
  return human_drone::run_server(value, map);
}

int run_status_query(const std::string& address) {
  constexpr std::chrono::seconds STATUS_DEADLINE{2};
  const auto reply = network::probe_room(address, STATUS_DEADLINE);
  if (!network::ok(reply)) {
    std::fflush(stdout);
    std::fprintf(stderr, "%s: %s\n", address.c_str(), std::get<network::NetError>(reply).message().c_str());
    return ROLE_FAILED_EXIT_STATUS;
  }
  const network::StatusReply& status = std::get<network::StatusReply>(reply);
  std::string line = address + ": " + std::to_string(status.players) + "/" + std::to_string(status.capacity) + " players";
  // A pilot cap of 0 leaves this part out. With 3 of 8 players and 1 of 2 pilots the line reads
  // "3/8 players, pilots 1/2" after the address.
  if (status.pilot_cap != 0) line += ", pilots " + std::to_string(status.pilots) + "/" + std::to_string(status.pilot_cap);
  line += ", map " + std::string(maps::variant_name(status.map)) + ", protocol " + std::to_string(status.protocol);
  std::printf("%s\n", line.c_str());
  return 0;
}

int run_client(ClientStart start) {
  preferences::PreferenceStore store = preferences::load(start.preferences_path);
  const StoredSettings stored = repair_player_secret(store);
  // Must come before the moves below: the facts copy what they need from `start`, including
  // whether it has shots.
  const LaunchFacts facts = launch_facts(start, arg_value(start.args, "--hunt-connect"), hunt_preview::output_dir());
  auto built = build_settings(stored, start.args, facts);
  if (auto* error = std::get_if<RunOptionError>(&built)) exit_with_string(error->message);
  // A reference into `built`, so its members can be moved out below without copying the whole
  // RunStart.
  RunStart& run = std::get<RunStart>(built);
  for (const std::string& line : run.stdout_lines) std::printf("%s\n", line.c_str());
  std::fflush(stdout);
  // `stored` is a separate clone and the settings are already built, so the store can be given
  // away here.
  return client::run(client::ClientRun{std::move(run.settings), std::move(store), std::move(start.server_list),
                                       std::move(start.room_watch), start.args, std::move(run.audio),
                                       std::move(start.shots)});
}

}  // namespace launch
