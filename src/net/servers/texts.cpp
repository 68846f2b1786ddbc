/*
 * Answers questions about the server entries and their status replies: where the selection moves,
 * which pyramid is busiest, which match to watch and what text a line shows. An entry's ladder
 * place, worked out afresh from its port and listed pyramid, is what these choices compare.
 * Statuses pair with entries by index, and a shorter status list leaves the remaining entries
 * without an answer. Nothing is kept between calls; only the selection step changes the list it is
 * handed.
 */
#include "net/servers/texts.h"

#include <array>
#include <cstdio>

#include "base/posix/env.h"
#include "base/text/fold.h"
#include "game/ladder/ladder.h"
#include "proto/network_deathmatch/messages.h"

namespace servers {

namespace {

// Indexed by the numeric value of MapId, so the order must follow that enum.
constexpr std::array<std::string_view, 14> SHORT_MAP_NAMES = {
    "COURTYARD", "SWITCHYARD", "OBSERVATORY", "BREAKWATER",  "SHUTTLE",     "CABLE SPAN",   "CLERESTORY",
    "THE LOCK",  "WELL COURT", "LIGHT WELL",  "GALLERY",     "GRAND COURT", "VALLEY",       "VIREZUV EDERA"};

// A room of the ladder or a plain duel server (the protocols the ladder has spoken).
bool up(const std::optional<network::StatusReply>& s) { return s && (s->protocol == 6 || s->protocol == 7); }

// Rooms this client plays: the duel and ladder rooms, and the deathmatch and hunt rooms.
bool playable(std::uint16_t protocol) {
  return protocol == 6 || protocol == 7 || protocol == network_deathmatch::DEATHMATCH_STATUS_PROTOCOL ||
         protocol == network_deathmatch::HUNT_STATUS_PROTOCOL;
}

bool plain(const ServerEntry& e) { return entry_slot(e).pyramid == ladder::NO_PYRAMID; }

std::string room_address(const char* variable, std::uint16_t port) {
  if (const std::optional<std::string> value = posix::env_var(variable)) {
    // The view points into value, so the result is copied out before value goes away.
    const std::string_view trimmed = text::trim_space(*value);
    if (!trimmed.empty()) return std::string(trimmed);
  }
  return std::string(default_server_host()) + ":" + std::to_string(port);
}

}  // namespace

std::string_view short_map_name(MapId map) {
  const auto i = static_cast<std::size_t>(map);
  // A map number past the table shows the first name instead of reading out of bounds.
  return i < SHORT_MAP_NAMES.size() ? SHORT_MAP_NAMES[i] : std::string_view("COURTYARD");
}

std::uint8_t pyramid_mode(const ServerEntry& entry) { return entry.mode ? static_cast<std::uint8_t>(*entry.mode) : 255; }

LadderSlot entry_slot(const ServerEntry& entry) { return ladder::slot_of_port(entry.port, pyramid_mode(entry)); }

void step_selection(ServerList& list, bool forward) {
  const std::size_t n = list.entries.size();
  if (n == 0) return;
  const std::size_t s = list.selected;
  // Going back is going forward n - 1 places modulo n, which keeps the unsigned arithmetic from
  // dropping below zero: with 5 entries and index 1, k = 1 gives (1 + 4) % 5 = 0 and k = 2 gives
  // (1 + 8) % 5 = 4.
  const std::size_t step = forward ? 1 : n - 1;
  const bool in_pyramid = s < n && !plain(list.entries[s]);
  // Duel is only a filler here: p is not read when a plain server is selected.
  const Pyramid p = in_pyramid ? static_cast<Pyramid>(entry_slot(list.entries[s]).pyramid) : Pyramid::Duel;
  const std::size_t from = s < n ? s : s % n;
  // k runs up to n so that the start itself is tried last; a lone qualifying entry stays selected.
  for (std::size_t k = 1; k <= n; ++k) {
    const std::size_t c = (from + k * step) % n;
    const ServerEntry& e = list.entries[c];
    const bool qualifies = in_pyramid ? ladder::on_entry_floor(e.port, pyramid_mode(e), p) : plain(e);
    if (qualifies) {
      list.selected = c;
      return;
    }
  }
}

std::uint8_t busiest_pyramid(const std::vector<ServerEntry>& entries, const Statuses& statuses) {
  std::optional<Pyramid> best;
  std::size_t best_waiting = 0, best_busy = 0;
  for (const Pyramid p : ladder::ALL_PYRAMIDS) {
    bool has_entry = false;
    std::size_t waiting = 0, busy = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
      if (entry_slot(entries[i]).pyramid != static_cast<std::uint8_t>(p)) continue;
      // Set before the status check, so a pyramid whose rooms have not answered can still be
      // returned.
      has_entry = true;
      if (i >= statuses.size() || !up(statuses[i])) continue;
      const std::uint64_t humans = statuses[i]->players;
      if (humans == 1) ++waiting;
      else if (humans >= 2) ++busy;
    }
    if (!has_entry) continue;
    // Ties go to the later pyramid, except that duel is never passed over on a tie.
    const bool better = !best || waiting > best_waiting || (waiting == best_waiting && busy > best_busy) ||
                        (waiting == best_waiting && busy == best_busy && *best != Pyramid::Duel);
    // Waiting rooms outweigh busy ones: 2 waiting and 0 busy beat 1 waiting and 5 busy.
    if (better) {
      best = p;
      best_waiting = waiting;
      best_busy = busy;
    }
  }
  return best ? static_cast<std::uint8_t>(*best) : std::uint8_t{255};
}

