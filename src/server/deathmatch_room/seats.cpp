// Seat bookkeeping: humans take seats as they join, pushing out the highest bot when the room is at its
// target; bots fill every seat up to the target.

#include <algorithm>
#include <array>
#include <cstdio>

#include "server/deathmatch_room/room.h"

namespace deathmatch_room {

namespace {

constexpr std::array<std::string_view, 8> SERVICE_BOT_NAMES = {"VANGUARD", "CANOPY", "GLACIER", "NIGHTFALL",
                                                               "FREIGHT",  "HEIRLOOM", "WRAITH", "ARCTIC"};

// A seat is human exactly when its link is set; bots and empty seats have none.
std::size_t humans(const DeathmatchRoom& room) {
  return static_cast<std::size_t>(std::ranges::count_if(room.links, [](const auto& l) { return l.has_value(); }));
}

// Steps 3 and 4 of giving a seat up, which the bot filler repeats: the simulation's per-step records and
// the bots' references to the seat.
void forget_in_sim_and_bots(DeathmatchRoom& room, std::size_t seat) {
  // These records name fighters by seat number, so any left behind would be credited to whoever
  // sits there next.
  std::erase_if(room.sim.hit_notices, [seat](const auto& h) { return h.attacker == seat || h.victim == seat; });
  std::erase_if(room.sim.frags, [seat](const auto& f) { return f.killer == seat || f.victim == seat; });
  for (auto& bot : room.bots) {
    if (!bot) continue;
    // The target is compared only for kind 1; dropping to kind 0 with replan set makes the bot
    // choose again rather than pursue the seat's next occupant.
    if (bot->decision && bot->decision->kind == 1 && bot->decision->target == seat) {
      bot->decision->kind = 0;
      bot->replan = true;
    }
    if (bot->attacker_known && bot->attacker == seat) bot->attacker_known = false;
  }
}

}  // namespace

std::string bot_name(std::size_t seat, bool decision_service) {
  char text[32];
  if (!decision_service) {
    std::snprintf(text, sizeof text, "BOT %02zu", seat);
    return text;
  }
  // 3 and 8 share no factor, so any eight consecutive seats get eight different names: seat 0
  // takes index 1, seat 1 index 4, seat 2 index 7.
  const std::string_view outfit = SERVICE_BOT_NAMES[(3 * seat + 1) % SERVICE_BOT_NAMES.size()];
  std::string name = "DASK " + std::string(outfit);
  // Names repeat every eight seats and the number tells them apart: seat 0 is "DASK CANOPY", seat
  // 8 "DASK CANOPY 2".
  if (seat >= 8) name += " " + std::to_string(seat / 8 + 1);
  return name;
}

void rename_bots(DeathmatchRoom& room) {
  for (std::size_t seat = 0; seat < room.bots.size(); ++seat) {
    if (room.bots[seat] && room.sim.taken(seat)) room.names[seat] = bot_name(seat, room.ai.configured());
  }
}

void setup_seat(DeathmatchRoom& room, std::size_t seat) {
  // The tables grow and never shrink, and all three end at the same length, so a seat valid in one
  // is valid in the others.
  const std::size_t size = std::max(room.links.size(), seat + 1);
  room.links.resize(size);
  room.bots.resize(size);
  room.names.resize(size);
}

// Clears what others remember of the seat. The fighter, link, bot memory and name are not touched
// here; seat_joiner removes those of a bot itself.
void remove_player(DeathmatchRoom& room, std::size_t seat) {
  if (seat < room.seen.size()) room.seen[seat].clear();
  // Sight memory runs both ways: the row above is what the seat saw, this column is what the
  // others saw of it.
  for (auto& row : room.seen) {
    if (seat < row.size()) row[seat] = Seen{};
  }
  room.ai.forget_seat(seat);
  forget_in_sim_and_bots(room, seat);
  std::erase_if(room.feed, [seat](const FeedEntry& e) { return e.killer == seat || e.victim == seat; });
}

std::optional<std::size_t> seat_joiner(DeathmatchRoom& room) {
  if (humans(room) >= MAX_SEATS) return std::nullopt;
  // One bot leaves for one human, so a room of 16 at target 16 stays at 16. With no bot left to
  // push out, the join below can take the room past its target.
  if (room.sim.player_count() >= room.target) {
    // The test compares before it decrements, so the unsigned index reaches seat 0 and stops
    // without wrapping into the loop body.
    for (std::size_t seat = room.bots.size(); seat-- > 0;) {
      if (!room.bots[seat]) continue;
      room.sim.remove(seat);
      room.bots[seat].reset();
      room.names[seat].clear();
      remove_player(room, seat);
      break;
    }
  }
  const std::optional<std::size_t> seat = room.sim.join(room.arena);
  if (!seat) return std::nullopt;
  setup_seat(room, *seat);
  room.bots[*seat].reset();
  remove_player(room, *seat);
  return seat;
}

void fill_with_bots(DeathmatchRoom& room) {
  while (room.sim.player_count() < room.target) {
    const std::optional<std::size_t> seat = room.sim.join(room.arena);
    // Without this return a refused join would loop forever, as the player count would no longer
    // rise.
    if (!seat) return;
    setup_seat(room, *seat);
    room.bots[*seat] = deathmatch_play::fresh_memory(*seat);
    room.names[*seat] = bot_name(*seat, room.ai.configured());
    room.ai.forget_seat(*seat);
    forget_in_sim_and_bots(room, *seat);
  }
}

}  // namespace deathmatch_room
