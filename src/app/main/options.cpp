/*
 * Reads and checks the launch options, returning either a value or the message to show, and leaves
 * ending the process to the caller. read_shared_options gathers what several roles need and stops
 * at the first fault, in the order spectate, map, hunt rules, seat. The client path calls the
 * smaller readers for folders, files and the window position, most of which rest on
 * read_required_text. In those, an absent option is an empty optional and not an error, so callers
 * must tell three outcomes apart. Nothing here keeps state between calls.
 */
#include "app/main/options.h"

#include <array>
#include <charconv>

#include "base/text/fold.h"

namespace launch {

namespace {

constexpr std::string_view SPECTATE = "--spectate";
constexpr std::string_view SPECTATOR_KEY = "--spectator-key";
constexpr std::string_view MAP = "--map";
constexpr std::string_view HUNT = "--hunt";
constexpr std::string_view CREATURE_CHECK = "--creature-check";
constexpr std::string_view MODE = "--mode";
constexpr std::string_view HUNT_MODE = "hunt";
constexpr std::string_view HUNT_STAGE = "--hunt-stage";
constexpr std::string_view SERVER = "--server";
constexpr std::string_view HUMAN_DRONE = "--human-drone";
constexpr std::string_view PARTY = "--party";
constexpr std::string_view SEAT = "--seat";
constexpr std::string_view MAP_CHECK = "--map-check";
constexpr std::string_view WINDOW_POSITION = "--window-position";

// Used when the hunt is not an online room of its own. It holds two options that the client list
// below lacks, --server and --hunt-connect.
constexpr std::array<std::string_view, 5> NETWORK_OPTIONS = {"--server", "--connect", "--spectate", "--hunt-connect",
                                                             "--deathmatch-connect"};
constexpr std::array<std::string_view, 3> CLIENT_CONNECT_OPTIONS = {"--connect", "--spectate", "--deathmatch-connect"};
constexpr std::array<std::string_view, 3> HUNT_VIEW_OPTIONS = {"--hunt-view", "--hunt-view-at", "--hunt-view-rifle"};

// The order matters: check_chain_folder takes the folder of the earliest entry here that has one,
// wherever it stands on the command line.
constexpr std::array<std::string_view, 20> CHECK_CHAIN = {
    "--smoke-test",     "--map-check",      "--theme-check",    "--death-check",  "--killcam-check",
    "--impact-check",   "--knife-check",    "--view-strip",     "--net-check",    "--creature-check",
    "--anim-check",     "--drone-check",    "--pyro-check",     "--smoke-settings", "--smoke-hero",
    "--smoke-skins",    "--smoke-practice", "--smoke-respawn",  "--intro-check",  "--benchmark",
};

// The position of a name is cast to DroneSeat, so this order must match the enum: "b-sniper" is
// index 1 and becomes the seat with value 1.
constexpr std::array<std::string_view, 4> SEAT_NAMES = {"a-sniper", "b-sniper", "a-drone", "b-drone"};

constexpr std::string_view SPECTATE_AUTO = "auto";
constexpr std::string_view SPECTATE_MESSAGE = "--spectate requires <host:port|auto>.";
constexpr std::string_view SPECTATE_PYRAMID_START = "--spectate auto:";
constexpr std::string_view SPECTATE_PYRAMID_END = " is not a pyramid.";
constexpr std::string_view MAP_MESSAGE = "--map requires a known arena slug, such as courtyard or night-shuttle.";
constexpr std::string_view HUNT_MESSAGE =
    "Virezuv Edera Hunt: offline play is --hunt; the online room is --server PORT --mode hunt. "
    "The AI-HUNT server prototype is separate.";
constexpr std::string_view HUNT_STAGE_MESSAGE =
    "--hunt-stage is the dev start of the online Hunt: use --server PORT --mode hunt.";
constexpr std::string_view SEAT_MESSAGE = "--seat expects a-sniper, b-sniper, a-drone, or b-drone";
constexpr std::string_view MAP_CHECK_MESSAGE = "--map-check requires an output directory.";
constexpr std::string_view WINDOW_POSITION_MESSAGE = "--window-position requires XxY, such as 0x40.";

constexpr std::int32_t WINDOW_POSITION_LIMIT = 16384;
// Both ends belong to the range, which makes 61 ports.
constexpr std::uint16_t FIXED_LADDER_FIRST_PORT = 7777;
constexpr std::uint16_t FIXED_LADDER_LAST_PORT = 7837;

template <std::size_t N>
bool any_present(const Args& args, const std::array<std::string_view, N>& names) {
  for (const std::string_view name : names) {
    if (has_arg(args, name)) return true;
  }
  return false;
}

bool starts_with_dashes(std::string_view text) { return text.size() >= 2 && text.starts_with("--"); }

// The hunt may only be offline, or an online room of its own: never the client joining a network game.
std::optional<std::string_view> check_hunt_rules(const Args& args, const std::optional<MapId>& map) {
  const bool hunt = has_arg(args, HUNT);
  // Without a --map the optional is empty and compares unequal, so this is false.
  const bool hunt_map = map == MapId::LanternWilds;
  const bool client_connect = any_present(args, CLIENT_CONNECT_OPTIONS);
  bool stage_allowed = false;
  // An online hunt room needs both --mode hunt and --server. The hunt map is then fine by itself,
  // but --hunt, or the hunt map together with a client connection, is refused. Without --mode
  // hunt, "--hunt --server 8000" falls to the second branch and is refused because --server is a
  // network option.
  if (arg_value(args, MODE) == HUNT_MODE && has_arg(args, SERVER)) {
    if (hunt || (hunt_map && client_connect)) return HUNT_MESSAGE;
    stage_allowed = !client_connect;
  } else if ((hunt || hunt_map) && any_present(args, NETWORK_OPTIONS)) {
    return HUNT_MESSAGE;
  }
  // --hunt-stage passes just for an online hunt room with no client connection option beside it.
  if (has_arg(args, HUNT_STAGE) && !stage_allowed) return HUNT_STAGE_MESSAGE;
  return std::nullopt;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// A decimal integer with an optional leading "+" or "-", within the window position limits.
std::optional<std::int32_t> parse_position_part(std::string_view text) {
  // std::from_chars accepts a leading "-" but no "+", so the plus is removed by hand.
  const bool plus = text.starts_with('+');
  if (plus) text.remove_prefix(1);
  // The minus is skipped for the digit test alone and stays in the text that is parsed. After a
  // plus it is not skipped, so "+-5" fails on its "-".
  const std::string_view digits = !plus && text.starts_with('-') ? text.substr(1) : text;
  if (digits.empty() || !is_digit(digits.front())) return std::nullopt;
  std::int32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Both tests are needed: the error catches a number too large for 32 bits, the end pointer
  // catches leftovers such as "40px".
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  // The limits themselves are allowed, from -16384 to 16384.
  if (value < -WINDOW_POSITION_LIMIT || value > WINDOW_POSITION_LIMIT) return std::nullopt;
  return value;
}

}  // namespace

const std::string_view MENU_CHECK_MESSAGE = "--menu-check requires an output directory.";
const std::string_view SURVIVAL_CHECK_MESSAGE = "--survival-check requires an output directory.";
const std::string_view PREFERENCES_FILE_MESSAGE = "--preferences-file requires a file path.";

// An absent option gives an empty optional. A target has either the automatic flag with a pyramid,
// or the address text as it was typed, whose host and port are not checked here.
Read<std::optional<SpectateTarget>> read_spectate(const Args& args) {
  if (!has_arg(args, SPECTATE)) return std::optional<SpectateTarget>{};
  const std::optional<std::string> value = arg_value(args, SPECTATE);
  if (!value || starts_with_dashes(*value) || text::is_blank(*value)) {
    return std::string(SPECTATE_MESSAGE);
  }
  if (*value == SPECTATE_AUTO) return std::optional<SpectateTarget>{SpectateTarget{true, Pyramid::Duel, {}}};
  if (value->starts_with(SPECTATE_AUTO)) {
    // The text starts with "auto" but is not equal to it, so a character at index 4 exists.
    // Anything but a colon there is refused, which means a host name that begins with "auto"
    // cannot be used.
    if ((*value)[SPECTATE_AUTO.size()] != ':') return std::string(SPECTATE_MESSAGE);
    const std::string rest = value->substr(SPECTATE_AUTO.size() + 1);
    const std::optional<Pyramid> pyramid = ladder::parse_pyramid(rest);
    // The rejected text is put back into the message: if "xyz" is no pyramid, "auto:xyz" reports
    // "--spectate auto:xyz is not a pyramid."
    if (!pyramid) return std::string(SPECTATE_PYRAMID_START) + rest + std::string(SPECTATE_PYRAMID_END);
    return std::optional<SpectateTarget>{SpectateTarget{true, *pyramid, {}}};
  }
  return std::optional<SpectateTarget>{SpectateTarget{false, Pyramid::Duel, *value}};
}

Read<SharedOptions> read_shared_options(const Args& args, const std::optional<std::string>& env_spectator_key) {
  SharedOptions options;
  Read<std::optional<SpectateTarget>> spectate = read_spectate(args);
  if (auto* message = std::get_if<std::string>(&spectate)) return std::move(*message);
  options.spectate = std::get<std::optional<SpectateTarget>>(std::move(spectate));

  // The command line wins over the environment, and with neither the key is an empty string.
  options.spectator_key = arg_value(args, SPECTATOR_KEY).value_or(env_spectator_key.value_or(std::string()));

  if (has_arg(args, MAP)) {
    const std::optional<std::string> slug = arg_value(args, MAP);
    // A --map without an argument ends in the same message as an unknown slug; the map stays empty
    // only when the option is absent.
    options.map = slug ? maps::parse_map_slug(*slug) : std::nullopt;
    if (!options.map) return std::string(MAP_MESSAGE);
  }
  options.hunt = has_arg(args, HUNT);
  options.creature_check = has_arg(args, CREATURE_CHECK);

  // Has to follow the map, since choosing the hunt map brings the hunt rules into force even
  // without --hunt.
  if (const std::optional<std::string_view> message = check_hunt_rules(args, options.map)) {
    return std::string(*message);
  }

  options.human_drone = has_arg(args, HUMAN_DRONE);
  options.party = arg_value(args, PARTY).value_or(std::string());
  if (const std::optional<std::string> seat = arg_value(args, SEAT)) {
    // A floor spec is tried first, and the four seat names only when that fails, so at most one of
    // seat_floor and drone_seat is set.
    options.seat_floor = queue::parse_floor_spec(*seat);
    if (!options.seat_floor) {
      for (std::size_t i = 0; i < SEAT_NAMES.size(); ++i) {
        if (*seat == SEAT_NAMES[i]) options.drone_seat = static_cast<DroneSeat>(i);
      }
      if (!options.drone_seat) return std::string(SEAT_MESSAGE);
    }
  }
  return options;
}

// Takes what follows the last colon, or the whole value when there is none: "host:7777" and
// "+7777" both give 7777. Everything unreadable gives 0, such as "-1", "7777a", or "70000", which
// overflows 16 bits.
std::uint16_t server_port(std::string_view value) {
  const std::size_t colon = value.rfind(':');
  std::string_view text = colon == std::string_view::npos ? value : value.substr(colon + 1);
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty() || !is_digit(text.front())) return 0;
  std::uint16_t port = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), port);
  if (error != std::errc() || end != text.data() + text.size()) return 0;
  return port;
}

