// What each human is sent every third tick: the hunters it can see (or saw within 44 ticks, or hears
// running nearby), the knives it can see, the stuck knives, the kill feed, the monsters, the piles within
// 60 m, its own loot and banking progress, the hunt feed and, when due, both boards.

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "game/rooms/board.h"
#include "game/simulation/snapshot.h"
#include "proto/network/messages.h"
#include "proto/network_deathmatch/room_wire.h"
#include "server/hunt_room/room.h"

namespace hunt_room {

namespace {

using simulation::hunt::HuntMonster;

constexpr std::uint64_t LOOT_TICKS = simulation::hunt::LOOT_TICKS;
constexpr std::uint64_t BANK_TICKS = simulation::hunt::BANK_TICKS;

network::Point point_of(glm::vec3 v) { return {v.x, v.y, v.z}; }

// Turns a start tick into a fraction of the whole duration for a progress bar. No start gives 0, a
// start later than now counts as nothing waited instead of wrapping the unsigned subtraction, and
// a finished wait stays at 1. Waiting 30 ticks of 120 gives 0.25.
float progress(std::optional<std::uint64_t> since, std::uint64_t now, std::uint64_t whole) {
  if (!since) return 0;
  const std::uint64_t waited = now > *since ? now - *since : 0;
  return std::min(static_cast<float>(waited) / static_cast<float>(whole), 1.0f);
}

network_deathmatch::HuntLine wire_line(const simulation::hunt::HuntLine& line) {
  using namespace simulation::hunt::line;
  if (const auto* l = std::get_if<MonsterKilledHunter>(&line)) {
    return network_deathmatch::MonsterKilledHunter{static_cast<wire::MonsterKind>(l->kind), l->seat};
  }
  if (const auto* l = std::get_if<HunterKilledMonster>(&line)) {
    return network_deathmatch::HunterKilledMonster{static_cast<wire::MonsterKind>(l->kind), l->seat};
  }
  // The last alternative is taken without a test, so std::get throws std::bad_variant_access if a
  // new kind of line reaches it. A new kind needs its own branch above.
  const auto& b = std::get<Banked>(line);
  return network_deathmatch::Banked{b.seat, b.amount};
}

network_deathmatch::SeatWire seat_wire(const simulation::deathmatch::DeathmatchSim& sim, std::size_t slot) {
  const auto& p = sim.player(slot);
  network_deathmatch::SeatWire w;
  w.seat = static_cast<std::uint8_t>(slot);
  w.spawn_shield = p.spawn_protection;
  w.respawn = p.respawn_timer;
  w.fighter = simulation::quantize_fighter(p.fighter);
  // The killer stays unset for a player nobody has killed, so the wire can tell that apart from
  // seat 0.
  if (p.killed_by) w.killer = static_cast<std::uint8_t>(*p.killed_by);
  return w;
}

// The ray test takes a unit direction and a length, hence the division by d. Points closer than
// 1e-4 return early as clear, since dividing by a distance near zero would give a useless
// direction.
bool clear_line(const world::Arena& arena, glm::vec3 from, glm::vec3 to) {
  const float d = glm::distance(from, to);
  return d < 1e-4f || !arena.ray_blocked(from, (to - from) / d, d);
}

constexpr float EAR_RANGE = 14.0f;
constexpr float RUN_SCOPED = simulation::AUDIBLE_SCOPED_SPEED;
constexpr float RUN_KNIFE = simulation::AUDIBLE_KNIFE_SPEED;
constexpr float RUN = simulation::AUDIBLE_RUN_SPEED;
// At 144 ticks a second this is about 0.31 s.
constexpr std::uint64_t SEEN_TICKS = 44;

// Speed is measured in the horizontal plane, so falling or climbing adds nothing. The fighter must
// be alive, on the ground and standing, and the scope's threshold wins over the knife's when both
// apply. Speed must exceed the threshold, while a distance of exactly EAR_RANGE still counts.
bool heard(const simulation::Fighter& other, const simulation::Fighter& me) {
  if (other.health == 0 || !other.grounded || other.crouched) return false;
  const float threshold = other.scope != 0 ? RUN_SCOPED : (other.knife_out ? RUN_KNIFE : RUN);
  return std::hypot(other.velocity.x, other.velocity.z) > threshold && glm::distance(other.feet, me.feet) <= EAR_RANGE;
}

}  // namespace

// Returns one byte per slot, 1 for a player the recipient may be sent. The row is the recipient's
// own memory and must be kept by the caller between calls, because the tick of the last sighting
// is what bridges short losses of sight.
std::vector<std::uint8_t> visible_players(std::size_t recipient, const simulation::deathmatch::DeathmatchSim& sim,
                                          std::vector<deathmatch_room::Seen>& row, const world::Arena& sight_arena) {
  const std::uint64_t now = sim.tick;
  std::vector<std::uint8_t> mask(sim.players.size(), 0);
  if (row.size() < sim.players.size()) row.resize(sim.players.size());
  const simulation::Fighter& me = sim.player(recipient).fighter;
  const glm::vec3 eye = simulation::eye_point(me);
  for (std::size_t i = 0; i < sim.players.size(); ++i) {
    if (i == recipient) {
      mask[i] = 1;
      continue;
    }
    // An emptied slot loses its memory, so a later occupant does not inherit a sighting of the
    // player before it.
    if (!sim.players[i]) {
      row[i] = deathmatch_room::Seen{};
      continue;
    }
    const simulation::Fighter& other = sim.players[i]->fighter;
    // Chest and head are tested separately, with lower heights for a crouched player, so someone
    // whose chest is behind cover still shows when the head is in line.
    const glm::vec3 chest = other.feet + glm::vec3(0, other.crouched ? 0.8125f : 1.25f, 0);
    const glm::vec3 head = other.feet + glm::vec3(0, other.crouched ? 1.053f : 1.62f, 0);
    if (clear_line(sight_arena, eye, chest) || clear_line(sight_arena, eye, head) || heard(other, me)) {
      row[i] = deathmatch_room::Seen{true, now};
    }
    // A player last noticed at tick 100 is still sent at tick 143 (43 ticks) and dropped at 144
    // (44 ticks). The inner comparison keeps the unsigned subtraction from wrapping.
    mask[i] = row[i].set && (now > row[i].tick ? now - row[i].tick : 0) < SEEN_TICKS ? 1 : 0;
  }
  return mask;
}

network_deathmatch::MonsterWire monster_wire(const simulation::monster::Monster& m) {
  network_deathmatch::MonsterWire w;
  w.kind = static_cast<std::uint8_t>(m.kind);
  w.clip = static_cast<std::uint8_t>(m.clip);
  w.clip_time = m.time;
  w.position = point_of(m.position);
  w.heading = m.yaw;
  // Health is sent as a fraction of a full value chosen by kind: a Strider with 600 hp gives 0.25,
  // and 350 hp gives the same for any other kind. The clamp keeps overkill and surplus hp within 0
  // to 1.
  const float full = m.kind == MonsterKind::Strider ? 2400.0f : 1400.0f;
  w.health = std::clamp(m.hp / full, 0.0f, 1.0f);
  w.dying = m.is_dead();
  return w;
}

network_deathmatch::HuntWire hunt_wire_for(const HuntRoom& room, std::size_t recipient, bool board_due) {
  const HuntSim& hunt = room.hunt;
  const std::uint64_t now = hunt.dm.tick;
  network_deathmatch::HuntWire w;
  for (const HuntMonster& m : hunt.monsters) {
    // A monster without hp stays in the snapshot until dead_for reaches DEAD_MONSTER_SHOWN, which
    // leaves the client time to show the death.
    if (!(m.body.hp > 0) && m.body.dead_for >= DEAD_MONSTER_SHOWN) continue;
    w.monsters.push_back(monster_wire(m.body));
  }
  const bool placed = hunt.dm.taken(recipient);
  const glm::vec3 here = placed ? hunt.dm.player(recipient).fighter.feet : glm::vec3(0.0f);
  for (const auto& t : hunt.trophies) {
    // A recipient without a fighter has no position to measure from, so the distance filter is
    // skipped and the zero vector above is never used.
    if (placed && glm::distance(t.position, here) > TROPHY_SIGHT) continue;
    w.trophies.push_back({t.id, point_of(t.position), t.value});
  }
  if (placed && recipient < hunt.hunters.size()) {
    const auto& h = hunt.hunters[recipient];
    w.me.carrying = h.carried;
    w.me.banked = h.banked;
    // The loot state is an optional record, so its start tick is lifted into an optional of its
    // own to share the bar calculation with banking.
    w.me.looting = progress(h.looting ? std::optional(h.looting->since) : std::nullopt, now, LOOT_TICKS);
    w.me.extracting = progress(h.holding, now, BANK_TICKS);
  }
  for (const HuntFeedEntry& e : room.hunt_feed) w.feed.push_back(wire_line(e.line));
  // The board is left unset when not due, which differs from sending an empty one.
  if (board_due) {
    std::vector<network_deathmatch::HuntBoardRow> rows;
    for (std::size_t s = 0; s < hunt.dm.players.size() && s < hunt.hunters.size(); ++s) {
      if (!hunt.dm.taken(s)) continue;
      const auto& h = hunt.hunters[s];
      rows.push_back({static_cast<std::uint8_t>(s), h.banked, h.carried, h.monster_kills});
    }
    w.board = std::move(rows);
  }
  return w;
}

std::string recipient_state(HuntRoom& room, std::size_t recipient, bool board_due) {
  const auto& sim = room.hunt.dm;
  // The outer table must grow before the reference to the recipient's row is taken, since a later
  // resize could move the rows and leave it dangling. Using recipient + 1 keeps the index valid
  // even past the player table.
  if (room.sight_memory.size() < std::max(sim.players.size(), recipient + 1)) {
    room.sight_memory.resize(std::max(sim.players.size(), recipient + 1));
  }
  auto& row = room.sight_memory[recipient];
  const simulation::Fighter& me = sim.player(recipient).fighter;
  std::vector<std::uint8_t> mask = visible_players(recipient, sim, row, room.sight_arena);
  const auto& mine = sim.player(recipient);
  // A dead recipient also sees its killer, wherever that player is. This comes after the mask is
  // built, so it leaves the sight memory untouched.
  if (me.health == 0 && mine.killed_by && *mine.killed_by < mask.size()) mask[*mine.killed_by] = 1;

  network_deathmatch::RoomState state;
  state.ack = room.seats[recipient] ? room.seats[recipient]->buffer.last.seq : 0;
  auto& dm = state.dm;
  dm.map = sim.map;
  dm.phase = static_cast<wire::Phase>(sim.phase);
  dm.tick = sim.tick;
  dm.clock = sim.countdown;
  dm.elapsed = sim.elapsed;
  for (std::size_t s = 0; s < sim.players.size(); ++s) {
    if (mask[s] && sim.taken(s)) dm.seats.push_back(seat_wire(sim, s));
  }
  for (const FragEntry& e : room.frag_feed) dm.feed.push_back({e.tick, e.killer, e.victim, e.head, e.knife});
  const glm::vec3 eye = simulation::eye_point(me);
  for (const auto& k : sim.knives) {
    // A knife is shown through its owner or on its own, so one thrown from behind cover appears
    // once it comes into view. The recipient's own knives pass the first test, as its own mask
    // entry is 1.
    const bool shown = (k.owner < mask.size() && mask[k.owner]) || clear_line(room.sight_arena, eye, k.position);
    if (shown) dm.knives.push_back({k.owner, k.serial, point_of(k.position), point_of(k.velocity), k.age});
  }
  for (const auto& m : sim.knife_marks) {
    dm.knife_marks.push_back({m.owner, m.serial, point_of(m.point), point_of(m.direction)});
  }
  if (board_due) {
    std::vector<network_deathmatch::BoardRow> rows = rooms::board_rows(sim);
    for (auto& r : rows) r.name = r.seat < room.names.size() ? room.names[r.seat] : std::string();
    dm.board = std::move(rows);
  }
  state.hunt = hunt_wire_for(room, recipient, board_due);
  return network_deathmatch::write_room_state(state);
}

void send_snapshots(HuntRoom& room) {
  const auto& sim = room.hunt.dm;
  // Decided once before the loop, so every recipient of this round gets the boards or none does.
  // The changed flag is cleared after the loop for the same reason.
  const bool board_due = room.changed || sim.tick % BOARD_EVERY == 0;
  for (std::size_t r = 0; r < room.seats.size(); ++r) {
    if (!room.seats[r] || !sim.taken(r)) continue;
    // The state is built once per seat, because it depends on what that seat sees, and then goes
    // to each peer holding the seat.
    const std::string state = recipient_state(room, r, board_due);
    for (const auto& peer : room.server.peers) {
      if (peer.seat != r) continue;
      deathmatch_room::send_to_address(room.server.peers, room.server.socket.socket, peer.addr, peer.token, state,
                                       sim.tick);
    }
  }
  if (board_due) room.changed = false;
}

}  // namespace hunt_room
