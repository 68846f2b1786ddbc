// What each human is sent every third tick: the seats it can see (or saw within 44 ticks, or hears running
// nearby), the knives it can see, the stuck knives, the kill feed and, when due, the board.
//
// The parts every viewer shares are written once per snapshot tick; each viewer's text is assembled from
// them within the datagram limit. When a crowded view does not fit, parts are shed in a fixed order:
// knives (farthest first), then the board (the viewer owes it and gets it with the next snapshot that has
// room; owed for 48 ticks it outranks the seats), then other seats (farthest first). The header, the
// viewer's own seat, a dead viewer's killer, the feed and the stuck knives are never shed, and a board is
// sent whole or not at all.

#include <algorithm>
#include <cmath>

#include "game/rooms/board.h"
#include "game/simulation/geometry.h"
#include "game/simulation/snapshot.h"
#include "game/simulation/visibility.h"
#include "net/network_deathmatch/sending.h"
#include "proto/network/messages.h"
#include "proto/network_deathmatch/room_wire.h"
#include "proto/wire/text.h"
#include "server/deathmatch_room/room.h"

namespace deathmatch_room {

namespace {

using simulation::Fighter;

// Distances below this are treated as the same point, because clear_line divides by the distance
// to get the ray's direction.
constexpr float NEAR_ZERO = 1e-4f;
constexpr float EAR_RANGE = 14.0f;
// Horizontal speed a fighter must exceed to be heard while scoped. The next two apply with the
// knife out and otherwise; a scoped fighter is held to this one even with the knife out.
constexpr float RUN_SCOPED = 1.9303999f;
constexpr float RUN_KNIFE = 4.0538397f;
constexpr float RUN = 3.8607998f;
// Each viewer and slot pair gets the costlier body check in one of this many snapshots. At three
// ticks per snapshot that is every 18 ticks, shorter than the 44 ticks a sighting lasts, so a
// fighter found only by that check does not flicker out between two of them.
constexpr std::uint64_t BODY_CHECK_EVERY = 6;
constexpr float CHEST_CROUCHED = 0.8125f;
constexpr float CHEST_STANDING = 1.25f;
constexpr float HEAD_CROUCHED = 1.053f;
constexpr float HEAD_STANDING = 1.62f;

glm::vec3 eye_of(const Fighter& f) { return simulation::eye_point(f); }

// True when no wall of the arena lies between the two points. The ray is cut at the distance d, so
// whatever stands behind the target does not count.
bool clear_line(const world::Arena& arena, glm::vec3 from, glm::vec3 to) {
  const float d = simulation::distance(from, to);
  if (d < NEAR_ZERO) return true;
  return !arena.ray_blocked(from, (to - from) / d, d);
}

// Walls play no part here: only the target's own movement and the distance from feet to feet
// count, and exactly 14 units is still heard. At speed 3.9 and 10 units away a fighter with
// neither scope nor knife is heard (3.9 > 3.8608), while one with the knife out is not (3.9 <
// 4.0538).
bool heard(const Fighter& target, const Fighter& viewer) {
  if (target.health == 0 || !target.grounded || target.crouched) return false;
  const float threshold = target.scope != 0 ? RUN_SCOPED : (target.knife_out ? RUN_KNIFE : RUN);
  return simulation::horizontal_length(target.velocity) > threshold &&
         simulation::distance(target.feet, viewer.feet) <= EAR_RANGE;
}

// The items must already be serialised, as nothing is quoted or escaped here. Two items a and b
// give [a,b], and no items give [].
std::string list_text(const std::vector<std::string>& items) {
  std::string out = "[";
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i) out += ',';
    out += items[i];
  }
  out += ']';
  return out;
}

// The slot must be occupied, which snapshot_parts checks first. The killer stays unset when the
// player has none recorded.
network_deathmatch::SeatWire seat_wire(const DeathmatchSim& sim, std::size_t slot) {
  const auto& p = sim.player(slot);
  network_deathmatch::SeatWire w;
  w.seat = static_cast<std::uint8_t>(slot);
  w.spawn_shield = p.spawn_protection;
  w.respawn = p.respawn_timer;
  w.fighter = simulation::quantize_fighter(p.fighter);
  if (p.killed_by) w.killer = static_cast<std::uint8_t>(*p.killed_by);
  return w;
}

}  // namespace

