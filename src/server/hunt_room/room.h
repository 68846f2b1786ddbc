#pragma once

// The hunt room: up to eight hunters on lantern_wilds against the Strider and the Matriarch, humans joining
// over UDP and house hunters in the seats they leave. One loop runs the pump, the seat events, the 144 Hz
// hunt step and, every third step, one snapshot per human of what that hunter may know.

#include <array>
#include <atomic>
#include <deque>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bots/hunter_ai/drive.h"
#include "bots/hunter_ai/think.h"
#include "bots/monster_ai/commander.h"
#include "game/simulation/hunt.h"
#include "game/input_buffer/input_buffer.h"
#include "game/world/arena.h"
#include "net/network_deathmatch/pump.h"
#include "proto/network_deathmatch/room_wire.h"
#include "server/deathmatch_room/room.h"
#include "server/room_core/room_core.h"

namespace hunt_room {

using simulation::hunt::HuntSim;

inline constexpr std::size_t SLOTS = 8;
inline constexpr std::size_t MAX_HOUSE_HUNTERS = 7;
inline constexpr std::size_t DEFAULT_HOUSE_HUNTERS = 3;
inline constexpr std::uint64_t FEED_TICKS = 288;
using room_core::SNAPSHOT_EVERY;
inline constexpr std::uint64_t BOARD_EVERY = 48;
inline constexpr float TROPHY_SIGHT = 60.0f;
inline constexpr float DEAD_MONSTER_SHOWN = 20.0f;
inline constexpr std::string_view MAP_TITLE = "VIREZUV EDERA";

// A human's network seat: its input queue and link figures.
struct HuntSeat {
  InputBuffer buffer;
  LinkStats stats;
  std::uint64_t view_tick = 0;  // of the snapshot the client showed with its latest input; 0 = none
  std::uint64_t echo = 0;       // the newest snapshot tick that client had then
};

inline constexpr std::uint64_t GRACE_TICKS = 12960;  // 90 s after a human comes back
inline constexpr std::size_t HISTORY_TICKS = 48;
using Humans = std::array<bool, SLOTS>;

struct FragEntry {
  std::uint64_t tick = 0;
  std::uint8_t killer = 0;
  std::uint8_t victim = 0;
  bool head = false;
  bool knife = false;
};

struct HuntFeedEntry {
  std::uint64_t tick = 0;
  simulation::hunt::HuntLine line;
};

struct HuntRoom {
  network_deathmatch::DmServer server;
  monster_ai::Commander commander;  // no client: the monsters play their script
  hunter_ai::HuntAi ai;              // no endpoints: the house hunters play their script
  HuntSim hunt;
  world::Arena arena;
  world::Arena sight_arena;  // the snapshots' sight rays only
  std::vector<std::optional<HuntSeat>> seats;
  std::vector<std::optional<hunter_ai::HuntBot>> bots;
  std::vector<std::string> names;
  std::vector<std::size_t> reserved;
  std::vector<FragEntry> frag_feed;
  std::vector<HuntFeedEntry> hunt_feed;
  std::vector<std::vector<deathmatch_room::Seen>> sight_memory;  // per recipient, per player slot
  // Fairness toward humans: a grace after each return, ended toward a bot the human shoots (its grudge)
  // until that bot dies.
  std::array<bool, SLOTS> grace_pending{};
  std::array<std::uint64_t, SLOTS> grace_until{};
  std::array<std::array<bool, SLOTS>, SLOTS> grudge{};  // [human][bot]
  std::deque<deathmatch_room::HistoryEntry> history;   // the last 48 ticks' poses, for rewound shots
  std::vector<simulation::FighterInput> inputs;        // the step's inputs, kept to reuse their room
  std::size_t house_hunters = DEFAULT_HOUSE_HUNTERS;
  bool changed = true;
  bool staged = false;
  network::Instant next_tick_at{};
};

// ----- start-up -----

// The house hunters wanted: the value after "--bots" (an optional '+', digits only), 3 when missing or
// unreadable, at most 7.
std::size_t house_hunters_from_arguments(const std::vector<std::string>& arguments);
bool staged_from_arguments(const std::vector<std::string>& arguments);
// The room with its tables empty, bound to nothing (tests and the benchmark drive it directly).
HuntRoom make_room(std::size_t house_hunters, bool staged);
// The decision service named by the variable, with the secret: none when either is missing, not text,
// the secret empty or holding a control byte, or the URL not on the loopback interface.
std::optional<hunter_ai::ServiceEndpoint> read_endpoint(const char* variable, const std::optional<std::string>& secret);
// "House hunters: DaskBot …, PirlBot …".
std::string house_hunters_line(const HuntRoom& room);
// The status line printed once the socket is bound.
std::string start_line(const HuntRoom& room, std::string_view bound_address);
int run(std::string_view address, const std::vector<std::string>& arguments, const std::atomic<bool>& stop);
// The same until SIGINT or SIGTERM: the process's exit status.
int run_until_signal(std::string_view address, const std::vector<std::string>& arguments);

// ----- seats -----

std::size_t human_count(const HuntRoom& room);
std::size_t bot_count(const HuntRoom& room);
// The seat taker of the pump: a slot reserved for a joining human, none when the room is full.
std::optional<std::size_t> admit_hunter(HuntRoom& room);
void fill_bots(HuntRoom& room);
void trim_bots(HuntRoom& room, std::size_t keep);
void forget_seat(HuntRoom& room, std::size_t slot);
void grow_seat_tables(HuntRoom& room, std::size_t slot);
// DaskBot, PirlBot, DaskBot 2, PirlBot 2 … for ranks 0..7; rank 8 for any other name.
std::string bot_name(std::size_t rank);
std::size_t bot_name_rank(std::string_view name);
std::size_t pick_bot_to_drop(const HuntRoom& room);

// ----- the loop -----

void handle_event(HuntRoom& room, const network_deathmatch::DmEvent& event);
Humans humans_mask(const HuntRoom& room);
// Grace and grudge before the step at tick t0, from the previous step's hits.
void update_grace(HuntRoom& room, const Humans& humans, std::uint64_t t0);
// How the bot in `slot` sees the seats now.
simulation::hunt::BotSeatView bot_seat_view(const HuntRoom& room, const Humans& humans, std::size_t slot,
                                            const std::array<std::uint8_t, SLOTS>& chasers, std::uint64_t t0);
// The history entry of the tick a human's shot is judged at, as the poses the shooter saw; none for now.
std::optional<simulation::deathmatch::PoseList> rewound_poses(const HuntRoom& room, const HuntSeat& seat,
                                                             std::uint64_t t0);
void record_history(HuntRoom& room);
// One hunt tick: the humans' queued inputs, the house hunters' driving, the hunt's step, the feeds.
void step(HuntRoom& room);
// A tick of the loop: unconfirmed reservations dropped, the step, the snapshots when due.
void tick(HuntRoom& room);
// One loop turn at `now`: pump, events, the due ticks (at most 12).
void turn(HuntRoom& room, const network::Instant& now);

// ----- snapshots -----

// Which players the recipient may know of now: seen (chest or head in the clear) or heard running within
// 14 m, this tick or in the 43 before; updates its memory row.
std::vector<std::uint8_t> visible_players(std::size_t recipient, const simulation::deathmatch::DeathmatchSim& sim,
                                          std::vector<deathmatch_room::Seen>& row, const world::Arena& sight_arena);
network_deathmatch::MonsterWire monster_wire(const simulation::monster::Monster& monster);
network_deathmatch::HuntWire hunt_wire_for(const HuntRoom& room, std::size_t recipient, bool board_due);
// One recipient's state text ({"ack":…,"dm":{…},"hunt":{…}}); updates its sight memory.
std::string recipient_state(HuntRoom& room, std::size_t recipient, bool board_due);
void send_snapshots(HuntRoom& room);

}  // namespace hunt_room
