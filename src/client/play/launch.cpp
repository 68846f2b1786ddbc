/*
 * Starts a match, either offline by replacing the simulation or online by joining a deathmatch or
 * hunt room. Both paths set the session, mark the match as started and close the menu; the online
 * one does so only once the join has succeeded.
 */
#include "client/play/launch.h"

#include <cstdio>
#include <memory>

#include "client/deathmatch_online/online.h"
#include "client/play/deathmatch.h"
#include "client/play/session.h"

#include "game/simulation/setup.h"

namespace play {

void launch_offline(Launch launch, simulation::Simulation& sim, const world::Arena& arena, Controls& controls,
                    ViewState& view, const Settings& settings, Feedback& feedback) {
  switch (launch) {
    case Launch::Wilds:
    case Launch::SurvivalRun:
      start_session(controls, SurvivalSession{});
      sim = survival::start(controls.survival, arena, settings.map);
      break;
    case Launch::DuelVsBot:
    case Launch::Practice:
      start_session(controls, OfflineDuelSession{});
      survival::clear(controls.survival);
      sim = simulation::Simulation::create(arena, settings.practice, settings.map);
      // Works on the simulation just created, and its result is what the view angles below are
      // taken from.
      simulation::respawn_duelists(sim, arena, simulation::thread_rng());
      break;
  }
  feedback = Feedback{};
  controls.match_started = true;
  controls.in_play = true;
  // Read after the simulation is replaced; otherwise the view would keep looking the way the last
  // match left it.
  controls.frame_input.yaw = sim.fighters[0].yaw;
  // A drone run starts level along its start yaw: the rival that pitch was taken toward is parked out of it.
  const bool drone_run = launch == Launch::Wilds || launch == Launch::SurvivalRun;
  controls.frame_input.pitch = drone_run ? 0.0f : sim.fighters[0].pitch;
  controls.frame_input.drone_mode = static_cast<std::uint8_t>(settings.drone_stance);
  view.menu_open = false;
}

std::optional<std::string> join_room_match(Controls& controls, ViewState& view, const Settings& settings,
                                           std::string_view address, bool hunt) {
  // Owned only by this function until the join succeeds, so a failure simply drops it and leaves
  // the controls and the current session untouched.
  auto play = std::make_shared<LocalDeathmatch>();
  if (const auto failed = deathmatch_online::join_room(*play, address, settings.player_name,
                                                       static_cast<std::uint8_t>(settings.outfit), hunt)) {
    std::fprintf(stderr, "Could not reach the %s room: %s\n", hunt ? "hunt" : "deathmatch", failed->message().c_str());
    return std::string(hunt ? "COULD NOT REACH THE HUNT ROOM" : "COULD NOT REACH THE DEATHMATCH ROOM");
  }
  // Has to come before the session is started, because `play` is moved from there.
  if (settings.deathmatch_autopilot) deathmatch_online::enable_autopilot(*play);
  if (hunt) start_session(controls, HuntRoomSession{std::move(play)});
  else start_session(controls, DeathmatchRoomSession{std::move(play)});
  controls.deathmatch_live = true;
  controls.match_started = true;
  view.menu_open = false;
  return std::nullopt;
}

}  // namespace play
