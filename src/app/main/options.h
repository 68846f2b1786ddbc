#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "game/ladder/ladder.h"
#include "app/main/args.h"
#include "client/preferences/run_settings.h"
#include "base/maps/catalogue.h"
#include "net/queue/floors.h"

// The command line of every role, read in the order start-up reads it. Each reader gives its value or
// the message that ends the run with status 2.
namespace launch {

// The run settings' records that the command line fills.
using preferences::DroneSeat;
using preferences::SpectateTarget;
using preferences::WindowPosition;

// A value, or the message of the first option that is wrong.
template <class T>
using Read = std::variant<T, std::string>;

// What start-up settles before it looks for a role.
struct SharedOptions {
  std::optional<SpectateTarget> spectate;
  std::string spectator_key;  // never printed
  std::optional<MapId> map;
  bool hunt = false;
  bool creature_check = false;
  bool human_drone = false;
  std::string party;
  std::optional<DroneSeat> drone_seat;
  std::optional<queue::FloorChoice> seat_floor;  // a "--seat" ladder floor choice, for "--server"
};

// "--spectate", "--spectator-key", "--map", the hunt rules, "--human-drone", "--party" and "--seat".
// `env_spectator_key` is VANTOR_SPECTATOR_KEY when set and valid UTF-8.
Read<SharedOptions> read_shared_options(const Args& args, const std::optional<std::string>& env_spectator_key);

Read<std::optional<SpectateTarget>> read_spectate(const Args& args);

// The port of a "--server" value: the text after its last ":", digits with an optional "+", at most
// 65535; 0 when it does not read.
std::uint16_t server_port(std::string_view value);

bool is_fixed_ladder_port(std::uint16_t port);

// A required text: present with a value that is not empty and does not start with "--". Absent gives
// none; present without such a value gives `message`.
Read<std::optional<std::string>> read_required_text(const Args& args, std::string_view name, std::string_view message);

// "--map-check", validated on its own before the check chain is looked at.
std::optional<std::string> check_map_check(const Args& args);

// The check output folder: the value of the first check option present with a following argument. An
// option of the chain whose argument is empty or starts with "--" gives "<option> requires an output
// directory." (the first such in the chain's order).
Read<std::optional<std::string>> check_chain_folder(const Args& args);

// "<option> requires an output directory.", the message of a folder option without a folder.
std::string folder_message(std::string_view option);

// "XxY" or "X,Y", each from -16384 to 16384.
std::optional<WindowPosition> parse_window_position(std::string_view text);
Read<std::optional<WindowPosition>> read_window_position(const Args& args);

// The option messages that "--menu-check", "--survival-check" and "--preferences-file" end with.
extern const std::string_view MENU_CHECK_MESSAGE;
extern const std::string_view SURVIVAL_CHECK_MESSAGE;
extern const std::string_view PREFERENCES_FILE_MESSAGE;

inline constexpr std::string_view MENU_CHECK = "--menu-check";
inline constexpr std::string_view SURVIVAL_CHECK = "--survival-check";
inline constexpr std::string_view PREFERENCES_FILE = "--preferences-file";
inline constexpr std::string_view SMOKE_SKINS = "--smoke-skins";

// True when any of the hunt stills options is given.
bool hunt_view_requested(const Args& args);

}  // namespace launch