bool is_fixed_ladder_port(std::uint16_t port) {
  return port >= FIXED_LADDER_FIRST_PORT && port <= FIXED_LADDER_LAST_PORT;
}

// Three outcomes: an empty optional when the option is absent, the message when it is present
// without a usable value, and otherwise the value.
Read<std::optional<std::string>> read_required_text(const Args& args, std::string_view name,
                                                    std::string_view message) {
  if (!has_arg(args, name)) return std::optional<std::string>{};
  std::optional<std::string> value = option_value(arg_value(args, name));
  if (!value) return std::string(message);
  return value;
}

// Just the message is passed on; the folder itself is picked up later by check_chain_folder.
std::optional<std::string> check_map_check(const Args& args) {
  const Read<std::optional<std::string>> value = read_required_text(args, MAP_CHECK, MAP_CHECK_MESSAGE);
  if (const auto* message = std::get_if<std::string>(&value)) return *message;
  return std::nullopt;
}

std::string folder_message(std::string_view option) { return std::string(option) + " requires an output directory."; }

Read<std::optional<std::string>> check_chain_folder(const Args& args) {
  // Every option of the chain that carries an argument is checked, so that another option is never
  // taken for a folder, whichever option's folder the run then uses.
  std::optional<std::string> chosen;
  for (const std::string_view name : CHECK_CHAIN) {
    std::optional<std::string> folder = arg_value(args, name);
    // An option without an argument is passed over and not refused, as the chain also holds
    // options that may stand alone.
    if (!folder) continue;
    if (!option_value(folder)) return folder_message(name);
    // The first folder in chain order stays: "--net-check a --smoke-test b" gives "b", because
    // --smoke-test comes earlier in the list.
    if (!chosen) chosen = std::move(folder);
  }
  return chosen;
}