std::string deathmatch_room_address() { return room_address("DEATHMATCH_ROOM", DEATHMATCH_ROOM_PORT); }
std::string hunt_room_address() { return room_address("HUNT_ROOM", HUNT_ROOM_PORT); }

std::string status_text(const std::optional<network::StatusReply>& status, bool first_pass_done) {
  if (!status) return first_pass_done ? "OFFLINE" : "CHECKING";
  if (!playable(status->protocol)) return "UPDATE REQUIRED";
  const std::string_view state = status->players == 0                 ? "OPEN"
                                 : status->players < status->capacity ? "WAITING"
                                                                       : "IN MATCH";
  char text[96];
  // A string_view need not end in NUL, hence the explicit lengths. One player of two on map 0
  // gives "1/2  WAITING  /  COURTYARD".
  std::snprintf(text, sizeof text, "%llu/%llu  %.*s  /  %.*s", static_cast<unsigned long long>(status->players),
                static_cast<unsigned long long>(status->capacity), static_cast<int>(state.size()), state.data(),
                static_cast<int>(short_map_name(status->map).size()), short_map_name(status->map).data());
  return text;
}

bool live_match(const std::optional<network::StatusReply>& status) { return up(status) && status->players == 2; }

std::optional<std::size_t> pick_live_room(const std::vector<ServerEntry>& entries, const Statuses& statuses,
                                          std::uint8_t pyramid_filter) {
  const auto rank = [&](std::size_t i) -> std::uint8_t {
    // The status is dereferenced unchecked, so rank may run only after live_match has accepted
    // index i.
    if (statuses[i]->tier != 0) return statuses[i]->tier;
    const std::uint8_t floor = entry_slot(entries[i]).floor;
    return floor != 0 ? floor : 1;
  };
  std::optional<std::size_t> best;
  std::uint8_t best_rank = 0;
  for (std::size_t i = 0; i < entries.size() && i < statuses.size(); ++i) {
    if (!live_match(statuses[i])) continue;
    if (pyramid_filter != 255 && (plain(entries[i]) || entry_slot(entries[i]).pyramid != pyramid_filter)) continue;
    const std::uint8_t r = rank(i);
    // The <= lets a later entry with the same port replace the earlier one. Rank 3 on port 7802
    // loses to rank 3 on 7801, and both lose to rank 4 on any port.
    if (!best || r > best_rank || (r == best_rank && entries[i].port <= entries[*best].port)) {
      best = i;
      best_rank = r;
    }
  }
  return best;
}

std::string room_label(const std::vector<ServerEntry>& entries, std::size_t index) {
  if (index >= entries.size()) return {};
  const ServerEntry& e = entries[index];
  const LadderSlot slot = entry_slot(e);
  if (slot.pyramid == ladder::NO_PYRAMID) return e.name;
  return ladder::floor_name(static_cast<Pyramid>(slot.pyramid), slot.floor) + " / ROOM " + std::to_string(slot.room);
}

}  // namespace servers
