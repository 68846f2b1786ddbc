// Seat bookkeeping: humans reserve a slot when admitted and take it when their Joined event arrives; house
// hunters fill up to the wanted number while a human plays, and the last-named goes first.

#include <algorithm>
#include <cstdio>

#include "server/hunt_room/room.h"

namespace hunt_room {

namespace {

// The slot's traces in the hunt and the room, without the per-slot tables.
void restage(HuntRoom& room) {
  // Rebuilds the staged hunt and drops the feeds, sight memory and poses that belonged to the
  // previous one.
  room.hunt = HuntSim::staged(room.arena);
  room.frag_feed.clear();
  room.hunt_feed.clear();
  room.sight_memory.clear();
  room.history.clear();
  room.changed = true;
}

bool names_slot(const simulation::hunt::HuntLine& line, std::size_t slot) {
  return std::visit([slot](const auto& l) { return l.seat == slot; }, line);
}

}  // namespace

// A reserved slot counts as a human, so a place promised to someone still joining is not given
// away or filled by a bot.
std::size_t human_count(const HuntRoom& room) {
  return static_cast<std::size_t>(std::ranges::count_if(room.seats, [](const auto& s) { return s.has_value(); })) +
         room.reserved.size();
}

std::size_t bot_count(const HuntRoom& room) {
  return static_cast<std::size_t>(std::ranges::count_if(room.bots, [](const auto& b) { return b.has_value(); }));
}

// Even ranks are DaskBot and odd ones PirlBot: rank 5 gives 5 / 2 + 1 = 3, so "PirlBot 3".
std::string bot_name(std::size_t rank) {
  const std::string base = rank % 2 == 0 ? "DaskBot" : "PirlBot";
  return rank < 2 ? base : base + " " + std::to_string(rank / 2 + 1);
}

std::size_t bot_name_rank(std::string_view name) {
  for (std::size_t rank = 0; rank < SLOTS; ++rank) {
    if (name == bot_name(rank)) return rank;
  }
  return SLOTS;
}

// Grows the three tables to one size and never shrinks them, so a slot valid in one is valid in
// all.
void grow_seat_tables(HuntRoom& room, std::size_t slot) {
  const std::size_t size = std::max(room.seats.size(), slot + 1);
  room.seats.resize(size);
  room.bots.resize(size);
  room.names.resize(size);
}

void forget_seat(HuntRoom& room, std::size_t slot) {
  for (auto& row : room.sight_memory) {
    if (slot < row.size()) row[slot] = deathmatch_room::Seen{};
  }
  if (slot < SLOTS) {
    room.grace_pending[slot] = false;
    room.grace_until[slot] = 0;
    room.grudge[slot] = {};
    // The line above clears the slot's grudges as shooter, this one those held against it as a
    // target.
    for (auto& row : room.grudge) row[slot] = false;
  }
  hunter_ai::reset_slot(room.ai, slot);
  for (auto& bot : room.bots) {
    if (bot) hunter_ai::forget_seat(*bot, slot);
  }
  for (monster_ai::Question& q : room.commander.in_flight) std::erase(q.offered, slot);
  std::erase_if(room.frag_feed, [slot](const FragEntry& e) { return e.killer == slot || e.victim == slot; });
  std::erase_if(room.hunt_feed, [slot](const HuntFeedEntry& e) { return names_slot(e.line, slot); });
}

// The highest name rank goes first, and on a tie the higher slot. Without bots it returns 0, so
// the caller must know there is one, as trim_bots does from its count.
std::size_t pick_bot_to_drop(const HuntRoom& room) {
  std::size_t best = 0;
  std::size_t best_rank = 0;
  bool found = false;
  for (std::size_t slot = 0; slot < room.bots.size(); ++slot) {
    if (!room.bots[slot]) continue;
    const std::size_t rank = bot_name_rank(room.names[slot]);
    if (!found || rank > best_rank || (rank == best_rank && slot > best)) {
      best = slot;
      best_rank = rank;
      found = true;
    }
  }
  return best;
}

void trim_bots(HuntRoom& room, std::size_t keep) {
  while (bot_count(room) > keep) {
    const std::size_t slot = pick_bot_to_drop(room);
    simulation::hunt::remove_hunter(room.hunt, slot);
    room.bots[slot].reset();
    room.names[slot].clear();
    forget_seat(room, slot);
    room.changed = true;
  }
}

void fill_bots(HuntRoom& room) {
  const std::size_t humans = human_count(room);
  // With 3 house hunters, one human gets 3, two get 2 and four get none. The inner min keeps the
  // unsigned subtraction from wrapping.
  const std::size_t wanted = humans == 0 ? 0 : room.house_hunters - std::min(room.house_hunters, humans - 1);
  const std::size_t target = std::min(SLOTS - std::min(SLOTS, humans), wanted);
  trim_bots(room, target);
  while (bot_count(room) < target) {
    const std::optional<std::size_t> slot = simulation::hunt::add_hunter(room.hunt, room.arena);
    // A full hunt ends the filling; otherwise the loop would never reach its target.
    if (!slot) return;
    grow_seat_tables(room, *slot);
    std::size_t rank = 0;
    // Finds the lowest rank not in use: beside DaskBot and DaskBot 2 the next one is PirlBot.
    for (; rank < SLOTS; ++rank) {
      bool used = false;
      for (std::size_t s = 0; s < room.bots.size(); ++s) used = used || (room.bots[s] && bot_name_rank(room.names[s]) == rank);
      if (!used) break;
    }
    room.bots[*slot] = hunter_ai::new_bot(*slot);
    room.names[*slot] = bot_name(rank == SLOTS ? 0 : rank);
    forget_seat(room, *slot);
    room.changed = true;
  }
}

std::optional<std::size_t> admit_hunter(HuntRoom& room) {
  const std::size_t humans = human_count(room);
  if (humans >= SLOTS) return std::nullopt;
  // The first to enter an empty staged room gets the scene from its start.
  if (room.staged && room.hunt.dm.player_count() == 0) restage(room);
  // Make room for the newcomer before claiming a slot.
  trim_bots(room, std::min(MAX_HOUSE_HUNTERS - std::min(MAX_HOUSE_HUNTERS, humans),
                           room.house_hunters - std::min(room.house_hunters, humans)));
  const std::optional<std::size_t> slot = simulation::hunt::add_hunter(room.hunt, room.arena);
  if (slot) {
    grow_seat_tables(room, *slot);
    room.bots[*slot].reset();
    room.names[*slot].clear();
    forget_seat(room, *slot);
    // Reserved before fill_bots runs, or the first human would not be counted and no house hunters
    // would come in.
    room.reserved.push_back(*slot);
  }
  fill_bots(room);
  return slot;
}

}  // namespace hunt_room
