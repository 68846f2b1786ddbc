/*
 * Moves the server browser, room joins and the ladder queue along through state kept in MenuFlow.
 * A join starts in connect_to_server, which stores a PendingJoin; follow_join then polls it until
 * it connects, is refused or times out, and a refusal can lead to another room, the queue or back
 * to a page. enter_queue only records a LadderWait; ladder_upkeep searches for a free seat and
 * passes the room to the same connect_to_server. Rooms are chosen from a copy of the room watch's
 * statuses, paired with the server list by index. A lobby match borrows the browser's seat and
 * label, which restore_saved_server puts back.
 */
#include "client/menu/browser.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <limits>
#include <mutex>
#include <string>

#include "client/play/helpers.h"
#include "game/ladder/ladder.h"
#include "net/queue/pass.h"
#include "net/servers/texts.h"
#include "base/maps/catalogue.h"

namespace menu {

using ui::ActionKind;
using ui::MenuScreen;

namespace {

// The attempt ends with a text: back to the lobby page when a lobby match was being joined, else to
// the browser.
void end_join(MenuContext& c, std::string text) {
  // Resetting the join destroys its client and status string, so the text comes in by value. A
  // ladder wait is left alone, which lets ladder_upkeep search again.
  c.flow.pending_connect.reset();
  c.controls.status_line = text;
  // The pass is tested before restore_saved_server, which clears it; after that call a lobby join
  // would look like a browser join.
  if (c.flow.lobby_pass) {
    restore_saved_server(c.flow);
    c.flow.lobby_status = "COULD NOT JOIN  /  " + text;
    c.screen = MenuScreen::Lobby;
  } else {
    c.screen = MenuScreen::Servers;
  }
}

// Must hold before a slot's pyramid is cast to Pyramid, since NO_PYRAMID is not a kind.
bool is_ladder(const LadderSlot& slot) { return slot.pyramid < ladder::NO_PYRAMID; }

// A room the watch has no reply from counts as not free, and so does one that reports a capacity
// of 0.
bool seat_free(const std::optional<network::StatusReply>& status) {
  return status && status->capacity > 0 && status->players < status->capacity;
}

// "room_full" may move on to another room: a plain browser join of an entry-floor ladder room.
bool may_retry(const MenuContext& c, const PendingJoin& join) {
  // A seat choice, a four-seat choice or a lobby pass ties the player to the chosen room, so only
  // a join without them may move on.
  return join.from == JoinFrom::Browser && is_ladder(join.slot) &&
         join.slot.floor == ladder::first_floor(static_cast<Pyramid>(join.slot.pyramid)) && !c.flow.seat_choice &&
         !c.flow.four_seats && !c.flow.lobby_pass && join.retries < ROOM_FULL_RETRIES;
}

// The next room to try after a "room_full": the watch's next free room of the floor, else the next room
// of the floor in list order; never one already tried.
std::optional<std::size_t> retry_room(const MenuContext& c, const PendingJoin& join) {
  if (!c.servers) return std::nullopt;
  const auto kind = static_cast<Pyramid>(join.slot.pyramid);
  const WatchStatuses statuses = watch_statuses(c.watch);
  // The search starts behind the room that refused and wraps, so repeated retries walk on through
  // the list instead of starting at its top.
  if (auto free = watch_free_room(*c.servers, statuses, kind, join.slot.floor, join.tried, join.index)) return free;
  const std::size_t n = c.servers->entries.size();
  for (std::size_t step = 1; step <= n; ++step) {
    // With 4 entries and index 2 the order is 3, 0, 1, 2. This fallback reads no status, so it
    // also works without a watch; an empty list skips the loop and with it the division by n.
    const std::size_t i = (join.index + step) % n;
    const LadderSlot slot = servers::entry_slot(c.servers->entries[i]);
    if (slot.pyramid != join.slot.pyramid || slot.floor != join.slot.floor) continue;
    if (std::find(join.tried.begin(), join.tried.end(), i) == join.tried.end()) return i;
  }
  return std::nullopt;
}

// Opens the room connection of a join with the player's identity; none when it cannot start.
std::optional<network::RoomClient> open_room(MenuContext& c, const servers::ServerEntry& entry, JoinFrom from) {
  const std::string address = entry.host + ":" + std::to_string(entry.port);
  // Only a ladder join carries the ticket and map pick of the wait; other joins send empty
  // strings. The wait must therefore still be in the flow when the room is opened.
  const LadderWait* wait = from == JoinFrom::Ladder && c.flow.ladder ? &*c.flow.ladder : nullptr;
  network::NetResult<network::RoomClient> joined =
      network::connect(address, static_cast<std::uint8_t>(c.settings.drone_skin), c.settings.player_name,
                       c.settings.player_secret, wait ? wait->ticket : std::string(), wait ? wait->map_pick : std::string(),
                       "", false);
  // A failure leaves the flow untouched. connect_to_server gives the attempt up, while follow_join
  // keeps its old connection and goes on to the refusal's own text.
  if (!network::ok(joined)) {
    std::fprintf(stderr, "Could not connect: %s\n", std::get<network::NetError>(joined).message().c_str());
    return std::nullopt;
  }
  network::RoomClient room = std::move(std::get<network::RoomClient>(joined));
  room.outfit = static_cast<std::uint8_t>(c.settings.outfit);
  room.rifle = static_cast<std::uint8_t>(c.settings.rifle_model);
  if (c.settings.decal) room.decal = static_cast<std::uint16_t>(*c.settings.decal);
  if (c.flow.seat_choice) room.requested_seat = *c.flow.seat_choice;
  // Applied after the seat choice, on the same client, so the lobby seat is set last. The party
  // code goes along only with a lobby pass.
  if (c.flow.lobby_pass) {
    room = network::set_lobby_seat(std::move(room), c.flow.lobby_pass);
    if (!c.flow.lobby_party.empty()) room = network::with_party(std::move(room), c.flow.lobby_party);
  }
  // The first Hello went out with the connection; this one carries the seat, the lobby and the party.
  network::send_hello(room);
  return room;
}

// The kind and floor a listed entry stands for: its ladder place; a plain room is duel floor 1.
std::pair<Pyramid, std::uint8_t> room_place(const servers::ServerEntry& entry) {
  const LadderSlot slot = servers::entry_slot(entry);
  if (!is_ladder(slot)) return {Pyramid::Duel, 1};
  return {static_cast<Pyramid>(slot.pyramid), slot.floor};
}

// Statuses belong to entries of the same index, and the two lists can differ in length, so lookups
// stop at the shorter one.
std::size_t watched_count(const servers::ServerList& list, const WatchStatuses& statuses) {
  return std::min(list.entries.size(), statuses.size());
}

// Goes by port and mode alone, so it finds a room to show even when the watch has no reply from it
// or it is full.
std::optional<std::size_t> first_on_entry_floor(const servers::ServerList& list, Pyramid kind) {
  for (std::size_t i = 0; i < list.entries.size(); ++i) {
    const servers::ServerEntry& e = list.entries[i];
    if (ladder::on_entry_floor(e.port, servers::pyramid_mode(e), kind)) return i;
  }
  return std::nullopt;
}

// The selection step: among the watched rooms of the selected room's kind and floor (a plain room's by
// the tab), else the list's own step.
void step_browser(MenuContext& c, bool forward) {
  servers::ServerList& list = *c.servers;
  // Marks the selection as the player's own, which stops browser_upkeep from moving it; the
  // current pass also counts as followed.
  c.flow.browser_chosen = true;
  c.flow.watch_rounds_seen = watch_rounds(c.watch);
  if (c.watch && list.selected < list.entries.size()) {
    const LadderSlot slot = servers::entry_slot(list.entries[list.selected]);
    // The tab is 255 until chosen, so it is checked before the cast; a plain room with no tab
    // chosen steps among duel rooms.
    const Pyramid kind = is_ladder(slot) ? static_cast<Pyramid>(slot.pyramid)
                         : c.flow.browser_tab <= 2 ? static_cast<Pyramid>(c.flow.browser_tab)
                                                   : Pyramid::Duel;
    const std::uint8_t floor = is_ladder(slot) ? slot.floor : ladder::first_floor(kind);
    // Full rooms are stepped to as well. When the selected room is the only match, the step comes
    // round to it and the selection stays.
    if (const auto next = watch_step_room(list, watch_statuses(c.watch), list.selected, kind, floor, forward)) {
      list.selected = *next;
      return;
    }
  }
  servers::step_selection(list, forward);
}

}  // namespace

// Copies the statuses under the lock, so callers can search them without holding up the watch.
// Without a watch the copy is empty and the searches below find nothing.
WatchStatuses watch_statuses(const servers::RoomWatch* watch) {
  if (!watch || !watch->shared) return {};
  const std::lock_guard<std::mutex> hold(watch->shared->lock);
  return watch->shared->statuses;
}

// First room of exactly this kind and floor with a free seat that is not in `skip`. It compares
// the ladder slot itself, so a plain room does not pass for duel floor 1 here as it does through
// room_place.
std::optional<std::size_t> watch_free_room(const servers::ServerList& list, const WatchStatuses& statuses, Pyramid kind,
                                           std::uint8_t floor, std::span<const std::size_t> skip,
                                           std::optional<std::size_t> after) {
  const std::size_t n = std::min(list.entries.size(), statuses.size());
  if (n == 0) return std::nullopt;
  const std::size_t first = after ? *after + 1 : 0;
  for (std::size_t step = 0; step < n; ++step) {
    // With n 5 and `after` 3 the order is 4, 0, 1, 2, 3. The remainder also brings an `after`
    // beyond the watched rooms back into range.
    const std::size_t i = (first + step) % n;
    const LadderSlot slot = servers::entry_slot(list.entries[i]);
    if (slot.pyramid != static_cast<std::uint8_t>(kind) || slot.floor != floor || !seat_free(statuses[i])) continue;
    if (std::find(skip.begin(), skip.end(), i) == skip.end()) return i;
  }
  return std::nullopt;
}

// Callers compare this count with the last one they followed to notice a new pass; 0 stands for no
// watch.
std::uint64_t watch_rounds(const servers::RoomWatch* watch) {
  if (!watch || !watch->shared) return 0;
  const std::lock_guard<std::mutex> hold(watch->shared->lock);
  return watch->shared->rounds;
}

std::vector<std::size_t> watch_free_rooms(const servers::ServerList& list, const WatchStatuses& statuses) {
  std::vector<std::size_t> out;
  for (std::size_t i = 0; i < watched_count(list, statuses); ++i)
    if (seat_free(statuses[i])) out.push_back(i);
  return out;
}

// The tab of the first listed room, where a plain room gives the duel tab. With no usable room it
// stays 255, so the next pass chooses again.
std::uint8_t watch_first_tab(const servers::ServerList& list, std::span<const std::size_t> rooms) {
  for (const std::size_t i : rooms)
    if (i < list.entries.size()) return static_cast<std::uint8_t>(room_place(list.entries[i]).first);
  return 255;
}

// Stricter than watch_free_room: the room must also have no players in it. Plain rooms count as
// duel floor 1.
std::optional<std::size_t> watch_free_room_at(const servers::ServerList& list, const WatchStatuses& statuses, Pyramid kind,
                                              std::uint8_t floor) {
  for (std::size_t i = 0; i < watched_count(list, statuses); ++i)
    if (room_place(list.entries[i]) == std::pair{kind, floor} && seat_free(statuses[i]) && statuses[i]->players == 0) return i;
  return std::nullopt;
}

// Takes rooms of the kind on any floor, in list order, so the front one is what a press on the tab
// selects.
std::vector<std::size_t> watch_tab_rooms(const servers::ServerList& list, const WatchStatuses& statuses, Pyramid kind) {
  std::vector<std::size_t> out;
  for (std::size_t i = 0; i < watched_count(list, statuses); ++i)
    if (room_place(list.entries[i]).first == kind && seat_free(statuses[i])) out.push_back(i);
  return out;
}

std::optional<std::size_t> watch_step_room(const servers::ServerList& list, const WatchStatuses& statuses, std::size_t from,
                                           Pyramid kind, std::uint8_t floor, bool forward) {
  const std::size_t n = watched_count(list, statuses);
  if (n == 0) return std::nullopt;
  // A selection beyond the watched rooms counts as the last of them, so a forward step from there
  // begins at room 0.
  const std::size_t start = from < n ? from : n - 1;
  for (std::size_t k = 1; k <= n; ++k) {
    // Adding n before subtracting k keeps the unsigned index from wrapping below zero: with n 4
    // and start 1, stepping back visits 0, 3, 2, 1.
    const std::size_t i = forward ? (start + k) % n : (start + n - k) % n;
    // Asks for a reply but not for a free seat, so the player can look at full rooms too.
    if (statuses[i] && room_place(list.entries[i]) == std::pair{kind, floor}) return i;
  }
  return std::nullopt;
}

void browser_upkeep(MenuContext& c) {
  if (c.screen != MenuScreen::Servers || !c.watch || !c.servers) return;
  // The count is read before the statuses. A pass that ends between the two reads is followed
  // again next frame; the other way round it could be marked as seen with its statuses unread.
  const std::uint64_t rounds = watch_rounds(c.watch);
  if (rounds == c.flow.watch_rounds_seen) return;
  c.flow.watch_rounds_seen = rounds;
  const WatchStatuses statuses = watch_statuses(c.watch);
  const std::vector<std::size_t> free = watch_free_rooms(*c.servers, statuses);
  // Both choices are made once and then kept, so later passes do not switch the tab under the
  // player. A result of 255 leaves them open for the next pass.
  if (c.flow.busiest_pyramid == 255) c.flow.busiest_pyramid = servers::busiest_pyramid(c.servers->entries, statuses);
  if (c.flow.browser_tab == 255)
    c.flow.browser_tab = c.flow.busiest_pyramid <= 2 ? c.flow.busiest_pyramid : watch_first_tab(*c.servers, free);
  // A room the player picked stays picked: the watch's next pass does not pull the selection away.
  if (free.empty() || c.flow.browser_chosen) return;
  std::optional<std::size_t> pick;
  // An empty room on the tab's entry floor comes first, then an empty duel room on floor 1. With
  // neither, the selection stays where it is.
  if (c.flow.browser_tab <= 2) {
    const auto kind = static_cast<Pyramid>(c.flow.browser_tab);
    pick = watch_free_room_at(*c.servers, statuses, kind, ladder::first_floor(kind));
  }
  if (!pick) pick = watch_free_room_at(*c.servers, statuses, Pyramid::Duel, 1);
  if (pick) c.servers->selected = *pick;
}

// True means the action belongs to the browser, even when it changed nothing; false leaves it to
// the caller.
bool apply_browser_action(MenuContext& c, ui::Action action, FrameFlags& flags) {
  switch (action.kind) {
    case ActionKind::CycleSeat: {
      const std::uint8_t seats = c.flow.four_seats ? 4 : 2;
      // With two seats the presses go none, 0, 1, none; with four they go on through 3 before
      // returning to none.
      if (!c.flow.seat_choice) c.flow.seat_choice = 0;
      else if (*c.flow.seat_choice + 1 < seats) c.flow.seat_choice = static_cast<std::uint8_t>(*c.flow.seat_choice + 1);
      else c.flow.seat_choice.reset();
      return true;
    }
    case ActionKind::CycleParty:
      // Only a four-seat choice can be marked as a party; otherwise the press is used up without
      // effect.
      if (c.flow.four_seats) {
        c.flow.party_mark = true;
        c.flow.party_label = c.flow.server_label;
      }
      return true;
    case ActionKind::Connect:
      // Clears a lobby's pass and party so they do not go out with this join. It runs before the
      // spectator check because it may bring back a seat choice, which wins over spectating.
      restore_saved_server(c.flow);
      if (!c.flow.seat_choice && c.ui.browser_spectate) c.flow.seat_choice = SPECTATOR_SEAT;
      flags.connect = true;
      return true;
    case ActionKind::PrevServer:
    case ActionKind::NextServer:
      if (c.screen != MenuScreen::Servers || !c.servers || c.servers->entries.empty()) return true;
      step_browser(c, action.kind == ActionKind::NextServer);
      c.controls.status_line.clear();
      return true;
    case ActionKind::BrowserTab: {
      // Capped at 2 because the value is cast to Pyramid below.
      c.flow.browser_tab = std::min<std::uint8_t>(action.value, 2);
      if (!c.watch || !c.servers) return true;
      const auto kind = static_cast<Pyramid>(c.flow.browser_tab);
      const std::vector<std::size_t> rooms = watch_tab_rooms(*c.servers, watch_statuses(c.watch), kind);
      // Prefers a free room of the kind on any floor, then any listed room on its entry floor. If
      // neither exists, the selection stays and browser_upkeep may still move it.
      std::optional<std::size_t> pick = rooms.empty() ? std::nullopt : std::optional<std::size_t>(rooms.front());
      if (!pick) pick = first_on_entry_floor(*c.servers, kind);
      if (pick) {
        c.servers->selected = *pick;
        c.flow.browser_chosen = true;
      }
      return true;
    }
    default: return false;
  }
}

void connect_to_server(MenuContext& c, std::size_t index, JoinFrom from) {
  if (!c.servers || index >= c.servers->entries.size()) return;
  const servers::ServerEntry& entry = c.servers->entries[index];
  const LadderSlot slot = servers::entry_slot(entry);
  // Higher floors are closed to a plain browser join; a ladder join passes because it brings the
  // wait's ticket.
  if (from == JoinFrom::Browser && is_ladder(slot) && ladder::above_first_floor(static_cast<Pyramid>(slot.pyramid), slot.floor)) {
    c.controls.status_line = "WIN TO REACH THIS TIER";
    return;
  }
  std::optional<network::RoomClient> room = open_room(c, entry, from);
  if (!room) {
    c.flow.pending_connect.reset();
    c.controls.status_line = "COULD NOT REACH HOST";
    c.screen = MenuScreen::Servers;
    return;
  }
  // The room counts as tried from the start, so a retry does not come back to it. The stored time
  // is what JOIN_TIMEOUT is measured from.
  c.flow.pending_connect = PendingJoin{std::move(*room), index, from, slot, 0, {index}, c.now};
  c.controls.status_line = "CONNECTING  /  " + entry.name;
  c.screen = MenuScreen::Connecting;
}

void follow_join(MenuContext& c) {
  if (!c.flow.pending_connect) return;
  PendingJoin& join = *c.flow.pending_connect;
  network::poll_client(join.client);
  if (join.client.status == "connected") {
    // The client is moved out first, because resetting the pending join destroys it.
    network::RoomClient room = std::move(join.client);
    c.flow.pending_connect.reset();
    // Ends the queue wait; left in place, it would make ladder_upkeep put the Connecting screen
    // back.
    c.flow.ladder.reset();
    // Seats 0 to 3 fold onto two sides: seats 0 and 2 give view seat 0, seats 1 and 3 give view
    // seat 1. With a human drone, seats 2 and 3 are the pilots.
    c.view.seat = room.my_seat ? *room.my_seat % 2 : 0;
    c.view.piloting = room.human_drone && room.my_seat && *room.my_seat >= 2;
    // Copied before take_room receives the client.
    const std::optional<std::string> name_error = room.name_error;
    play::take_room(c.controls, std::move(room));
    c.feedback = Feedback{};
    c.controls.status_line.clear();
    c.view.menu_open = false;
    c.screen = MenuScreen::Pause;
    // A refused name does not end the join. The player is in the room, and the text goes to the
    // status line and the settings page, after the status line was cleared.
    if (name_error && (*name_error == "name_taken" || *name_error == "bad_secret")) {
      const std::string text = *name_error == "name_taken" ? "NAME TAKEN" : "WRONG RECOVERY CODE";
      c.controls.status_line = text;
      c.ui.preferences_notice = text;
      c.ui.notice_alert = true;
    }
    return;
  }
  // Refers to a string inside the pending client, so it is valid only until that client is
  // replaced or reset; the branches that do so return straight away.
  const std::string& code = join.client.status;
  const auto kind = is_ladder(join.slot) ? static_cast<Pyramid>(join.slot.pyramid) : Pyramid::Duel;
  if (code == "room_full" && may_retry(c, join)) {
    if (const std::optional<std::size_t> next = retry_room(c, join)) {
      const servers::ServerEntry& entry = c.servers->entries[*next];
      // The new connection is opened before the old one is left. If it cannot start, the old join
      // is still whole and the checks below handle its refusal.
      if (std::optional<network::RoomClient> room = open_room(c, entry, join.from)) {
        network::leave(join.client);
        join.client = std::move(*room);
        join.index = *next;
        join.retries = static_cast<std::uint8_t>(join.retries + 1);
        join.tried.push_back(*next);
        // The timeout starts afresh for the new room, so earlier tries do not eat into its waiting
        // time.
        join.started = c.now;
        c.servers->selected = *next;
        c.controls.status_line = "ROOM FULL  /  RETRYING  /  " + entry.name;
        c.screen = MenuScreen::Connecting;
        return;
      }
    }
  }
  // The refused ticket is dropped: the player queues without one on the entry floor of the kind,
  // or of duel for a plain room.
  if (code == "bad_ticket" || code == "ticket_required") {
    const std::uint8_t floor = ladder::first_floor(kind);
    enter_queue(c, kind, floor, "TICKET EXPIRED / BACK TO " + ladder::floor_name(kind, floor));
    return;
  }
  if (code == "queue_required") {
    enter_queue(c, kind, ladder::first_floor(kind), queue::status_text(code).value_or(""));
    return;
  }
  // A status with a text ends the attempt. One without a text leaves the join polling until the
  // timeout.
  if (std::optional<std::string> text = play::room_status_text(code); text && !text->empty()) {
    network::leave(join.client);
    end_join(c, *text);
    return;
  }
  if (c.now - join.started > JOIN_TIMEOUT) {
    network::leave(join.client);
    end_join(c, "TIMED OUT");
  }
}

// The pass and party go even when nothing was saved. The saved choices are taken out as they are
// put back, so a second call does not overwrite what the player picked since.
void restore_saved_server(MenuFlow& flow) {
  flow.lobby_pass.reset();
  flow.lobby_party.clear();
  if (!flow.saved_server) return;
  SavedServer saved = std::move(*flow.saved_server);
  flow.saved_server.reset();
  flow.seat_choice = saved.seat_choice;
  flow.server_label = std::move(saved.server_label);
  flow.four_seats = saved.four_seats;
}

std::string waiting_for_seat_text(Pyramid kind, std::uint8_t floor) {
  return "WAITING FOR A SEAT IN " + ladder::floor_name(kind, floor);
}

// Opens no connection itself. It first leaves a pending join and the current room, then puts back
// the browser's choices, so the wait starts with no lobby pass. The strings come by value because
// callers may pass text held in state that is reset here.
void enter_queue(MenuContext& c, Pyramid kind, std::uint8_t floor, std::string text, std::string ticket,
                 std::string map_pick) {
  if (c.flow.pending_connect) network::leave(c.flow.pending_connect->client);
  c.flow.pending_connect.reset();
  if (c.controls.room()) play::drop_room(c.controls);
  restore_saved_server(c.flow);
  // The wait replaces the standing; a standing left behind could make ladder_followup queue again
  // later.
  c.controls.ladder.standing.reset();
  c.flow.ladder = LadderWait{kind, floor, std::move(ticket), std::move(map_pick)};
  c.controls.status_line = std::move(text);
  c.screen = MenuScreen::Connecting;
}

void requeue_standing(MenuContext& c) {
  if (!c.controls.ladder.standing) return;
  const play::LadderStanding& st = *c.controls.ladder.standing;
  // Stored numbers are checked before use: an unknown kind becomes duel, the floor is clamped
  // between the kind's first floor and TOP_FLOOR, and an unknown map becomes an empty pick.
  const Pyramid kind = st.pyramid < ladder::ALL_PYRAMIDS.size() ? ladder::ALL_PYRAMIDS[st.pyramid] : Pyramid::Duel;
  const std::uint8_t floor = std::clamp(st.floor, ladder::first_floor(kind), ladder::TOP_FLOOR);
  std::string pick = st.map < maps::MAP_COUNT ? std::string(maps::slug(static_cast<MapId>(st.map))) : std::string();
  // `st` refers to the standing that enter_queue resets, but its ticket is copied into the
  // parameter before that happens.
  enter_queue(c, kind, floor, waiting_for_seat_text(kind, floor), st.ticket, std::move(pick));
}

// Queues again once the result has stood for longer than REQUEUE_DELAY, unless it is on hold or
// the player is already in a room, a wait or a join. The climb offers come second, so a wait begun
// here already counts as busy there.
void ladder_followup(MenuContext& c, bool climb_key) {
  const std::optional<play::LadderStanding>& st = c.controls.ladder.standing;
  if (st && !st->hold && !c.controls.room() && !c.flow.ladder && !c.flow.pending_connect && c.now - st->set_at > REQUEUE_DELAY)
    requeue_standing(c);
  climb_offers(c, climb_key);
}

void climb_offers(MenuContext& c, bool climb_key) {
  std::vector<play::KeptTicket>& kept = c.controls.ladder.kept;
  if (kept.empty()) {
    if (!c.flow.climb_offer.empty()) c.flow.climb_offer.clear();
    return;
  }
  const MenuScreen s = c.screen;
  const bool here = c.controls.room() || s == MenuScreen::Title || s == MenuScreen::Servers || s == MenuScreen::Connecting ||
                    s == MenuScreen::Pause || s == MenuScreen::Play || s == MenuScreen::Solo;
  // On other screens, such as settings, the tickets and banner stay as they are; expired tickets
  // are removed on return.
  if (!here) return;
  std::erase_if(kept, [&](const play::KeptTicket& k) { return k.expires <= c.now; });
  // A queue wait, a join under way or a result about to queue again leave the offers for later.
  const std::optional<play::LadderStanding>& st = c.controls.ladder.standing;
  const bool busy = c.flow.ladder || c.flow.pending_connect || (st && !st->hold);
  // Only a running match makes the climb wait for the key. In warmup, while the room is waiting or
  // outside a room, a kept ticket is used as soon as a seat is free.
  const bool in_match = c.controls.room() && !c.controls.room_waiting && c.sim.phase != simulation::MatchPhase::Warmup;
  const WatchStatuses statuses = watch_statuses(c.watch);
  std::string offer;
  for (std::size_t i = 0; i < kept.size() && !busy && c.servers; ++i) {
    const play::KeptTicket& k = kept[i];
    // The range check must come before the lookup in ALL_PYRAMIDS. Tickets for an entry floor or
    // beyond the top floor are passed over and stay until they expire.
    if (k.pyramid >= ladder::ALL_PYRAMIDS.size()) continue;
    const Pyramid kind = ladder::ALL_PYRAMIDS[k.pyramid];
    if (!ladder::above_first_floor(kind, k.floor) || k.floor > ladder::TOP_FLOOR) continue;
    if (!watch_free_room(*c.servers, statuses, kind, k.floor, {})) continue;
    const std::string floor = ladder::floor_name(kind, k.floor);
    // The key does not count while text is being typed, since the press may be a letter of that
    // text.
    if (in_match && !(climb_key && !typing_text(c.flow))) {
      offer = "RIVAL WAITING ON " + floor + " / [J] CLIMB";
      break;
    }
    // The ticket is moved out before the erase, which invalidates `k`. The loop must then stop,
    // because the list has shifted and a wait has begun.
    play::KeptTicket taken = std::move(kept[i]);
    kept.erase(kept.begin() + static_cast<std::ptrdiff_t>(i));
    enter_queue(c, kind, taken.floor, "CLIMBING TO " + floor, std::move(taken.ticket));
    break;
  }
  // `offer` is still empty when busy, when no seat was found or when a climb was just taken, so an
  // old banner disappears in those cases.
  if (c.flow.climb_offer != offer) c.flow.climb_offer = std::move(offer);
}

void ladder_upkeep(MenuContext& c) {
  if (!c.flow.ladder) return;
  // Holds the Connecting screen for as long as the wait lasts, also while follow_join is handling
  // a room found for it.
  c.screen = MenuScreen::Connecting;
  if (c.flow.pending_connect || c.controls.room()) return;
  const LadderWait& wait = *c.flow.ladder;
  std::string text = waiting_for_seat_text(wait.kind, wait.floor);
  if (c.controls.status_line != text) c.controls.status_line = std::move(text);
  if (!c.servers) return;
  const WatchStatuses statuses = watch_statuses(c.watch);
  // No rooms are skipped, so one that refused earlier can be tried again once the watch shows a
  // free seat.
  const std::optional<std::size_t> free = watch_free_room(*c.servers, statuses, wait.kind, wait.floor, {});
  if (!free) return;
  c.servers->selected = *free;
  // The wait stays set during the join: open_room reads the ticket and map pick from it, and a
  // failed attempt leads to another search.
  connect_to_server(c, *free, JoinFrom::Ladder);
}

std::uint16_t deathmatch_port(const char* value) {
  if (!value) return DEFAULT_DEATHMATCH_PORT;
  std::string_view text(value);
  // std::from_chars takes no plus sign, so one is removed first: "+7000" gives 7000, while
  // "++7000" falls back to the default.
  if (text.starts_with('+')) text.remove_prefix(1);
  // Wider than a port, so "70000" is parsed and then refused by the range check instead of being
  // cut to 16 bits. Text left after the number, as in "70x", also gives the default.
  unsigned port = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), port);
  // Port 0 would send to nowhere: it counts as unset.
  if (error != std::errc{} || end != text.data() + text.size() || text.empty() || port == 0 || port > 65535)
    return DEFAULT_DEATHMATCH_PORT;
  return static_cast<std::uint16_t>(port);
}

}  // namespace menu