// The header is serialised once with no seats and then cut at its keys, so that assemble can put
// each viewer's own parts between the pieces. The cuts depend on the order in which the writer
// puts the keys and on an empty seat list being written as "pl":[]. The board is left unset here;
// viewer_state fills it when the first viewer needs it.
SnapshotParts snapshot_parts(const DeathmatchRoom& room) {
  const DeathmatchSim& sim = room.sim;
  SnapshotParts parts;
  network_deathmatch::RoomState header;
  header.dm.map = sim.map;
  header.dm.phase = static_cast<wire::Phase>(sim.phase);
  header.dm.tick = sim.tick;
  header.dm.clock = sim.countdown;
  header.dm.elapsed = sim.elapsed;
  const std::string whole = network_deathmatch::write_room_state(header);
  // {"ack":0,"dm":{"el":…,"mp":…,"ph":…,"pl":[],"t":…,"tm":…}}
  const std::string dm = whole.substr(whole.find("\"dm\":") + 5, std::string::npos);
  const std::size_t mp = dm.find(",\"mp\":");
  const std::size_t pl = dm.find(",\"pl\":[]");
  // Position 0 is the opening brace, which assemble writes itself. For {"el":1.5,"mp":2 the comma
  // is at 9, so 8 characters from position 1 give "el":1.5 without any comma.
  parts.el = dm.substr(1, mp - 1);
  parts.mid = dm.substr(mp + 1, pl - mp - 1);
  // The 8 skips ,"pl":[] and the final 1 drops the outermost brace. The tail therefore begins with
  // a comma and still holds the brace that closes the dm object.
  parts.tail = dm.substr(pl + 8, dm.size() - (pl + 8) - 1);

  // Indexed by slot, with an empty string for a free slot; viewer_state does not pick free slots.
  parts.seats.resize(sim.players.size());
  for (std::size_t slot = 0; slot < sim.players.size(); ++slot) {
    if (sim.players[slot]) parts.seats[slot] = network_deathmatch::write_seat(seat_wire(sim, slot));
  }
  std::vector<std::string> items;
  for (const FeedEntry& e : room.feed) {
    items.push_back(network_deathmatch::write_frag({e.tick, e.killer, e.victim, e.head, e.knife}));
  }
  // With no entries the text stays empty rather than becoming [], and assemble takes that as the
  // sign to leave the key out.
  if (!items.empty()) parts.feed = list_text(items);
  items.clear();
  for (const auto& m : sim.knife_marks) {
    items.push_back(network_deathmatch::write_knife_mark(
        {m.owner, m.serial, {m.point.x, m.point.y, m.point.z}, {m.direction.x, m.direction.y, m.direction.z}}));
  }
  if (!items.empty()) parts.marks = list_text(items);
  // Knives stay separate because each viewer gets its own selection. The order must match
  // sim.knives, since the picks are indices into both lists.
  for (const auto& k : sim.knives) {
    parts.knives.push_back(network_deathmatch::write_knife({k.owner, k.serial, {k.position.x, k.position.y, k.position.z},
                                                            {k.velocity.x, k.velocity.y, k.velocity.z}, k.age}));
  }
  return parts;
}

