// Start-up and the loop of the deathmatch room.

#include <sys/socket.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <ctime>

#include "base/fatal/fatal.h"
#include "base/maps/catalogue.h"
#include "bots/bot_nav/cache.h"
#include "game/maps/assembly.h"
#include "server/deathmatch_room/room.h"
#include "server/room_log/room_log.h"

namespace deathmatch_room {

namespace {

std::atomic<bool> STOP_REQUESTED{false};
void on_stop_signal(int) { STOP_REQUESTED.store(true); }

}  // namespace

std::optional<std::string> widen_send_buffer(const network::UdpSocket& socket) {
  int asked = SEND_BUFFER_BYTES;
  int granted = 0;
  socklen_t length = sizeof granted;
  // Linux reports twice the usable size (the other half is its bookkeeping); a privileged room may go
  // past the system's ceiling.
  auto usable = [&] {
    ::getsockopt(socket.fd(), SOL_SOCKET, SO_SNDBUF, &granted, &length);
    return granted / 2;
  };
  ::setsockopt(socket.fd(), SOL_SOCKET, SO_SNDBUF, &asked, sizeof asked);
  if (usable() >= SEND_BUFFER_BYTES) return std::nullopt;
  ::setsockopt(socket.fd(), SOL_SOCKET, SO_SNDBUFFORCE, &asked, sizeof asked);
  if (usable() >= SEND_BUFFER_BYTES) return std::nullopt;
  return "Deathmatch room: the send buffer holds " + std::to_string(granted / 2 / 1024) + " KiB, not the " +
         std::to_string(SEND_BUFFER_BYTES / 1024) + " KiB asked for; snapshots of a full room may be dropped";
}

namespace {

void sleep_until(const network::Instant& at, const std::atomic<bool>& stop) {
  const network::Instant now = network::monotonic_now();
  if (!network::before(now, at)) return;
  long long remaining =
      static_cast<long long>(at.tv_sec - now.tv_sec) * 1000000000LL + (at.tv_nsec - now.tv_nsec);
  remaining = std::min<long long>(remaining, STEP_NANOS);
  timespec nap{static_cast<time_t>(remaining / 1000000000LL), static_cast<long>(remaining % 1000000000LL)};
  while (clock_nanosleep(CLOCK_MONOTONIC, 0, &nap, &nap) == EINTR && !stop.load()) {
  }
}

bool read_target(const std::string& text, std::size_t& out) {
  std::string_view digits = text;
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  if (digits.empty()) return false;
  std::size_t value = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<std::size_t>(c - '0');
    if (value > 1000000) return false;  // overflowing reads as unreadable
  }
  out = value;
  return true;
}

}  // namespace

std::size_t target_from_arguments(const std::vector<std::string>& arguments) {
  for (std::size_t i = 0; i + 1 < arguments.size(); ++i) {
    if (arguments[i] != "--bots") continue;
    std::size_t value = 0;
    if (!read_target(arguments[i + 1], value)) return DEFAULT_TARGET;
    return std::min(value, MAX_SEATS);
  }
  return DEFAULT_TARGET;
}

std::optional<std::string> map_problem(MapId map) {
  if (simulation::deathmatch::DeathmatchSim::create(map).starts.size() >= MAX_SEATS) return std::nullopt;
  return std::string(maps::slug(map)) + " has no deathmatch starts; deathmatch plays grand_courtyard";
}

DeathmatchRoom make_room(MapId map, std::size_t target) {
  DeathmatchRoom room;
  room.target = std::min(target, MAX_SEATS);
  room.arena = maps::build_arena(map);
  room.sim = DeathmatchSim::create(map);
  room.sight_arena = maps::build_arena(map);
  room.nav = bot_nav::NavGraph::build(room.arena, bot_nav::leaves_out_pass_through(map));
  room.board_dirty = true;
  return room;
}

int run(std::string_view address, MapId map, std::size_t target, const std::atomic<bool>& stop) {
  auto bound = network::bind_udp(address, map, false);
  if (!network::ok(bound)) {
    fatal::end("Cannot bind deathmatch UDP port", std::get<network::NetError>(bound).message());
  }
  network::DmRoomSocket socket = std::get<0>(std::move(bound));
  const auto local = network::local_address(socket.socket);
  if (!network::ok(local)) fatal::end("Bound address", std::get<network::NetError>(local).message());
  if (const auto warning = widen_send_buffer(socket.socket)) room_log::err("%s\n", warning->c_str());
  room_log::out("Vantor deathmatch on %s / %s / %zu fighters, bots in the seats players leave. Ctrl+C stops it.\n",
              std::get<0>(local).text().c_str(), std::string(maps::slug(map)).c_str(), std::min(target, MAX_SEATS));

  DeathmatchRoom room = make_room(map, target);
  room.server.socket = std::move(socket);
  room.server.sources = network::source_gate_from_env();
  fill_with_bots(room);
  // Bot names follow the controller in use: the one from the environment replaces the bare one.
  room.ai = deathmatch_ai::DeathmatchAi::from_env();
  room_log::out("%s\n", room.ai.start_line().c_str());
  rename_bots(room);
  room.next_tick_at = network::monotonic_now();
  while (!stop.load()) {
    turn(room, network::monotonic_now());
    sleep_until(room.next_tick_at, stop);
  }
  room_log::out("Vantor deathmatch stopped\n");
  room_log::flush();
  return 0;
}

int run_until_signal(std::string_view address, MapId map, std::size_t target) {
  struct sigaction action {};
  action.sa_handler = on_stop_signal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  return run(address, map, target, STOP_REQUESTED);
}

}  // namespace deathmatch_room
