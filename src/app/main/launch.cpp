/*
 * Turns the command line into one running role and returns its exit status. run_main answers the
 * version and protocol queries first, then loads the server list, starts the room watch and reads
 * the shared options, and only then tests the role options in a fixed order. Server starts go
 * through run_server_role, and whatever matches no role goes through run_client_path, which checks
 * its own options and gathers a ClientStart. Roles are called through the Roles table, so a caller
 * can pass in other functions. Bad option values mostly end the process through value_or_exit or a
 * direct exit call.
 */
#include "app/main/launch.h"

#include <cstdio>
#include <iostream>
#include <system_error>

#include "game/ladder/ladder.h"
#include "app/main/roles.h"
#include "app/main/version.h"
#include "base/fatal/fatal.h"
#include "base/posix/env.h"
#include "client/hunt_preview/output_dir.h"
#include "client/hunt_view/options.h"
#include "client/preferences/location.h"
#include "net/queue/key.h"

namespace launch {

namespace {

constexpr std::string_view VERSION_OPTION = "--version";
constexpr std::string_view PROTOCOL_OPTION = "--protocol";
constexpr std::string_view MATCHMAKER = "--matchmaker";
constexpr std::string_view LOBBY = "--lobby";
constexpr std::string_view LOBBY_DEV_ROOMS = "--lobby-dev-rooms";
constexpr std::string_view MATCHMAKER_VERSION = "--matchmaker-version";
constexpr std::string_view SERVER = "--server";
constexpr std::string_view STATUS = "--status";
constexpr std::string_view CAPTURE = "--capture";

constexpr const char* SPECTATOR_KEY_VAR = "VANTOR_SPECTATOR_KEY";
constexpr const char* QUEUE_SECRET_VAR = "QUEUE_SECRET";

constexpr std::string_view SMOKE_FOLDER_FAILURE = "Cannot create smoke output directory";
constexpr std::string_view MENU_CHECK_FOLDER_FAILURE = "Cannot create menu-check output directory";
constexpr std::string_view SURVIVAL_CHECK_FOLDER_FAILURE = "Cannot create survival-check output directory";

// A Read holds either the value or a message for the user. The final std::get relies on
// exit_with_string not returning, as it would throw on a Read that holds a message.
template <class T>
T value_or_exit(Read<T> read) {
  if (const auto* message = std::get_if<std::string>(&read)) exit_with_string(*message);
  return std::get<T>(std::move(read));
}

// The matchmaker signs with QUEUE_SECRET's key, else with the development key.
queue::Key matchmaker_queue_key() {
  return queue::key_from_hex(posix::env_var(QUEUE_SECRET_VAR)).value_or(queue::development_key());
}

// No folder means nothing to do, and a directory that already exists is no error. The error_code
// overload reports a failure through the code, so the message can name which check's folder
// failed.
void create_folder(const std::optional<std::string>& folder, std::string_view failure) {
  if (!folder) return;
  std::error_code error;
  std::filesystem::create_directories(*folder, error);
  if (error) fatal::end(std::string(failure) + ": " + error.message());
}

int run_server_role(const Roles& roles, const std::string& value, const SharedOptions& options) {
  const std::uint16_t port = server_port(value);
  // The floor override is a global and has to be set before the server role is called below. Ports
  // 7777 to 7837 ignore the seat's floor; a value without a readable port counts as 0 and so lies
  // outside that range.
  if (!is_fixed_ladder_port(port) && options.seat_floor) {
    ladder::FLOOR_OVERRIDE = ladder::FloorOverride{options.seat_floor->pyramid, options.seat_floor->floor};
  }
  // The human-drone server needs a definite map and falls back to Courtyard, while the dedicated
  // server is told when no map was chosen.
  if (options.human_drone) return roles.human_drone_server(value, options.map.value_or(MapId::Courtyard));
  return roles.dedicated_server(value, options.map);
}

// The client path: check folders, window position, the shots and stills plans and the preferences location.
int run_client_path(const Roles& roles, const Args& args, SharedOptions options, servers::ServerList server_list,
                    servers::RoomWatch room_watch) {
  // A bare --map-check has to be refused here, because check_chain_folder skips options that have
  // no argument.
  if (const std::optional<std::string> message = check_map_check(args)) exit_with_string(*message);
  ClientStart start;
  start.check_folder = value_or_exit(check_chain_folder(args));
  create_folder(start.check_folder, SMOKE_FOLDER_FAILURE);
  start.menu_check_folder = value_or_exit(read_required_text(args, MENU_CHECK, MENU_CHECK_MESSAGE));
  create_folder(start.menu_check_folder, MENU_CHECK_FOLDER_FAILURE);
  start.survival_check_folder = value_or_exit(read_required_text(args, SURVIVAL_CHECK, SURVIVAL_CHECK_MESSAGE));
  create_folder(start.survival_check_folder, SURVIVAL_CHECK_FOLDER_FAILURE);
  // The timed capture and the hunt preview read their folders themselves; another option is never one.
  if (const std::optional<std::string> folder = arg_value(args, CAPTURE); folder && !option_value(folder)) {
    exit_with_string(folder_message(CAPTURE));
  }
  if (std::holds_alternative<hunt_preview::MissingDir>(hunt_preview::output_dir_in(args))) {
    exit_with_message(hunt_preview::MISSING_DIR_MESSAGE);
  }

  start.window_position = value_or_exit(read_window_position(args));
  hunt_shots::ParsedShots shots = hunt_shots::parse_options(args);
  if (const auto* error = std::get_if<hunt_shots::OptionError>(&shots)) exit_with_string(error->message);
  // When the result is neither an error nor a plan, start.shots stays empty, which window_cloak
  // relies on further down.
  if (auto* plan = std::get_if<hunt_shots::ShotOptions>(&shots)) start.shots = std::move(*plan);
  // The stills tool's options end the run before the window opens; the tool installs with the client.
  const hunt_view::ParsedPlan view_plan = hunt_view::read_plan(args);
  if (const auto* error = std::get_if<hunt_view::OptionError>(&view_plan)) exit_with_string(error->message);
  if (const auto* error = std::get_if<hunt_view::SpecError>(&view_plan)) hunt_view::fail_view_spec(error->message);

  const bool check_run = start.check_folder || start.menu_check_folder || start.survival_check_folder;
  // The first match wins: the skins smoke run keeps no preferences even if a file is named, a
  // named file counts even in a check run, and a check run without one keeps none. Only the
  // remaining runs use the default location.
  if (has_arg(args, SMOKE_SKINS)) {
    start.preferences_path = std::nullopt;
  } else if (has_arg(args, PREFERENCES_FILE)) {
    start.preferences_path = value_or_exit(read_required_text(args, PREFERENCES_FILE, PREFERENCES_FILE_MESSAGE));
  } else if (!check_run) {
    start.preferences_path = preferences::default_path();
  }

  start.hunt_stills = hunt_view_requested(args);
  // One automated or capturing option is enough to leave the window uncloaked. This reads
  // start.shots and start.hunt_stills, so it must follow their assignments.
  start.window_cloak = !check_run && !has_arg(args, CAPTURE) && !start.hunt_stills && !start.shots;
  start.args = args;
  start.options = std::move(options);
  start.server_list = std::move(server_list);
  start.room_watch = std::move(room_watch);
  return roles.client(std::move(start));
}

}  // namespace

Roles built_roles() {
  // The entries are matched to the fields of Roles by position. All six signatures differ, so a
  // swapped pair does not compile.
  return Roles{&run_matchmaker,         &run_lobby,         &run_dedicated_server,
               &run_human_drone_server, &run_status_query,  &run_client};
}

int run_main(const Args& args) { return run_main(args, built_roles()); }

int run_main(const Args& args, const Roles& roles) {
  if (has_arg(args, VERSION_OPTION)) {
    std::cout << version::PRODUCT << ' ' << version::VERSION << '\n';
    return 0;
  }
  if (has_arg(args, PROTOCOL_OPTION)) {
    std::cout << version::PROTOCOL << '\n';
    return 0;
  }
  // Every role after the one-shot queries has the server list and its status watch (idle until the
  // menus switch it on).
  servers::ServerList server_list = servers::load_server_list();
  // The watch is given the entries while the list is still owned here; both are moved into the
  // client path at the end.
  servers::RoomWatch room_watch = servers::start_room_watch(server_list.entries);
  // Read before any role is chosen, so a bad --map or --seat ends a matchmaker or status run as
  // well.
  SharedOptions options = value_or_exit(read_shared_options(args, posix::env_var(SPECTATOR_KEY_VAR)));

  // The order of these tests is the precedence: with both --matchmaker and --server present with
  // values, the matchmaker runs. An option for which arg_value finds no value does not select its
  // role, and the tests go on.
  if (const std::optional<std::string> address = arg_value(args, MATCHMAKER)) {
    return roles.matchmaker(*address, matchmaker_queue_key(), has_arg(args, LOBBY_DEV_ROOMS));
  }
  if (const std::optional<std::string> address = arg_value(args, LOBBY)) {
    return roles.lobby(*address, has_arg(args, LOBBY_DEV_ROOMS));
  }
  if (has_arg(args, MATCHMAKER_VERSION)) {
    std::cout << version::MATCHMAKER_PROTOCOL_PREFIX << version::MATCHMAKER_PROTOCOL << '\n';
    return 0;
  }
  if (const std::optional<std::string> value = arg_value(args, SERVER)) return run_server_role(roles, *value, options);
  if (const std::optional<std::string> address = arg_value(args, STATUS)) return roles.status_query(*address);
  return run_client_path(roles, args, std::move(options), std::move(server_list), std::move(room_watch));
}

}  // namespace launch