namespace {

// Player names are filled in from the room. A row whose seat lies past the name list keeps the
// name it came with.
std::string board_text(const DeathmatchRoom& room) {
  std::vector<std::string> rows;
  for (network_deathmatch::BoardRow row : rooms::board_rows(room.sim)) {
    if (row.seat < room.names.size()) row.name = room.names[row.seat];
    rows.push_back(network_deathmatch::write_board_row(row));
  }
  return list_text(rows);
}

// One viewer's choice of parts.
struct ViewerPick {
  std::vector<std::size_t> seats;   // slots, ascending
  std::vector<std::size_t> knives;  // indices into the knife list, ascending
  bool board = false;
};

// Keys come out in alphabetical order, with optional ones left out altogether when they have no
// content. If the pick includes the board, parts.board must already be filled.
std::string assemble(const SnapshotParts& parts, std::uint64_t ack, const ViewerPick& pick) {
  std::string out;
  out.reserve(4096);
  out += "{\"ack\":";
  out += std::to_string(ack);
  out += ",\"dm\":{";
  if (pick.board) {
    out += "\"bd\":";
    out += *parts.board;
    out += ',';
  }
  out += parts.el;
  if (!parts.feed.empty()) {
    out += ",\"fd\":";
    out += parts.feed;
  }
  if (!parts.marks.empty()) {
    out += ",\"km\":";
    out += parts.marks;
  }
  if (!pick.knives.empty()) {
    out += ",\"kn\":[";
    for (std::size_t i = 0; i < pick.knives.size(); ++i) {
      if (i) out += ',';
      out += parts.knives[pick.knives[i]];
    }
    out += ']';
  }
  out += ',';
  out += parts.mid;
  out += ",\"pl\":[";
  for (std::size_t i = 0; i < pick.seats.size(); ++i) {
    if (i) out += ',';
    out += parts.seats[pick.seats[i]];
  }
  out += ']';
  // The tail closes the dm object and the brace after it closes the whole text.
  out += parts.tail;
  out += '}';
  return out;
}

// Sheds parts until the text fits `budget` bytes; true when the board was shed.
bool fit(const SnapshotParts& parts, std::uint64_t ack, ViewerPick& pick, const std::vector<std::size_t>& keep_seats,
         const std::vector<float>& seat_distance, const std::vector<float>& knife_distance, bool board_outranks_seats,
         std::size_t budget) {
  std::size_t size = assemble(parts, ack, pick).size();
  if (size <= budget) return false;
  // Works on a copy, so the loops below can erase from the pick while they walk the sorted list.
  // Equal distances keep their ascending order.
  auto farthest_first = [](std::vector<std::size_t> items, const std::vector<float>& distance) {
    std::ranges::stable_sort(items, [&](std::size_t a, std::size_t b) { return distance[a] > distance[b]; });
    return items;
  };
  for (const std::size_t k : farthest_first(pick.knives, knife_distance)) {
    if (size <= budget) return false;
    // The extra 1 stands for the separating comma. Two knives of 60 bytes take 129 bytes with
    // their key, but 61 + 61 + 8 = 130 are subtracted, so dropping the whole list makes the
    // estimate one byte too small. viewer_state makes up for this by measuring the written text.
    size -= parts.knives[k].size() + 1;
    std::erase(pick.knives, k);
    if (pick.knives.empty()) size -= 8;  // ,"kn":[]
  }
  bool board_shed = false;
  auto shed_board = [&] {
    if (size <= budget || !pick.board) return;
    size -= parts.board->size() + 6;  // "bd":…,
    pick.board = false;
    board_shed = true;
  };
  // A board that is not yet long overdue goes before any seat does. An overdue one goes last, and
  // only if dropping all the other seats was not enough.
  if (!board_outranks_seats) shed_board();
  std::vector<std::size_t> others;
  for (const std::size_t s : pick.seats) {
    if (std::ranges::find(keep_seats, s) == keep_seats.end()) others.push_back(s);
  }
  // Only the seats outside keep_seats are candidates, and those that remain keep their ascending
  // order.
  for (const std::size_t s : farthest_first(others, seat_distance)) {
    if (size <= budget) break;
    size -= parts.seats[s].size() + 1;
    std::erase(pick.seats, s);
  }
  if (board_outranks_seats) shed_board();
  return board_shed;
}

}  // namespace

