// Start-up and the loop of the hunt room.

#include <cstdlib>

#include "base/fatal/fatal.h"
#include "base/posix/env.h"
#include "base/text/decimal.h"
#include "bots/dask/endpoint.h"
#include "game/maps/assembly.h"
#include "server/hunt_room/room.h"
#include "server/room_core/room_core.h"
#include "server/room_log/room_log.h"

namespace hunt_room {

namespace {

// Naps of at most one step: the pump runs at least once a step.
constexpr room_core::Nap NAP{0, room_core::STEP_NANOS};

// The arena is built on the first call and kept; make_room copies it twice, for the hunt and for
// the sight rays.
const world::Arena& wilds() {
  static const world::Arena arena = maps::build_arena(MapId::LanternWilds);
  return arena;
}

// The cap is applied to the 64-bit value before the cast, so a huge number becomes 7 and is not
// cut short. Unreadable text gives none, which the caller turns into the default of 3.
std::optional<std::size_t> read_count(std::string_view typed) {
  const auto value = text::read_decimal(typed);
  if (!value) return std::nullopt;
  return static_cast<std::size_t>(std::min<std::uint64_t>(*value, MAX_HOUSE_HUNTERS));
}

// An empty variable counts as not set.
bool set(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

}  // namespace

// The first "--bots" decides and later ones are not looked at: "--bots 5 --bots 2" gives 5, and
// "--bots 0" gives none.
std::size_t house_hunters_from_arguments(const std::vector<std::string>& arguments) {
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    if (arguments[i] != "--bots") continue;
    if (i + 1 >= arguments.size()) return DEFAULT_HOUSE_HUNTERS;
    return read_count(arguments[i + 1]).value_or(DEFAULT_HOUSE_HUNTERS);
  }
  return DEFAULT_HOUSE_HUNTERS;
}

std::optional<hunter_ai::ServiceEndpoint> read_endpoint(const char* variable, const std::optional<std::string>& secret) {
  const auto url = posix::env_var(variable);
  // Presence is tested first, because the later checks dereference both values.
  if (!url || !secret || !dask::secret_usable(*secret) || !dask::parse_loopback_url(*url)) return std::nullopt;
  return hunter_ai::ServiceEndpoint{*url, *secret};
}

// Reads the endpoints held in room.ai, so it tells the truth only after run has assigned them; a
// room straight from make_room reports both as scripted.
std::string house_hunters_line(const HuntRoom& room) {
  auto word = [](const std::optional<hunter_ai::ServiceEndpoint>& e) {
    return e ? "via the broker, the script standing in"
             : "SCRIPTED (its URL or DASK_BROKER_SECRET not set, or not usable)";
  };
  return std::string("House hunters: DaskBot ") + word(room.ai.dask_endpoint) + ", PirlBot " + word(room.ai.pirl_endpoint);
}

bool staged_from_arguments(const std::vector<std::string>& arguments) {
  return std::ranges::find(arguments, "--hunt-stage") != arguments.end();
}

HuntRoom make_room(std::size_t house_hunters, bool staged) {
  HuntRoom room;
  room.arena = wilds();
  room.sight_arena = wilds();
  room.hunt = staged ? HuntSim::staged(room.arena) : HuntSim::unstaged(room.arena);
  // Zero in a staged room keeps fill_bots from ever adding a house hunter to the scene.
  room.house_hunters = staged ? 0 : std::min(house_hunters, MAX_HOUSE_HUNTERS);
  room.staged = staged;
  room.changed = true;
  // With no human in the room yet this adds nobody, whatever number is wanted; the hunters come in
  // with the first admission.
  fill_bots(room);
  return room;
}

std::string start_line(const HuntRoom& room, std::string_view bound_address) {
  const std::string scene =
      room.staged ? std::string("STAGED: one start by the extract pad, a 3-tag pile on it, the Strider and the Matriarch "
                                "ahead, no house hunters")
                  : "no house hunters while empty, " + std::to_string(room.house_hunters) +
                        " come in with the first player and each player after sends one out";
  return "Vantor Hunt on " + std::string(bound_address) + " / " + std::string(MAP_TITLE) + " / " + scene +
         ". Ctrl+C stops it.";
}

int run(std::string_view address, const std::vector<std::string>& arguments, const std::atomic<bool>& stop) {
  const bool staged = staged_from_arguments(arguments);
  // The port is bound before the room and its brokers are made, so a port already in use ends the
  // process early.
  auto bound = network::bind_udp(address, MapId::LanternWilds, true);
  if (!network::ok(bound)) fatal::end("Cannot bind Hunt UDP port", std::get<network::NetError>(bound).message());
  network::DmRoomSocket socket = std::get<0>(std::move(bound));
  HuntRoom room = make_room(house_hunters_from_arguments(arguments), staged);
  // A staged room skips all of this: its monsters stay on their script and it has no house hunters
  // to serve.
  if (!staged) {
    // The secret is handed to the broker and never printed.
    const char* secret = std::getenv("DASK_BROKER_SECRET");
    // Going through set() lets an empty MONSTER_BROKER_URL fall back to DASK_BROKER_URL; a plain
    // null check would pick the empty one.
    const char* url = set("MONSTER_BROKER_URL") ? std::getenv("MONSTER_BROKER_URL") : std::getenv("DASK_BROKER_URL");
    if (url != nullptr && secret != nullptr) room.commander.client = dask::Broker::spawn(url, secret);
    room_log::out("Monster commander: %s\n",
                  room.commander.client ? "Dask via the loopback broker, scripted order as fallback"
                                        : "scripted (MONSTER_BROKER_URL or DASK_BROKER_URL, and DASK_BROKER_SECRET, not set)");
    const auto hunter_secret = posix::env_var("DASK_BROKER_SECRET");
    // One secret serves both services, but each endpoint is judged alone, so DaskBot can be served
    // while PirlBot plays its script.
    room.ai = hunter_ai::new_hunt_ai(read_endpoint("DASK_BROKER_URL", hunter_secret),
                                     read_endpoint("PIRL_BROKER_URL", hunter_secret));
    room_log::out("%s\n", house_hunters_line(room).c_str());
  }
  // The address is read before the socket moves into the room; after that move the local variable
  // must not be used.
  const auto local = network::local_address(socket.socket);
  if (!network::ok(local)) fatal::end("Bound address", std::get<network::NetError>(local).message());
  room.server.socket = std::move(socket);
  room.server.sources = network::source_gate_from_env();
  room_log::out("%s\n", start_line(room, std::get<0>(local).text()).c_str());
  // Taken after the set-up, so the loop does not begin with a backlog of ticks.
  room.next_tick_at = network::monotonic_now();
  // The lambda holds the room by reference, which works because the loop returns before the room
  // goes out of scope.
  room_core::run(stop, room.next_tick_at, NAP, [&room](const network::Instant& now) { turn(room, now); });
  room_log::out("Vantor Hunt stopped\n");
  room_log::flush();
  return 0;
}

int run_until_signal(std::string_view address, const std::vector<std::string>& arguments) {
  return run(address, arguments, room_core::stop_on_signals());
}

}  // namespace hunt_room
