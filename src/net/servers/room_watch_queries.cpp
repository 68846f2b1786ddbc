/*
 * Answers the menus' questions from the worker's latest statuses. Each public method takes the
 * lock, wraps the entries and statuses in a View and scans it by index, so a returned index refers
 * to the caller's entry list. The helpers in the unnamed namespace take no lock and rely on the
 * caller holding it; the public methods share work through them and not through one another, since
 * std::mutex cannot be locked twice by one thread.
 */
#include <algorithm>

#include "game/ladder/ladder.h"
#include "net/servers/room_watch.h"

namespace servers {

namespace {

using Statuses = std::vector<std::optional<network::StatusReply>>;

// Holds a reference to the shared statuses, not a copy, so it must not outlive the lock. count is
// the smallest of the three sizes: asked 10, 8 entries and 5 statuses give 5, and status(i) needs
// i below it.
struct View {
  std::span<const ServerEntry> entries;
  const Statuses& statuses;
  std::size_t count = 0;  // entries that can qualify

  View(std::span<const ServerEntry> list, std::size_t asked, const Statuses& s)
      : entries(list), statuses(s), count(std::min({asked, list.size(), s.size()})) {}

  const std::optional<network::StatusReply>& status(std::size_t i) const { return statuses[i]; }
};

// 255 stands for an entry without a mode.
std::uint8_t mode_byte(const ServerEntry& e) { return e.mode ? static_cast<std::uint8_t>(*e.mode) : std::uint8_t{255}; }

LadderSlot place(const ServerEntry& e) { return ladder::slot_of_port(e.port, mode_byte(e)); }

bool plain(const ServerEntry& e) { return place(e).pyramid == ladder::NO_PYRAMID; }

// On (p, floor); a plain room counts as duel floor 1 when `plain_as_duel` is set.
bool on_floor(const ServerEntry& e, Pyramid p, std::uint8_t floor, bool plain_as_duel) {
  const LadderSlot slot = place(e);
  if (slot.pyramid == ladder::NO_PYRAMID) return plain_as_duel && p == Pyramid::Duel && floor == 1;
  return slot.pyramid == static_cast<std::uint8_t>(p) && slot.floor == floor;
}

// A reply counts only with protocol 6 or 7; a missing reply is not up.
bool up(const std::optional<network::StatusReply>& s) { return s && (s->protocol == 6 || s->protocol == 7); }
bool free_seat(const network::StatusReply& s) { return s.players < s.capacity; }
// The status reply carries no bot count: every player counts as a human.
std::uint64_t humans(const network::StatusReply& s) { return s.players; }
// Looks at the player count alone, so a full room is occupied although open_room rejects it.
bool occupied(const std::optional<network::StatusReply>& s) { return s && s->players >= 1; }
// The capacity test keeps out a room reporting 0 of 0 seats.
bool empty_room(const std::optional<network::StatusReply>& s) { return up(s) && s->players == 0 && s->capacity > 0; }
bool open_room(const std::optional<network::StatusReply>& s) { return up(s) && free_seat(*s); }

std::uint8_t bottom_floor(Pyramid p) { return ladder::first_floor(p); }

// Returns the first open room of the floor in list order, passing over excluded indexes;
// occupied_only also passes over rooms without players.
std::optional<std::size_t> pick_open_room(const View& v, Pyramid p, std::uint8_t floor, std::span<const std::size_t> excluded,
                                          bool occupied_only) {
  for (std::size_t i = 0; i < v.count; ++i) {
    if (std::ranges::find(excluded, i) != excluded.end()) continue;
    if (!on_floor(v.entries[i], p, floor, true) || !open_room(v.status(i))) continue;
    if (occupied_only && v.status(i)->players < 1) continue;
    return i;
  }
  return std::nullopt;
}

// Two scans, so that a room with players beats an empty one listed earlier: with room 0 empty and
// room 1 holding one of two players, the result is 1.
std::optional<std::size_t> pick_waiting_first(const View& v, Pyramid p, std::uint8_t floor, std::span<const std::size_t> excluded) {
  if (auto waiting = pick_open_room(v, p, floor, excluded, true)) return waiting;
  return pick_open_room(v, p, floor, excluded, false);
}

// Builds the list that entry_candidates returns and cycle_candidate steps through. With ports 7001
// empty, 7003 occupied and 7000 empty it is {1, 2}: the occupied room, then the empty one with the
// lowest port. Equal ports keep the earlier entry.
std::vector<std::size_t> candidates(const View& v, Pyramid p, std::uint8_t floor) {
  std::vector<std::size_t> list;
  std::optional<std::size_t> lowest_empty;
  for (std::size_t i = 0; i < v.count; ++i) {
    if (!on_floor(v.entries[i], p, floor, true)) continue;
    if (occupied(v.status(i))) list.push_back(i);
    else if (empty_room(v.status(i)) && (!lowest_empty || v.entries[i].port < v.entries[*lowest_empty].port)) lowest_empty = i;
  }
  if (lowest_empty) list.push_back(*lowest_empty);
  if (!list.empty()) return list;
  // Reached when no room of the floor is occupied or empty and up, for example before the first
  // pass. The braces make a list holding the index i.
  for (std::size_t i = 0; i < v.count; ++i)
    if (on_floor(v.entries[i], p, floor, true)) return {i};
  return list;
}

}  // namespace

// Returns a copy, so the caller can read it after the lock is released.
std::vector<std::optional<network::StatusReply>> RoomWatch::snapshot() const {
  const std::lock_guard guard(shared->lock);
  return shared->statuses;
}

EntryStatus RoomWatch::entry_status(std::size_t index) const {
  const std::lock_guard guard(shared->lock);
  EntryStatus out;
  out.first_pass_done = shared->probed;
  // An index past the list leaves status empty, while first_pass_done is still reported.
  if (index < shared->statuses.size()) out.status = shared->statuses[index];
  return out;
}

std::vector<PyramidSummary> RoomWatch::pyramid_summary(std::span<const ServerEntry> entries, std::size_t count) const {
  const std::lock_guard guard(shared->lock);
  const View v(entries, count, shared->statuses);
  std::vector<PyramidSummary> out;
  // Bounded by the entries, not the statuses: a pyramid whose rooms have not answered still gets
  // its row, with zero counts.
  const std::size_t listed = std::min(count, entries.size());
  for (const Pyramid p : ladder::ALL_PYRAMIDS) {
    const auto in_pyramid = [&](const ServerEntry& e) { return place(e).pyramid == static_cast<std::uint8_t>(p); };
    if (std::none_of(entries.begin(), entries.begin() + static_cast<std::ptrdiff_t>(listed), in_pyramid)) continue;
    PyramidSummary sum;
    sum.pyramid = p;
    for (std::size_t i = 0; i < v.count; ++i) {
      if (!in_pyramid(entries[i]) || !up(v.status(i))) continue;
      const network::StatusReply& s = *v.status(i);
      // Rooms with 0, 1 and 2 players give one waiting room, one busy room and 3 players.
      if (humans(s) == 1) ++sum.waiting_rooms;
      if (humans(s) > 1) ++sum.busy_rooms;
      sum.players += s.players;
    }
    out.push_back(sum);
  }
  return out;
}

std::optional<std::size_t> RoomWatch::first_empty_room(std::span<const ServerEntry> entries, std::size_t count, Pyramid p,
                                                       std::uint8_t floor) const {
  const std::lock_guard guard(shared->lock);
  const View v(entries, count, shared->statuses);
  for (std::size_t i = 0; i < v.count; ++i)
    if (!plain(entries[i]) && on_floor(entries[i], p, floor, false) && empty_room(v.status(i))) return i;
  return std::nullopt;
}

// The room must also have a free seat, so one player in a one-seat room does not count.
bool RoomWatch::someone_waiting(std::span<const ServerEntry> entries, std::size_t count, Pyramid p, std::uint8_t floor) const {
  const std::lock_guard guard(shared->lock);
  const View v(entries, count, shared->statuses);
  for (std::size_t i = 0; i < v.count; ++i)
    if (on_floor(entries[i], p, floor, true) && open_room(v.status(i)) && humans(*v.status(i)) == 1) return true;
  return false;
}

std::optional<std::size_t> RoomWatch::pick_room(std::span<const ServerEntry> entries, std::size_t count, Pyramid p,
                                                std::uint8_t floor) const {
  const std::lock_guard guard(shared->lock);
  return pick_waiting_first(View(entries, count, shared->statuses), p, floor, {});
}

std::optional<std::size_t> RoomWatch::pick_entry_room(std::span<const ServerEntry> entries, std::size_t count, Pyramid p,
                                                      std::span<const std::size_t> excluded) const {
  const std::lock_guard guard(shared->lock);
  return pick_waiting_first(View(entries, count, shared->statuses), p, bottom_floor(p), excluded);
}

std::optional<std::size_t> RoomWatch::choose_room(std::span<const ServerEntry> entries, std::size_t count, Pyramid p,
                                                  std::uint8_t floor, bool prefer_waiting, std::size_t current) const {
  const std::lock_guard guard(shared->lock);
  const View v(entries, count, shared->statuses);
  if (floor == bottom_floor(p) && prefer_waiting) {
    // An index that matches no entry excludes nothing. If the current room is the only occupied
    // open one, this scan finds none and the next returns it.
    const std::size_t not_current[] = {current};
    if (auto other = pick_open_room(v, p, floor, not_current, true)) return other;
    if (auto any = pick_open_room(v, p, floor, {}, true)) return any;
  }
  return pick_waiting_first(v, p, floor, {});
}

std::vector<std::size_t> RoomWatch::entry_candidates(std::span<const ServerEntry> entries, std::size_t count, Pyramid p) const {
  const std::lock_guard guard(shared->lock);
  return candidates(View(entries, count, shared->statuses), p, bottom_floor(p));
}

std::optional<std::size_t> RoomWatch::cycle_candidate(std::span<const ServerEntry> entries, std::size_t count, Pyramid p,
                                                      std::size_t current, bool forward) const {
  const std::lock_guard guard(shared->lock);
  // Rebuilt on each call from the newest statuses, so the order may differ between two steps.
  const std::vector<std::size_t> list = candidates(View(entries, count, shared->statuses), p, bottom_floor(p));
  if (list.empty()) return std::nullopt;
  const auto at = std::ranges::find(list, current);
  if (at == list.end()) return list.front();
  const std::size_t k = static_cast<std::size_t>(at - list.begin());
  // Adding the size before subtracting 1 keeps the unsigned value from wrapping below zero: from
  // position 0 of 3, backward gives (0 + 3 - 1) % 3 = 2. A single candidate leads back to itself.
  return forward ? list[(k + 1) % list.size()] : list[(k + list.size() - 1) % list.size()];
}

}  // namespace servers