std::optional<WindowPosition> parse_window_position(std::string_view text) {
  // An "x" is looked for before a comma: "0x40" gives 0 and 40, and "-8,40" gives -8 and 40. In
  // "1,2x3" the split falls at the "x", and the left part "1,2" is then refused.
  std::size_t split = text.find('x');
  if (split == std::string_view::npos) split = text.find(',');
  if (split == std::string_view::npos) return std::nullopt;
  const std::optional<std::int32_t> x = parse_position_part(text.substr(0, split));
  const std::optional<std::int32_t> y = parse_position_part(text.substr(split + 1));
  if (!x || !y) return std::nullopt;
  return WindowPosition{*x, *y};
}

// A missing value and a malformed one give the same message; an absent option gives an empty
// optional, so no position is forced.
Read<std::optional<WindowPosition>> read_window_position(const Args& args) {
  Read<std::optional<std::string>> text = read_required_text(args, WINDOW_POSITION, WINDOW_POSITION_MESSAGE);
  if (auto* message = std::get_if<std::string>(&text)) return std::move(*message);
  const std::optional<std::string>& value = std::get<std::optional<std::string>>(text);
  if (!value) return std::optional<WindowPosition>{};
  const std::optional<WindowPosition> position = parse_window_position(*value);
  if (!position) return std::string(WINDOW_POSITION_MESSAGE);
  return position;
}

bool hunt_view_requested(const Args& args) { return any_present(args, HUNT_VIEW_OPTIONS); }

}  // namespace launch