// Builds one flag per slot and updates row, the viewer's memory of when it last saw each slot. The
// flag is read from that memory and not from the current test alone, which is how a fighter
// lingers after stepping behind a wall. Seen at tick 300, it is still included at 343 and gone at
// 344.
std::vector<std::uint8_t> sight_mask(std::size_t viewer, const DeathmatchSim& sim, std::vector<Seen>& row,
                                     const Fighter& me, const world::Arena& sight_arena) {
  const std::uint64_t t = sim.tick;
  std::vector<std::uint8_t> mask(sim.players.size(), 0);
  if (row.size() < sim.players.size()) row.resize(sim.players.size());
  const glm::vec3 eye = eye_of(me);
  for (std::size_t slot = 0; slot < sim.players.size(); ++slot) {
    if (slot == viewer) {
      mask[slot] = 1;
      continue;
    }
    if (!sim.players[slot]) {
      // Forgetting a vacated slot keeps its next occupant from being shown on the strength of the
      // previous one's sighting.
      row[slot] = Seen{};
      continue;
    }
    const Fighter& other = sim.players[slot]->fighter;
    const glm::vec3 chest = other.feet + glm::vec3(0.0f, other.crouched ? CHEST_CROUCHED : CHEST_STANDING, 0.0f);
    const glm::vec3 head = other.feet + glm::vec3(0.0f, other.crouched ? HEAD_CROUCHED : HEAD_STANDING, 0.0f);
    // The tests stop at the first success, so a visible chest costs a single ray.
    bool seen = clear_line(sight_arena, eye, chest) || clear_line(sight_arena, eye, head) || heard(other, me);
    // Adding viewer and slot spreads the checks over different snapshots. For viewer 1 and slot 3
    // at tick 300 the sum is 1 + 3 + 100 = 104, which is not divisible by 6; the check falls at
    // tick 312, where the sum is 108.
    if (!seen && (viewer + slot + t / SNAPSHOT_EVERY) % BODY_CHECK_EVERY == 0) {
      seen = visibility::sees_fighter_loose(sight_arena, me, other).seen;
    }
    if (seen) row[slot] = Seen{true, t};
    mask[slot] = row[slot].set && t - row[slot].tick < SEEN_TICKS ? 1 : 0;
  }
  return mask;
}

// Sends nothing when no peer has this address.
void send_to_address(const std::vector<network_deathmatch::DmPeer>& peers, const network::UdpSocket& socket,
                     const network::Address& to, std::string_view token, std::string_view state_text,
                     std::uint64_t tick) {
  const auto peer = std::ranges::find_if(peers, [&](const network_deathmatch::DmPeer& p) { return p.addr == to; });
  if (peer == peers.end()) return;
  network_deathmatch::send_text(socket, peer->addr, network::write_snapshot_message(token, tick, state_text));
}

