/*
 * Turns lobby actions, service events and start orders into changes of the menu flow, and builds
 * the lobby page's card from that state. The shared state is c.flow: lobby holds the connection,
 * lobby_start an order not yet followed, and lobby_status the single notice line. Actions go out
 * through the client; answers come in when lobby_frame polls, pass through take_lobby_event, and a
 * start is then handled by follow_lobby_start within the same call. Sending the go in start_lobby
 * connects nobody; joining the room happens in follow_lobby_start.
 */
#include "client/menu/lobby.h"

#include <array>
#include <cstdlib>
#include <cstdio>
#include <utility>

#include "base/posix/env.h"
#include "client/menu/browser.h"
#include "game/ladder/ladder.h"
#include "proto/lobby/codes.h"

namespace menu {

using ui::ActionKind;
using ui::MenuScreen;

namespace {

constexpr std::string_view UNREACHABLE = "LOBBY SERVICE UNREACHABLE";

struct CodeText {
  std::string_view code;
  std::string_view text;
};

// Refusals leave the connection in place, while a code from LOSSES arrives with a Closed event
// that drops it. A code in neither table gets the general text passed to text_of.
constexpr std::array<CodeText, 6> REFUSALS = {{
    {"bad_room", "THAT ROOM TAKES NO LOBBIES"},
    {"not_ready", "NOT EVERYONE IS READY"},
    {"lobby_size", "WRONG HEAD COUNT FOR THIS MODE"},
    {"not_leader", "ONLY THE LEADER CAN DO THAT"},
    {"kick_stale", "THE LOBBY CHANGED  /  TRY AGAIN"},
    {"go_too_soon", "WAIT A MOMENT BEFORE STARTING AGAIN"},
}};

constexpr std::array<CodeText, 5> LOSSES = {{
    {"lobby_busy", "LOBBY SERVICE BUSY  /  TRY AGAIN"},
    {"lobby_lost", "LOST THE LOBBY SERVICE"},
    {"lobby_kicked", "THE LEADER REMOVED YOU"},
    {"lobby_unknown", "NO OPEN LOBBY WITH THAT CODE"},
    {"lobby_update_required", "THAT LOBBY IS ON ANOTHER VERSION"},
}};

template <std::size_t N>
std::string text_of(const std::array<CodeText, N>& table, std::string_view code, std::string_view otherwise) {
  for (const CodeText& row : table)
    if (row.code == code) return std::string(row.text);
  return std::string(otherwise);
}

// Null both without a connection and while a connection has no view yet. The pointer leads into
// flow.lobby, so it must not be used after drop_lobby or after another client is moved in.
const lobby::LobbyView* view_of(const MenuFlow& flow) { return flow.lobby && flow.lobby->view ? &*flow.lobby->view : nullptr; }

bool leads(const lobby::LobbyView& v) { return v.you == v.leader; }

// True for an empty member list; start_lobby is still held back then, because head_count_fits
// accepts no mode with zero members.
bool all_ready(const lobby::LobbyView& v) {
  for (const lobby::MemberView& m : v.members)
    if (!m.ready) return false;
  return true;
}

// The head count a mode starts with; payload lobbies never start.
bool head_count_fits(wire::LobbyMode mode, std::size_t members) {
  switch (mode) {
    case wire::LobbyMode::TwoVsTwo: return members >= 2 && members <= 4;
    case wire::LobbyMode::Duel: return members == 2;
    case wire::LobbyMode::Deathmatch: return members >= 1 && members <= 4;
    case wire::LobbyMode::Crossload: return false;
  }
  return false;
}

// A new connection replaces the held one; the old one says goodbye first.
void open_lobby(MenuContext& c, bool create, std::string_view code) {
  c.flow.lobby_status.clear();
  const network::NetResult<network::Address> address = lobby_address(posix::env_var("VANTOR_LOBBY"), c.servers);
  if (!network::ok(address)) {
    c.flow.lobby_status = UNREACHABLE;
    return;
  }
  const network::Address& to = std::get<network::Address>(address);
  network::NetResult<lobby::LobbyClient> opened =
      create ? lobby::LobbyClient::create(to, c.settings.player_name) : lobby::LobbyClient::join(to, code, c.settings.player_name);
  if (!network::ok(opened)) {
    c.flow.lobby_status = UNREACHABLE;
    return;
  }
  // The old lobby is left only once the new client exists, so a failed address or a failed opening
  // keeps the player in the lobby they already had and changes just the notice.
  if (c.flow.lobby) c.flow.lobby->leave();
  c.flow.lobby = std::move(std::get<lobby::LobbyClient>(opened));
}

// Sends no goodbye, so a player who leaves by choice needs leave() called first, while the client
// still exists. A start order still waiting goes too, and the server choice put aside by
// follow_lobby_start is handed to restore_saved_server.
void drop_lobby(MenuFlow& flow) {
  flow.lobby.reset();
  flow.lobby_start.reset();
  restore_saved_server(flow);
}

void start_lobby(MenuContext& c) {
  const lobby::LobbyView* v = view_of(c.flow);
  // These checks return without a notice; the card already tells the player what is missing. The
  // view test comes first because the others read through it.
  if (!v || !leads(*v) || !head_count_fits(v->mode, v->members.size()) || !all_ready(*v)) return;
  std::uint16_t port = 0;
  if (v->mode == wire::LobbyMode::Deathmatch) {
    port = deathmatch_port(std::getenv("VANTOR_DEATHMATCH_PORT"));
  } else {
    // Duel and two-against-two lobbies need a listed room that is free on the first floor of their
    // pyramid, so the room list and its watched statuses must both be there. A deathmatch takes
    // its port from the environment helper and skips this.
    const WatchStatuses statuses = watch_statuses(c.watch);
    if (!c.servers || statuses.empty()) {
      c.flow.lobby_status = "ROOM LIST NOT READY";
      return;
    }
    const Pyramid kind = v->mode == wire::LobbyMode::Duel ? Pyramid::Duel : Pyramid::TwoVsTwo;
    const std::optional<std::size_t> free = watch_free_room(*c.servers, statuses, kind, ladder::first_floor(kind), {});
    if (!free) {
      c.flow.lobby_status = "NO EMPTY ROOM RIGHT NOW  /  TRY AGAIN";
      return;
    }
    port = c.servers->entries[*free].port;
  }
  c.flow.lobby_status = "STARTING";
  c.flow.lobby->go(port);
}

}  // namespace

std::string lobby_refusal_text(std::string_view code) { return text_of(REFUSALS, code, "THE LOBBY SAID NO"); }
std::string lobby_loss_text(std::string_view code) { return text_of(LOSSES, code, "LOBBY ERROR"); }

std::string lobby_host(const std::optional<std::string>& env, const servers::ServerList* list) {
  if (env && !env->empty()) {
    std::string_view host(*env);
    const std::size_t colon = host.rfind(':');
    // A bracketed IPv6 literal keeps its inner colons; a bare host without a port is the host itself.
    const bool bracketed = host.starts_with('[');
    // The last colon is cut off as a port only when it stands outside brackets: "[::1]:9000"
    // becomes "[::1]" and then "::1", while "[::1]" without a port keeps its colons.
    // "example:9000" gives "example".
    if (colon != std::string_view::npos && (!bracketed || colon > host.find(']'))) host = host.substr(0, colon);
    if (host.starts_with('[')) host.remove_prefix(1);
    if (host.ends_with(']')) host.remove_suffix(1);
    // A value such as ":9000" leaves no host, and the search goes on to the server list as if the
    // variable were unset.
    if (!host.empty()) return std::string(host);
  }
  if (list && !list->entries.empty()) return list->entries.front().host;
  return std::string(FALLBACK_LOBBY_HOST);
}

network::NetResult<network::Address> lobby_address(const std::optional<std::string>& env, const servers::ServerList* list) {
  if (env && !env->empty()) {
    // The whole value is tried first, so that its own port counts. If it does not resolve, or
    // resolves to no address, only the host part is kept and lobby::resolve_address supplies the
    // rest.
    network::NetResult<std::vector<network::Address>> resolved = network::resolve(*env);
    if (network::ok(resolved) && !std::get<0>(resolved).empty()) return std::get<0>(resolved).front();
  }
  return lobby::resolve_address(lobby_host(env, list));
}

// True means the action belongs to the lobby, not that it took effect: creating while a lobby is
// held, or changing the mode without leading, is taken and does nothing.
bool apply_lobby_action(MenuContext& c, ui::Action action, FrameFlags& flags) {
  (void)flags;
  const lobby::LobbyView* v = view_of(c.flow);
  switch (action.kind) {
    case ActionKind::CreateLobby:
      if (!c.flow.lobby) open_lobby(c, true, {});
      return true;
    case ActionKind::JoinLobby:
      if (!c.flow.lobby) {
        c.flow.code_entry = true;
        c.flow.code_text.clear();
        c.flow.lobby_status = "ENTER JOINS  /  ESC CANCELS";
      }
      return true;
    case ActionKind::ToggleReady:
      c.flow.lobby_status.clear();
      if (c.flow.lobby) c.flow.lobby->set_ready(!c.flow.lobby->ready);
      return true;
    case ActionKind::PreferRole:
      c.flow.lobby_status.clear();
      if (c.flow.lobby && c.flow.lobby->drone != (action.value != 0)) c.flow.lobby->set_drone(action.value != 0);
      return true;
    case ActionKind::PickMode:
      c.flow.lobby_status.clear();
      // The range test must precede the cast, since action.value is a plain number. Picking the
      // mode already in force sends nothing.
      if (v && leads(*v) && action.value < 4 && static_cast<wire::LobbyMode>(action.value) != v->mode)
        c.flow.lobby->set_mode(static_cast<wire::LobbyMode>(action.value));
      return true;
    case ActionKind::StartMatch:
      start_lobby(c);
      return true;
    case ActionKind::LeaveLobby:
      if (c.flow.lobby) c.flow.lobby->leave();
      drop_lobby(c.flow);
      c.flow.lobby_status.clear();
      // A focus in use moves to the create action, as the lobby it pointed into is gone; when
      // there is no focus, none is set.
      if (c.flow.focus.kind != gamepad::FocusEntry::Kind::None) c.flow.focus = gamepad::FocusEntry::single(ui::act(ActionKind::CreateLobby));
      return true;
    case ActionKind::RemoveMember:
      c.flow.lobby_status.clear();
      // The value is an index into the member list, and the leader's own index is refused, so
      // leading is given up only through LeaveLobby here.
      if (v && leads(*v) && action.value != v->you && action.value < v->members.size()) c.flow.lobby->kick(action.value);
      return true;
    default: return false;
  }
}

void take_lobby_event(MenuContext& c, const lobby::LobbyEvent& event) {
  if (const auto* start = std::get_if<lobby::Start>(&event)) {
    c.flow.lobby_start = LobbyStartOrder{*start, c.now};
  } else if (const auto* notice = std::get_if<lobby::Notice>(&event)) {
    c.flow.lobby_status = lobby_refusal_text(notice->code);
  } else if (const auto* closed = std::get_if<lobby::Closed>(&event)) {
    drop_lobby(c.flow);
    c.flow.lobby_status = lobby_loss_text(closed->code);
  }
}

void follow_lobby_start(MenuContext& c, FrameFlags& flags) {
  if (!c.flow.lobby_start) return;
  // The order is taken out first, so each way out below uses it up unless it is put back on
  // purpose.
  LobbyStartOrder order = std::move(*c.flow.lobby_start);
  c.flow.lobby_start.reset();
  // The age is tested before the busy check, so an order held back during a match still runs out.
  // One that arrived at 100 s is followed at 130 s and dropped just after.
  if (c.now - order.arrived > LOBBY_START_LIFETIME) {
    c.flow.lobby_status = "YOUR LOBBY'S START HAS PASSED  /  THE LEADER CAN START AGAIN";
    return;
  }
  if (c.controls.room() || c.flow.pending_connect || c.flow.ladder || c.controls.deathmatch_live) {
    c.flow.lobby_status = "YOUR LOBBY STARTED  /  LEAVE THIS MATCH TO FOLLOW";
    // Put back with its first arrival time, so waiting does not lengthen its life; the next frame
    // tries again.
    c.flow.lobby_start = std::move(order);
    return;
  }
  c.flow.lobby_status.clear();
  const lobby::Start& start = order.start;
  if (start.mode == wire::LobbyMode::Deathmatch) {
    c.flow.dm_address = lobby_host(posix::env_var("VANTOR_LOBBY"), c.servers) + ":" + std::to_string(start.port);
    flags.launch = LaunchKind::DeathmatchRoom;
    return;
  }
  std::optional<std::size_t> index;
  if (c.servers) {
    // The order names a room by port alone, so the first listed entry with that port is taken.
    // Without one the order is spent and is not retried when the list changes.
    for (std::size_t i = 0; i < c.servers->entries.size() && !index; ++i)
      if (c.servers->entries[i].port == start.port) index = i;
  }
  if (!index) {
    c.flow.lobby_status = "THAT ROOM IS NOT ON YOUR ROOM LIST";
    return;
  }
  // Saved only if nothing is saved yet: a second start from the same lobby would otherwise store
  // the values the first one wrote below, and the player's own choice would be lost.
  if (!c.flow.saved_server) c.flow.saved_server = SavedServer{c.flow.seat_choice, c.flow.server_label, c.flow.four_seats};
  c.flow.four_seats = start.mode == wire::LobbyMode::TwoVsTwo;
  // The pass, party, label and seat must be in the flow before connect_to_server runs at the end.
  c.flow.lobby_pass = network::LobbyEntry{start.code, start.pass, start.size, start.until, start.seats};
  c.flow.lobby_party = start.seat ? start.seat->party : std::string();
  c.flow.server_label = c.servers->entries[*index].name;
  // A start without a seat clears any seat chosen earlier, and leaves the party text empty as
  // well.
  c.flow.seat_choice = start.seat ? std::optional<std::uint8_t>(start.seat->seat) : std::nullopt;
  c.servers->selected = *index;
  connect_to_server(c, *index, JoinFrom::Lobby);
}

void lobby_frame(MenuContext& c, FrameFlags& flags, const network::Instant& now) {
  if (c.flow.pending_lobby_code) {
    const std::string code = std::move(*c.flow.pending_lobby_code);
    // Cleared before opening, so a code is tried once and a failure does not repeat each frame.
    c.flow.pending_lobby_code.reset();
    open_lobby(c, false, code);
  }
  if (c.flow.lobby) take_lobby_event(c, c.flow.lobby->poll(now));
  follow_lobby_start(c, flags);
}

ui::LobbyCard lobby_card(const MenuFlow& flow) {
  // Indexed by the mode's number, so the order must match wire::LobbyMode.
  static constexpr std::array<std::string_view, 4> MODE_LABELS = {"2V2", "DUEL", "PAYLOAD", "DEATHMATCH"};
  // Indexed by seat number: 0 and 1 are the rifles of teams A and B, 2 and 3 their drones.
  static constexpr std::array<std::string_view, 4> TEAM_SEATS = {"TEAM A  /  RIFLE", "TEAM B  /  RIFLE", "TEAM A  /  DRONE",
                                                                  "TEAM B  /  DRONE"};
  // The start hints the card shows by view; the blockers' own words.
  static constexpr std::array<std::string_view, 5> HINTS = {"NEEDS 2 TO 4", "NEEDS EXACTLY 2", "PAUSED FOR NOW",
                                                            "NEEDS 1 TO 4", "WAITING FOR READY"};
  ui::LobbyCard card;
  card.notice = flow.lobby_status;
  card.entry = flow.code_text;
  card.entry_open = flow.code_entry;
  if (!flow.lobby) return card;
  card.ready = flow.lobby->ready;
  card.prefer_drone = flow.lobby->drone;
  const lobby::LobbyView* v = view_of(flow);
  if (!v) {
    card.headline = "REACHING THE LOBBY SERVICE";
    return card;
  }
  card.in_lobby = true;
  card.code = v->code;
  card.mode = v->mode;
  card.you_lead = leads(*v);
  if (v->leader < v->members.size()) card.leader = v->members[v->leader].name;
  const auto mode = static_cast<lobby::Mode>(v->mode);
  const std::string_view mode_label = MODE_LABELS[static_cast<std::size_t>(v->mode) % 4];
  std::vector<bool> drones;
  for (const lobby::MemberView& m : v->members) drones.push_back(m.drone);
  // Gives either one entry per planned member or a text saying why no plan fits; that text becomes
  // the headline. The drone wishes must be in member order, since seats are matched to members by
  // index below.
  const auto plan = lobby::plan_seats(mode, v->code, drones);
  const auto* seats = std::get_if<std::vector<lobby::SeatEntry>>(&plan);
  std::size_t not_ready = 0;
  std::string waiting_for;
  for (std::size_t i = 0; i < v->members.size() && i < card.members.size(); ++i) {
    const lobby::MemberView& m = v->members[i];
    ui::CardMember line{m.name, mode_label, i == v->leader, m.ready, i == v->you};
    if (v->mode == wire::LobbyMode::TwoVsTwo && seats && i < seats->size() && (*seats)[i].seat && *(*seats)[i].seat < 4)
      line.seat = TEAM_SEATS[*(*seats)[i].seat];
    if (line.name.empty()) line.name = "PLAYER " + std::to_string(i + 1);
    card.members[i] = std::move(line);
  }
  // waiting_for ends as the last unready name, which is why it is used only when not_ready is
  // exactly 1.
  for (const lobby::MemberView& m : v->members) {
    if (m.ready) continue;
    ++not_ready;
    waiting_for = m.name;
  }
  const std::optional<std::string> blocker = lobby::start_blocker(mode, v->members.size(), not_ready == 0);
  if (blocker) {
    // The blocker is a local string, so the card is given the equal static text instead of a view
    // that would dangle on return. A blocker with no equal in HINTS leaves start_note empty, yet
    // still keeps can_start false.
    for (std::string_view hint : HINTS)
      if (hint == *blocker) card.start_note = hint;
  }
  // The order ranks the reasons: a failed seat plan hides the waiting texts, and those hide the
  // ready ones. With a plan and two of four members unready it reads "WAITING FOR 2 PLAYERS".
  if (!seats) {
    card.headline = std::string(mode_label) + "  " + std::get<std::string>(plan);
  } else if (not_ready == 1) {
    card.headline = "WAITING FOR " + waiting_for;
  } else if (not_ready > 1) {
    card.headline = "WAITING FOR " + std::to_string(not_ready) + " PLAYERS";
  } else if (card.you_lead) {
    card.headline = "EVERYONE IS READY  /  START";
  } else {
    card.headline = "EVERYONE IS READY  /  " + (card.leader.empty() ? std::string("THE LEADER") : card.leader) + " STARTS";
  }
  card.can_start = card.you_lead && seats && not_ready == 0 && !blocker;
  const std::size_t n = v->members.size();
  card.detail = std::to_string(n) + " OF 4  /  " + (n >= 4 ? "THE LOBBY IS FULL" : "SHARE THE CODE");
  return card;
}

}  // namespace menu
