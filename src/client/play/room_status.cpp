#include "client/play/room_step.h"

#include <algorithm>
#include <cstdio>

#include "client/play/helpers.h"
#include "client/play/ladder_move.h"
#include "client/play/watching_step.h"
#include "game/ladder/ladder.h"
#include "game/maps/assembly.h"

// The room's status word each step: ladder moves and refusals, the profile the room reports, and the ends
// of a session (back offline, or into the ladder queue).
namespace play {

namespace {

constexpr std::string_view PLAYER_END_WORDS[] = {"high_ping", "send error", "room_reset", "disconnected", "protocol_mismatch",
                                                 "map_update_required"};

// The ladder pyramid of the session's room, by its port (the duel pyramid for rooms outside the ladder).
Pyramid session_pyramid(const network::RoomClient& room) {
  const LadderSlot slot = ladder::slot_of_port(room.room.port(), 255);
  return slot.pyramid < ladder::ALL_PYRAMIDS.size() ? ladder::ALL_PYRAMIDS[slot.pyramid] : Pyramid::Duel;
}

// The seat a standing leaves to queue for when its room goes: the player does not keep the room, or the
// move promoted or dropped them.
std::optional<LadderRequeue> ladder_hold(const LadderRecord& ladder) {
  if (!ladder.standing) return std::nullopt;
  const LadderStanding& s = *ladder.standing;
  if (s.hold && s.outcome != "promoted" && s.outcome != "dropped") return std::nullopt;
  const Pyramid kind = s.pyramid < ladder::ALL_PYRAMIDS.size() ? ladder::ALL_PYRAMIDS[s.pyramid] : Pyramid::Duel;
  const std::optional<MapId> map = s.map == NO_MAP ? std::nullopt : maps::map_from_index(s.map);
  return LadderRequeue{kind, s.floor, s.ticket, map ? std::string(maps::slug(*map)) : std::string()};
}

// The room says what the player holds: a profile other than the stored one is copied in and saved.
void take_profile(TickContext& c, const network::RoomClient& room) {
  // A Welcome without a name reports no profile; copying it would wipe the player's.
  if (!room.session || room.welcomed_name.empty()) return;
  const auto points = static_cast<std::uint32_t>(std::max<std::int32_t>(room.points, 0));
  if (c.settings.profile_name == room.welcomed_name && c.settings.profile_points == points && c.settings.profile_rung == room.rung)
    return;
  c.settings.profile_name = room.welcomed_name;
  c.settings.profile_points = points;
  c.settings.profile_rung = room.rung;
  c.controls.settings_changed = true;
}

// Online play ends and the player waits in the ladder queue instead; the menus take it from here.
void requeue(TickContext& c, LadderRequeue seat, std::string text) {
  drop_room(c.controls);
  c.controls.ladder.standing.reset();
  c.controls.ladder.last_move.reset();
  c.controls.status_line = text;
  c.view.menu_open = true;
  c.controls.session_end = SessionEnd{std::move(text), std::move(seat)};
}

}  // namespace

bool room_session_ended(TickContext& c) {
  network::RoomClient& room = *c.controls.room();
  if (room.advance) {
    if (!c.controls.watch()) {
      const LadderSlot slot = ladder::slot_of_port(room.room.port(), 255);
      const Pyramid pyramid = session_pyramid(room);
      const std::uint8_t floor = slot.floor != 0 ? slot.floor : ladder::first_floor(pyramid);
      apply_ladder_move(c.controls.ladder, *room.advance, pyramid, floor, c.sim.map, c.now);
      c.controls.status_line = c.controls.ladder.standing->banner;
    }
    room.advance.reset();
  }
  if (room.name_error) {
    if (*room.name_error == "name_taken") c.controls.status_line = "NAME TAKEN";
    else if (*room.name_error == "bad_secret") c.controls.status_line = "WRONG RECOVERY CODE";
    room.name_error.reset();
  }
  if (!c.controls.watch()) take_profile(c, room);
  const std::string word = room.status;
  if (c.controls.watch()) return spectator_room_ended(c, word);
  if (word == "ticket_required" || word == "bad_ticket") {
    const Pyramid kind = session_pyramid(room);
    const std::uint8_t floor = ladder::first_floor(kind);
    std::fprintf(stderr, "Left the room: %s\n", word.c_str());
    requeue(c, LadderRequeue{kind, floor, {}, {}}, "TICKET EXPIRED / BACK TO " + ladder::floor_name(kind, floor));
    return true;
  }
  if (word == "room_reset")
    if (std::optional<LadderRequeue> hold = ladder_hold(c.controls.ladder)) {
      std::string text = "WAITING FOR A SEAT IN " + ladder::floor_name(hold->kind, hold->floor);
      std::fprintf(stderr, "Left the room: %s\n", word.c_str());
      requeue(c, std::move(*hold), std::move(text));
      return true;
    }
  for (std::string_view end : PLAYER_END_WORDS)
    if (word == end) {
      std::string text = room_status_text(word).value_or("DISCONNECTED");
      std::fprintf(stderr, "Left the room: %s\n", word.c_str());
      return_to_offline(c.sim, c.arena, c.controls, c.view, c.feedback, c.cues, c.settings.map, text);
      c.controls.session_end = SessionEnd{std::move(text), std::nullopt};
      return true;
    }
  return false;
}

}  // namespace play
