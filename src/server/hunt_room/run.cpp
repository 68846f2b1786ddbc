// Start-up and the loop of the hunt room.

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <ctime>

#include "base/fatal/fatal.h"
#include "base/posix/env.h"
#include "bots/dask/endpoint.h"
#include "game/maps/assembly.h"
#include "server/hunt_room/room.h"
#include "server/room_log/room_log.h"

namespace hunt_room {

namespace {

constexpr long STEP_NANOS = 6944444;

std::atomic<bool> STOP_REQUESTED{false};
void on_stop_signal(int) { STOP_REQUESTED.store(true); }

const world::Arena& wilds() {
  static const world::Arena arena = maps::build_arena(MapId::LanternWilds);
  return arena;
}

void sleep_until(const network::Instant& at, const std::atomic<bool>& stop) {
  const network::Instant now = network::monotonic_now();
  if (!network::before(now, at)) return;
  long long remaining = static_cast<long long>(at.tv_sec - now.tv_sec) * 1000000000LL + (at.tv_nsec - now.tv_nsec);
  remaining = std::min<long long>(remaining, STEP_NANOS);
  timespec nap{static_cast<time_t>(remaining / 1000000000LL), static_cast<long>(remaining % 1000000000LL)};
  while (clock_nanosleep(CLOCK_MONOTONIC, 0, &nap, &nap) == EINTR && !stop.load()) {
  }
}

std::optional<std::size_t> read_count(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
    if (value > (UINT64_MAX - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return static_cast<std::size_t>(std::min<std::uint64_t>(value, MAX_HOUSE_HUNTERS));
}

bool set(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

}  // namespace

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
  if (!url || !secret || !dask::secret_usable(*secret) || !dask::parse_loopback_url(*url)) return std::nullopt;
  return hunter_ai::ServiceEndpoint{*url, *secret};
}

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
  room.house_hunters = staged ? 0 : std::min(house_hunters, MAX_HOUSE_HUNTERS);
  room.staged = staged;
  room.changed = true;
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
  auto bound = network::bind_udp(address, MapId::LanternWilds, true);
  if (!network::ok(bound)) fatal::end("Cannot bind Hunt UDP port", std::get<network::NetError>(bound).message());
  network::DmRoomSocket socket = std::get<0>(std::move(bound));
  HuntRoom room = make_room(house_hunters_from_arguments(arguments), staged);
  if (!staged) {
    // The secret is handed to the broker and never printed.
    const char* secret = std::getenv("DASK_BROKER_SECRET");
    const char* url = set("MONSTER_BROKER_URL") ? std::getenv("MONSTER_BROKER_URL") : std::getenv("DASK_BROKER_URL");
    if (url != nullptr && secret != nullptr) room.commander.client = dask::Broker::spawn(url, secret);
    room_log::out("Monster commander: %s\n",
                  room.commander.client ? "Dask via the loopback broker, scripted order as fallback"
                                        : "scripted (MONSTER_BROKER_URL or DASK_BROKER_URL, and DASK_BROKER_SECRET, not set)");
    const auto hunter_secret = posix::env_var("DASK_BROKER_SECRET");
    room.ai = hunter_ai::new_hunt_ai(read_endpoint("DASK_BROKER_URL", hunter_secret),
                                     read_endpoint("PIRL_BROKER_URL", hunter_secret));
    room_log::out("%s\n", house_hunters_line(room).c_str());
  }
  const auto local = network::local_address(socket.socket);
  if (!network::ok(local)) fatal::end("Bound address", std::get<network::NetError>(local).message());
  room.server.socket = std::move(socket);
  room.server.sources = network::source_gate_from_env();
  room_log::out("%s\n", start_line(room, std::get<0>(local).text()).c_str());
  room.next_tick_at = network::monotonic_now();
  while (!stop.load()) {
    turn(room, network::monotonic_now());
    sleep_until(room.next_tick_at, stop);
  }
  room_log::out("Vantor Hunt stopped\n");
  room_log::flush();
  return 0;
}

int run_until_signal(std::string_view address, const std::vector<std::string>& arguments) {
  struct sigaction action {};
  action.sa_handler = on_stop_signal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  return run(address, arguments, STOP_REQUESTED);
}

}  // namespace hunt_room
