/*
 * Chooses and changes the room a spectator watches. evaluate_watch starts status queries on
 * another thread, collects their answer in a later call, and then leaves, hops or joins by it. A
 * watch with a fixed address starts no query and only reconnects when its room is gone. Rooms and
 * statuses are matched by index throughout, so both lists have to keep the same order.
 */
#include "client/play/watch.h"

#include <chrono>
#include <future>

#include "client/play/helpers.h"
#include "client/play/watching_step.h"
#include "client/play/tick.h"
#include "game/ladder/ladder.h"
#include "net/network/status_query.h"
#include "net/servers/texts.h"

namespace play {

namespace {

constexpr std::chrono::milliseconds BROWSE_WAIT{800};
constexpr float FIXED_CHECK_SECONDS = 2.0f;
constexpr float BROWSE_CHECK_SECONDS = 5.0f;
constexpr float FOLLOW_HOLD_SECONDS = 2.0f;

// Runs on the query's own thread, over the copy of the rooms that std::async makes. The result has
// one slot per room, empty where the address did not resolve or no status came. `index` leads from
// the shorter address list back to the rooms: if room 0 of three does not resolve, `index` is {1,
// 2} and reply 0 lands in slot 1.
std::vector<std::optional<network::StatusReply>> query_rooms(const std::vector<WatchRoom>& rooms) {
  std::vector<network::Address> addresses;
  std::vector<std::size_t> index;
  for (std::size_t i = 0; i < rooms.size(); ++i) {
    const network::NetResult<network::Address> a = network::resolve_ipv4(rooms[i].host + ":" + std::to_string(rooms[i].port));
    if (!network::ok(a)) continue;
    addresses.push_back(std::get<network::Address>(a));
    index.push_back(i);
  }
  std::vector<std::optional<network::StatusReply>> out(rooms.size());
  if (addresses.empty()) return out;
  const auto replies = network::query_status(addresses, BROWSE_WAIT);
  if (!network::ok(replies)) return out;
  const auto& list = std::get<std::vector<std::optional<network::StatusReply>>>(replies);
  for (std::size_t k = 0; k < list.size() && k < index.size(); ++k) out[index[k]] = list[k];
  return out;
}

// A failed connection leaves the controls as they were. `following` is left to the caller, since a
// fixed address joins without it.
bool join(TickContext& c, const std::string& address) {
  network::NetResult<network::RoomClient> joined =
      network::connect(address, 0, "", "", "", "", c.controls.watch()->spectator_key, true);
  if (!network::ok(joined)) return false;
  take_room(c.controls, std::move(std::get<network::RoomClient>(joined)));
  c.controls.snapshot_applied = false;
  return true;
}

void leave(TickContext& c) {
  drop_room(c.controls);
  SpectatorWatch& w = *c.controls.watch();
  w.following = w.hop_pending = w.new_round = w.room_full = w.banner_on = false;
  w.result_line.clear();
  w.banner_room.clear();
}

}  // namespace

// Never returns 0: a port without a floor counts as floor 1, so floors can be compared directly.
std::uint8_t room_floor(const WatchRoom& room, const std::optional<network::StatusReply>& status) {
  if (status && status->tier != 0) return status->tier;
  const LadderSlot slot = ladder::slot_of_port(room.port, room.pyramid);
  return slot.floor != 0 ? slot.floor : 1;
}

bool live_match(const std::optional<network::StatusReply>& status) { return servers::live_match(status); }

std::optional<std::size_t> pick_live_room(const std::vector<WatchRoom>& rooms,
                                          const std::vector<std::optional<network::StatusReply>>& statuses,
                                          std::uint8_t pyramid_filter) {
  std::vector<servers::ServerEntry> entries;
  entries.reserve(rooms.size());
  for (const WatchRoom& r : rooms)
    entries.push_back({r.host, r.host, r.port, r.pyramid < ladder::NO_PYRAMID ? std::optional(static_cast<Pyramid>(r.pyramid)) : std::nullopt});
  return servers::pick_live_room(entries, statuses, pyramid_filter);
}

void evaluate_watch(TickContext& c) {
  SpectatorWatch& w = *c.controls.watch();
  c.controls.match_started = true;
  c.view.menu_open = false;
  c.controls.predicted_shot = PredictedShot{};
  // A browse query started at the previous evaluation is taken as soon as it has answered.
  if (w.browse && w.browse->wait_for(std::chrono::seconds(0)) == std::future_status::ready) {
    w.statuses = w.browse->get();
    w.browse.reset();
    const std::optional<std::size_t> picked = pick_live_room(w.rooms, w.statuses, w.pyramid_filter);
    const auto floor_of = [&](std::size_t i) { return room_floor(w.rooms[i], i < w.statuses.size() ? w.statuses[i] : std::nullopt); };
    const bool in_round_break = c.sim.phase == simulation::MatchPhase::RoundOver || c.sim.phase == simulation::MatchPhase::MatchOver;
    if (c.controls.room() && w.following) {
      const std::optional<network::StatusReply>& mine = w.room_index < w.statuses.size() ? w.statuses[w.room_index] : std::nullopt;
      if (!live_match(mine)) {
        leave(c);
      } else {
        w.follow_name = mine->king;
        // Only a strictly higher floor is worth a hop, so rooms on equal floors do not pull the
        // spectator back and forth. The hop is noted first and made when an answer arrives during
        // a round or match break: a floor 3 room found from floor 2 in mid-round waits in
        // `hop_index`.
        if (picked && *picked != w.room_index && floor_of(*picked) > floor_of(w.room_index)) {
          w.hop_pending = true;
          w.hop_index = *picked;
        }
        if (w.hop_pending && in_round_break && w.hop_index != w.room_index) {
          const std::size_t target = w.hop_index;
          leave(c);
          // If this join fails, no room is left, and the block below tries the picked room in the
          // same call.
          if (join(c, w.rooms[target].host + ":" + std::to_string(w.rooms[target].port))) {
            w.following = true;
            w.room_index = target;
            w.room_floor = floor_of(target);
          }
        }
      }
    } else if (c.controls.room()) {
      leave(c);
    }
    if (!c.controls.room() && picked) {
      const WatchRoom& room = w.rooms[*picked];
      if (join(c, room.host + ":" + std::to_string(room.port))) {
        w.following = true;
        w.room_index = *picked;
        w.hop_pending = false;
        w.room_floor = floor_of(*picked);
        w.follow_name = w.statuses[*picked] ? w.statuses[*picked]->king : std::string();
      }
    }
  }
  // Finished queries are taken on every call; reconnecting and starting a new query wait for this
  // time.
  if (c.now < w.next_check) return;
  if (w.address) {
    w.next_check = c.now + FIXED_CHECK_SECONDS;
    w.follow_name.clear();
    w.room_floor = 0;
    if (!c.controls.room()) join(c, *w.address);
    return;
  }
  w.next_check = c.now + BROWSE_CHECK_SECONDS;
  // At most one query runs at a time. A future from std::async waits for its thread when its last
  // owner lets go, so dropping a running query would block.
  if (!w.browse && !w.rooms.empty())
    w.browse = std::make_shared<std::future<std::vector<std::optional<network::StatusReply>>>>(
        std::async(std::launch::async, query_rooms, w.rooms));
}

}  // namespace play