// The viewer must have a link. Besides building the text, this updates the viewer's sightings and
// its owed board, and may fill parts.board for the viewers that follow, so it is meant to run once
// per viewer and snapshot.
std::string viewer_state(DeathmatchRoom& room, std::size_t viewer, SnapshotParts& parts, bool board_due,
                         std::size_t budget) {
  const DeathmatchSim& sim = room.sim;
  HumanLink& link = *room.links[viewer];
  if (room.seen.size() < sim.players.size()) room.seen.resize(sim.players.size());
  if (room.seen.size() <= viewer) room.seen.resize(viewer + 1);
  std::vector<Seen>& row = room.seen[viewer];
  if (row.size() < sim.players.size()) row.resize(sim.players.size());

  std::vector<std::uint8_t> mask(sim.players.size(), 0);
  std::vector<std::size_t> keep;
  glm::vec3 here{0.0f};
  // A viewer with no fighter in the simulation keeps an all-zero mask, so it gets no seats and no
  // knives.
  if (sim.taken(viewer)) {
    const auto& me = sim.player(viewer);
    here = me.fighter.feet;
    mask = sight_mask(viewer, sim, row, me.fighter, room.sight_arena);
    keep.push_back(viewer);
    // The killer is shown to its dead victim even when out of sight, and joins the kept seats so
    // that shedding cannot remove it.
    if (me.fighter.health == 0 && me.killed_by && *me.killed_by < mask.size()) {
      mask[*me.killed_by] = 1;
      keep.push_back(*me.killed_by);
    }
  }
  ViewerPick pick;
  std::vector<float> seat_distance(sim.players.size(), 0.0f);
  for (std::size_t slot = 0; slot < sim.players.size(); ++slot) {
    if (!mask[slot] || !sim.players[slot]) continue;
    pick.seats.push_back(slot);
    seat_distance[slot] = simulation::distance(sim.player(slot).fighter.feet, here);
  }
  std::vector<float> knife_distance(sim.knives.size(), 0.0f);
  for (std::size_t k = 0; k < sim.knives.size(); ++k) {
    const auto& knife = sim.knives[k];
    // A knife is shown if its owner is; the ray is needed only when the owner is hidden.
    bool shown = knife.owner < mask.size() && mask[knife.owner];
    if (!shown && sim.taken(viewer)) shown = clear_line(room.sight_arena, eye_of(sim.player(viewer).fighter), knife.position);
    if (!shown) continue;
    pick.knives.push_back(k);
    knife_distance[k] = simulation::distance(knife.position, here);
  }
  pick.board = board_due || link.board_owed_since.has_value();
  if (pick.board && !parts.board) parts.board = board_text(room);
  // A board first shed at tick 300 outranks the seats from tick 348 on.
  const bool outranks = link.board_owed_since && sim.tick >= *link.board_owed_since + BOARD_EVERY;
  const std::uint64_t ack = link.buffer.last.seq;
  // The shedding counts bytes ahead of writing (a separator more or less); the written text is checked
  // and, should it still be over, shed against a budget smaller by the excess.
  bool shed = false;
  std::string text;
  std::size_t aim = budget;
  for (int round = 0; round < 4; ++round) {
    // fit stands before the || so that it runs in every round, even after the board has been shed.
    // Parts dropped in one round stay dropped in the next.
    shed = fit(parts, ack, pick, keep, seat_distance, knife_distance, outranks, aim) || shed;
    text = assemble(parts, ack, pick);
    // With an aim of zero fit has already dropped all it may, so another round would change
    // nothing.
    if (text.size() <= budget || aim == 0) break;
    // If the budget is 1200 and the text comes to 1201, the next round aims for 1199. The std::min
    // keeps the unsigned value from wrapping below zero.
    aim -= std::min(aim, text.size() - budget);
  }
  if (pick.board) {
    link.board_owed_since.reset();
  } else if (shed && !link.board_owed_since) {
    // Only the first shedding sets the tick. Moving it each time would keep an owed board from
    // ever becoming overdue.
    link.board_owed_since = sim.tick;
  }
  return text;
}

// Measures the message around an empty state, with the same token and tick as the real one, so
// their lengths are counted exactly. Yields zero if the envelope alone fills the datagram.
std::size_t state_budget(std::string_view token, std::uint64_t tick) {
  const std::size_t envelope = network::write_snapshot_message(token, tick, "").size();
  return wire::MAX_DATAGRAM_BYTES > envelope ? wire::MAX_DATAGRAM_BYTES - envelope : 0;
}

void send_snapshots(DeathmatchRoom& room) {
  const DeathmatchSim& sim = room.sim;
  // Decided once before the loop, so every viewer of this snapshot is treated alike.
  const bool board_due = room.board_dirty || sim.tick % BOARD_EVERY == 0;
  std::optional<SnapshotParts> parts;
  for (std::size_t viewer = 0; viewer < room.links.size(); ++viewer) {
    if (!room.links[viewer]) continue;
    // The shared parts are built for the first human found, so a room without humans serialises
    // nothing.
    if (!parts) parts = snapshot_parts(room);
    const auto peer = std::ranges::find_if(room.server.peers, [viewer](const auto& p) { return p.seat == viewer; });
    const std::string token = peer == room.server.peers.end() ? std::string() : peer->token;
    const std::string state = viewer_state(room, viewer, *parts, board_due, state_budget(token, sim.tick));
    if (peer != room.server.peers.end()) {
      send_to_address(room.server.peers, room.server.socket.socket, peer->addr, token, state, sim.tick);
    }
  }
  // Can be cleared even if some viewer had its board shed, because that viewer's link remembers
  // the debt.
  if (board_due) room.board_dirty = false;
}

}  // namespace deathmatch_room
