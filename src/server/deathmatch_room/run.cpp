// Start-up and the loop of the deathmatch room.

#include <sys/socket.h>

#include <cstdio>

#include "base/fatal/fatal.h"
#include "base/text/decimal.h"
#include "base/maps/catalogue.h"
#include "bots/bot_nav/cache.h"
#include "game/maps/assembly.h"
#include "server/deathmatch_room/room.h"
#include "server/room_core/room_core.h"
#include "server/room_log/room_log.h"

namespace deathmatch_room {

namespace {

// Naps of at most one step: the pump runs at least once a step.
constexpr room_core::Nap NAP{0, room_core::STEP_NANOS};

}  // namespace

// Tries the ordinary option first and the forced one second, and reads the size back after each,
// because the kernel may grant less than it was asked for without reporting an error. The returned
// text is a warning only: the room still runs with the smaller buffer.
std::optional<std::string> widen_send_buffer(const network::UdpSocket& socket) {
  int asked = SEND_BUFFER_BYTES;
  int granted = 0;
  socklen_t length = sizeof granted;
  // Linux reports twice the usable size (the other half is its bookkeeping); a privileged room may go
  // past the system's ceiling.
  auto usable = [&] {
    ::getsockopt(socket.fd(), SOL_SOCKET, SO_SNDBUF, &granted, &length);
    // Asking for 1048576 bytes succeeds when the kernel reports 2097152, since half of that is the
    // full request.
    return granted / 2;
  };
  ::setsockopt(socket.fd(), SOL_SOCKET, SO_SNDBUF, &asked, sizeof asked);
  if (usable() >= SEND_BUFFER_BYTES) return std::nullopt;
  ::setsockopt(socket.fd(), SOL_SOCKET, SO_SNDBUFFORCE, &asked, sizeof asked);
  if (usable() >= SEND_BUFFER_BYTES) return std::nullopt;
  // A reported size of 425984 prints as 208 KiB against the 1024 KiB asked for.
  return "Deathmatch room: the send buffer holds " + std::to_string(granted / 2 / 1024) + " KiB, not the " +
         std::to_string(SEND_BUFFER_BYTES / 1024) + " KiB asked for; snapshots of a full room may be dropped";
}

namespace {

// A larger count reads as unreadable, as an overflowing one does.
constexpr std::uint64_t READABLE_TARGET = 1000000;

}  // namespace

std::size_t target_from_arguments(const std::vector<std::string>& arguments) {
  // The bound keeps i + 1 valid, so a "--bots" that comes last has no value and falls through to
  // the default.
  for (std::size_t i = 0; i + 1 < arguments.size(); ++i) {
    if (arguments[i] != "--bots") continue;
    const auto value = text::read_decimal(arguments[i + 1], READABLE_TARGET);
    // The first "--bots" that has a value decides; an unreadable one ends the search and later
    // ones are not looked at.
    if (!value) return DEFAULT_TARGET;
    // "--bots 40" gives 32.
    return std::min(static_cast<std::size_t>(*value), MAX_SEATS);
  }
  return DEFAULT_TARGET;
}

std::optional<std::string> map_problem(MapId map) {
  // Builds a whole simulation just to count its start positions, then drops it; a playable map
  // needs a start for each of the 32 seats.
  if (simulation::deathmatch::DeathmatchSim::create(map).starts.size() >= MAX_SEATS) return std::nullopt;
  return std::string(maps::slug(map)) + " has no deathmatch starts; deathmatch plays grand_courtyard";
}

DeathmatchRoom make_room(MapId map, std::size_t target) {
  DeathmatchRoom room;
  // Clamped here as well, because tests and the benchmark call this without going through the
  // argument reader.
  room.target = std::min(target, MAX_SEATS);
  room.arena = maps::build_arena(map);
  room.sim = DeathmatchSim::create(map);
  room.sight_arena = maps::build_arena(map);
  // The graph is built from room.arena, so the arena has to be assembled first.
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

  // Built only after the socket is bound, so a port that cannot be had ends the start before the
  // map work.
  DeathmatchRoom room = make_room(map, target);
  room.server.socket = std::move(socket);
  room.server.sources = network::source_gate_from_env();
  fill_with_bots(room);
  // Bot names follow the controller in use: the one from the environment replaces the bare one.
  room.ai = deathmatch_ai::DeathmatchAi::from_env();
  room_log::out("%s\n", room.ai.start_line().c_str());
  rename_bots(room);
  // The tick clock starts after the map, the graph and the controller are ready; set earlier, the
  // time they took would count as overdue ticks.
  room.next_tick_at = network::monotonic_now();
  room_core::run(stop, room.next_tick_at, NAP, [&room](const network::Instant& now) { turn(room, now); });
  room_log::out("Vantor deathmatch stopped\n");
  room_log::flush();
  return 0;
}

int run_until_signal(std::string_view address, MapId map, std::size_t target) {
  return run(address, map, target, room_core::stop_on_signals());
}

}  // namespace deathmatch_room
