/*
 * Holds the one running session as a variant record and moves it from kind to kind. Starting,
 * taking or dropping a room swaps the record or, for a spectator, only the room inside it. The
 * input exchange state in Controls belongs to a connection and is cleared when one goes. A record
 * may lag behind what its room or match has become, so session_kind works out the true kind and
 * settle_session moves the contents into the matching record.
 */
#include "client/play/session.h"

#include <type_traits>
#include <utility>

#include "client/deathmatch_online/play.h"
#include "client/play/helpers.h"
#include "client/play/room_step.h"

namespace play {

namespace {

// session_kind casts the variant's index straight to SessionKind, so the alternatives of Session
// must stand in the order of the enumerators. These checks pin the count (Spectator is 8, so nine
// records) and positions 5 and 8; the order of the others has to be kept by hand when a kind is
// added.
static_assert(std::variant_size_v<Session> == static_cast<std::size_t>(SessionKind::Spectator) + 1);
static_assert(std::is_same_v<std::variant_alternative_t<static_cast<std::size_t>(SessionKind::WaitingRoom), Session>, WaitingRoomSession>);
static_assert(std::is_same_v<std::variant_alternative_t<static_cast<std::size_t>(SessionKind::Spectator), Session>, SpectatorSession>);

// The per-connection input exchange state, cleared whenever a room connection goes.
void clear_exchange(Controls& controls) {
  controls.pending_inputs.clear();
  controls.outgoing_input = zero_input();
  controls.outgoing_pilot = network::PilotPacket{};
  controls.snapshot_applied = false;
}

// Self is deduced with its constness, so one body serves both overloads of Controls::room.
template <typename Self>
auto* room_of(Self& session) {
  using Room = std::conditional_t<std::is_const_v<Self>, const network::RoomClient, network::RoomClient>;
  return std::visit(
      [](auto& s) -> Room* {
        // The spectator's record has a room too, but an optional one, so it must be recognised by
        // its watch first; between rooms it gives null.
        if constexpr (requires { s.watch; }) return s.room ? &*s.room : nullptr;
        else if constexpr (requires { s.room; }) return &s.room;
        else return nullptr;
      },
      session);
}

template <typename Self>
auto* match_of(Self& session) {
  using Match = std::conditional_t<std::is_const_v<Self>, const LocalDeathmatch, LocalDeathmatch>;
  return std::visit(
      [](auto& s) -> Match* {
        if constexpr (requires { s.match; }) return s.match.get();
        else return nullptr;
      },
      session);
}

// The deathmatch a deathmatch session's record holds, taken out of it.
std::shared_ptr<LocalDeathmatch> take_match(Session& session) {
  // The record is left with a null match, so the caller must replace it at once, as settle_session
  // does.
  return std::visit(
      [](auto& s) -> std::shared_ptr<LocalDeathmatch> {
        if constexpr (requires { s.match; }) return std::move(s.match);
        else return nullptr;
      },
      session);
}

}  // namespace

SessionKind session_kind(const Controls& controls) {
  const auto kind = static_cast<SessionKind>(controls.session.index());
  if (kind == SessionKind::DuelRoom || kind == SessionKind::WaitingRoom)
    return waiting_for_players(controls) ? SessionKind::WaitingRoom : SessionKind::DuelRoom;
  // Null for a record without a match, and also for one whose match was taken; the stored index
  // then stands.
  if (const LocalDeathmatch* match = controls.deathmatch()) {
    if (!match->online) return SessionKind::LocalDeathmatch;
    return match->online->client.hunt ? SessionKind::HuntRoom : SessionKind::DeathmatchRoom;
  }
  return kind;
}

void start_session(Controls& controls, Session next) {
  // Asked before the assignment, while the old record can still tell whether it held a room.
  if (controls.room()) clear_exchange(controls);
  controls.session = std::move(next);
}

void end_session(Controls& controls, std::string status) {
  // A duel or waiting room already becomes the offline duel here, and a spectator loses just its
  // room; the next statement replaces the remaining kinds.
  drop_room(controls);
  // The watch outlives the rooms it watches: its next evaluation chooses again.
  if (!std::holds_alternative<SpectatorSession>(controls.session)) controls.session = OfflineDuelSession{};
  controls.status_line = std::move(status);
  controls.session_texts = {};
  controls.predicted_shot = PredictedShot{};
  // The standing and its streak belong to the session; the kept tickets outlive it.
  controls.ladder.standing.reset();
  controls.ladder.last_move.reset();
  controls.ladder.streak = 0;
  survival::clear(controls.survival);
  controls.deathmatch_live = false;
}

// The spectator's record stays in place so that its watch survives the change of room. Elsewhere
// the session begins as a duel room even if players are still missing; settle_session makes it a
// waiting room.
void take_room(Controls& controls, network::RoomClient room) {
  if (auto* spectator = std::get_if<SpectatorSession>(&controls.session)) spectator->room = std::move(room);
  else start_session(controls, DuelRoomSession{std::move(room)});
}

// The record is replaced only when it holds a room, otherwise a survival run or a local deathmatch
// would be lost here.
void drop_room(Controls& controls) {
  if (auto* spectator = std::get_if<SpectatorSession>(&controls.session)) spectator->room.reset();
  else if (controls.room()) controls.session = OfflineDuelSession{};
  clear_exchange(controls);
}

// The two room cases can use std::get without a check: session_kind answers DuelRoom or
// WaitingRoom only for a record that is one of them, and an equal index has returned already. For
// example, index 5 whose players have arrived gives kind 4, and the open connection moves across.
void settle_session(Controls& controls) {
  const SessionKind kind = session_kind(controls);
  if (controls.session.index() == static_cast<std::size_t>(kind)) return;
  switch (kind) {
    case SessionKind::DuelRoom:
      controls.session = DuelRoomSession{std::move(std::get<WaitingRoomSession>(controls.session).room)};
      break;
    case SessionKind::WaitingRoom:
      controls.session = WaitingRoomSession{std::move(std::get<DuelRoomSession>(controls.session).room)};
      break;
    // The match is moved out while the new record is being built, before the assignment destroys
    // the old one, so it lives on through the change.
    case SessionKind::LocalDeathmatch: controls.session = LocalDeathmatchSession{take_match(controls.session)}; break;
    case SessionKind::DeathmatchRoom: controls.session = DeathmatchRoomSession{take_match(controls.session)}; break;
    case SessionKind::HuntRoom: controls.session = HuntRoomSession{take_match(controls.session)}; break;
    default: break;
  }
}

}  // namespace play

network::RoomClient* Controls::room() { return play::room_of(session); }
const network::RoomClient* Controls::room() const { return play::room_of(session); }

SpectatorWatch* Controls::watch() {
  auto* spectator = std::get_if<play::SpectatorSession>(&session);
  return spectator ? &spectator->watch : nullptr;
}
const SpectatorWatch* Controls::watch() const {
  const auto* spectator = std::get_if<play::SpectatorSession>(&session);
  return spectator ? &spectator->watch : nullptr;
}

play::LocalDeathmatch* Controls::deathmatch() { return play::match_of(session); }
const play::LocalDeathmatch* Controls::deathmatch() const { return play::match_of(session); }

bool Controls::range_active() const { return std::holds_alternative<play::DroneRangeSession>(session); }

std::uint32_t Controls::range_step_rate() const {
  const auto* range = std::get_if<play::DroneRangeSession>(&session);
  return range ? range->step_rate : 0;
}
