#pragma once

// The deathmatch room: a free-for-all of up to 32 rifles on one map, humans joining over UDP and bots
// holding the other seats. One loop thread runs the pump, the seat events, the 144 Hz steps with shot
// rewind, the match restart and, every third step, one snapshot per human of what that human can see.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec3.hpp>

#include "bots/bot_nav/graph.h"
#include "bots/deathmatch_ai/ai.h"
#include "bots/deathmatch_play/bot.h"
#include "game/simulation/deathmatch.h"
#include "game/input_buffer/input_buffer.h"
#include "game/world/arena.h"
#include "net/network_deathmatch/pump.h"
#include "server/room_core/room_core.h"

namespace deathmatch_room {

using simulation::deathmatch::DeathmatchSim;

using room_core::SNAPSHOT_EVERY;
using room_core::STEP_DT;
inline constexpr std::uint64_t BOARD_EVERY = 48;
inline constexpr std::size_t HISTORY_TICKS = 48;
inline constexpr std::uint64_t FEED_TICKS = 288;
inline constexpr std::uint64_t SEEN_TICKS = 44;
inline constexpr float RESTART_SECONDS = 10.0f;
inline constexpr std::size_t DEFAULT_TARGET = 16;
inline constexpr std::size_t MAX_SEATS = simulation::deathmatch::MAX_PLAYERS;
inline constexpr int SEND_BUFFER_BYTES = 1 << 20;

// A human seat's input queue, its delay figures and what it saw when it last fired.
struct HumanLink {
  InputBuffer buffer;
  LinkStats stats;
  std::uint64_t view_tick = 0;  // of the last input taken
  std::uint64_t echo = 0;       // newest snapshot tick that client had when it sent that input
  std::optional<std::uint64_t> board_owed_since;  // a board shed for room, to go out with the next snapshot
};

// One slot's pose after a tick: code 1 crouched, 0 standing, 2 empty slot.
struct Pose {
  glm::vec3 feet{0.0f};
  float yaw = 0.0f;
  std::uint8_t code = 2;
};
struct HistoryEntry {
  std::uint64_t tick = 0;
  std::vector<Pose> poses;
};

struct FeedEntry {
  std::uint64_t tick = 0;
  std::uint8_t killer = 0;
  std::uint8_t victim = 0;
  bool head = false;
  bool knife = false;
};

struct Seen {
  bool set = false;
  std::uint64_t tick = 0;
};

struct DeathmatchRoom {
  network_deathmatch::DmServer server;
  deathmatch_ai::DeathmatchAi ai;  // bots are named for the decision service when it plays them
  DeathmatchSim sim;
  world::Arena arena;
  world::Arena sight_arena;  // the snapshots' sight rays only
  bot_nav::NavGraph nav;
  std::vector<std::optional<HumanLink>> links;
  std::vector<std::optional<deathmatch_play::DmBotMemory>> bots;
  std::vector<std::string> names;
  std::deque<HistoryEntry> history;
  std::vector<FeedEntry> feed;
  std::vector<std::vector<Seen>> seen;  // per viewer, per target slot
  std::size_t target = DEFAULT_TARGET;
  float restart_timer = 0.0f;
  bool board_dirty = true;
  network::Instant next_tick_at{};
};

// ----- start-up -----

// The fighters to keep seated: the value after "--bots" (an optional '+'), 16 when missing or unreadable,
// at most 32.
std::size_t target_from_arguments(const std::vector<std::string>& arguments);
// Why the room cannot play the map, none when it can.
std::optional<std::string> map_problem(MapId map);
// A room on the map with its tables empty and a bot controller without a service, bound to nothing
// (tests and the benchmark drive it directly).
DeathmatchRoom make_room(MapId map, std::size_t target);
// 32 viewers' snapshots of up to 16 KB leave in one burst, more than the kernel's usual send buffer: asks
// for SEND_BUFFER_BYTES; the line to print when the kernel grants less.
std::optional<std::string> widen_send_buffer(const network::UdpSocket& socket);
// Runs the room until `stop` is set: binds (fatal on failure), prints the start line, fills the seats.
int run(std::string_view address, MapId map, std::size_t target, const std::atomic<bool>& stop);
// The same until SIGINT or SIGTERM: the process's exit status.
int run_until_signal(std::string_view address, MapId map, std::size_t target);

// ----- seats -----

std::optional<std::size_t> seat_joiner(DeathmatchRoom& room);
void remove_player(DeathmatchRoom& room, std::size_t seat);
void setup_seat(DeathmatchRoom& room, std::size_t seat);
void fill_with_bots(DeathmatchRoom& room);
std::string bot_name(std::size_t seat, bool decision_service);
// Names every seated bot again by the controller in use.
void rename_bots(DeathmatchRoom& room);

// ----- the loop -----

// The tick whose poses judge a shot fired at tick `t` by this link, none for the present.
std::optional<std::uint64_t> rewind_tick(const HumanLink& link, std::uint64_t t);
// The same from the link's figures (the hunt room keeps them in its own seat record).
std::optional<std::uint64_t> rewind_tick(std::uint64_t view_tick, std::uint64_t echo, std::optional<float> delay,
                                         std::uint64_t t);
void handle_event(DeathmatchRoom& room, const network_deathmatch::DmEvent& event);
void tick(DeathmatchRoom& room);
// One loop turn at `now`: pump, events, the due ticks (at most 12).
void turn(DeathmatchRoom& room, const network::Instant& now);

// ----- snapshots -----

std::vector<std::uint8_t> sight_mask(std::size_t viewer, const DeathmatchSim& sim, std::vector<Seen>& seen_row,
                                     const simulation::Fighter& viewer_fighter, const world::Arena& sight_arena);
// The parts of one snapshot tick that every viewer shares, each written once.
struct SnapshotParts {
  std::string el;                   // "el":…
  std::string mid;                  // "mp":…,"ph":…
  std::string tail;                 // ,"t":…,"tm":…}
  std::vector<std::string> seats;   // per slot; empty for an empty slot
  std::string feed;                 // the "fd" list, empty when there is none
  std::string marks;                // the "km" list, empty when there is none
  std::vector<std::string> knives;  // per knife in flight
  std::optional<std::string> board; // written when the first viewer takes it
};
SnapshotParts snapshot_parts(const DeathmatchRoom& room);
// One viewer's state text ({"ack":…,"dm":{…}}) within `budget` bytes; updates its sight memory and the
// board it owes.
std::string viewer_state(DeathmatchRoom& room, std::size_t viewer, SnapshotParts& parts, bool board_due,
                         std::size_t budget);
// Bytes the state text may take inside a Snapshot message with this token and tick.
std::size_t state_budget(std::string_view token, std::uint64_t tick);
// Sends every human its snapshot of this tick.
void send_snapshots(DeathmatchRoom& room);

// A Snapshot message of the room protocol for the peer at `to`: its token, the tick and the state text.
// Nothing is sent when no peer has that address.
void send_to_address(const std::vector<network_deathmatch::DmPeer>& peers, const network::UdpSocket& socket,
                     const network::Address& to, std::string_view token, std::string_view state_text,
                     std::uint64_t tick);

}  // namespace deathmatch_room
