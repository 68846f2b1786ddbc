/*
 * Runs one fixed step of the client: it bundles the engine's resources into a TickContext, pumps
 * the room, settles which kind of session is on and hands the step to that kind's function. The
 * pump has to come first, because it fills `c.polled` and may change the room on which the session
 * kind depends. One-shot presses are cleared last, once the chosen step has seen them.
 */
#include "client/play/tick.h"

#include "client/deathmatch_online/online.h"
#include "client/play/deathmatch_step.h"
#include "client/play/helpers.h"
#include "client/play/offline_step.h"
#include "client/play/room_step.h"
#include "client/play/session.h"
#include "client/play/watching_step.h"
#include "client/play/step_feedback.h"
#include "game/simulation/setup.h"

namespace play {

void pump_room(TickContext& c) {
  // The watch may join or leave a room here, so the room is tested only afterwards.
  if (c.controls.watch()) evaluate_watch(c);
  if (!c.controls.room()) return;
  c.polled = network::poll_client(*c.controls.room());
  // When no phase can be read, the last known one stays.
  if (c.polled)
    if (const std::optional<std::uint8_t> phase = message_phase(c.polled->snapshot)) c.controls.snapshot_phase = *phase;
}

void run_tick(TickContext& c) {
  if (!c.controls.room()) {
    c.controls.snapshot_phase = 255;
    // A warm-up cannot outlive its room: without one the simulation is built anew and the match
    // counts as not started.
    if (c.controls.warmup.active) {
      warmup::clear(c.controls.warmup);
      c.sim = simulation::Simulation::create(c.arena, true, c.settings.map, false);
      c.controls.match_started = false;
    }
  }
  std::optional<network::PolledSnapshot>& polled = c.polled;
  // A snapshot taken from a room whose session has ended must not reach the step below.
  if (c.controls.room() && room_session_ended(c)) polled.reset();
  settle_session(c.controls);
  const SessionKind kind = session_kind(c.controls);
  // Only the duel room's exchange, played or watched, keeps what a duel room showed; every other step starts
  // without it.
  if (kind != SessionKind::DuelRoom && !(kind == SessionKind::Spectator && c.controls.room())) reset_online_presentation(c);
  switch (kind) {
    case SessionKind::OfflineDuel:
    case SessionKind::DroneRange:
    case SessionKind::Survival:
    case SessionKind::WaitingRoom: local_step(c); break;
    case SessionKind::LocalDeathmatch: deathmatch_step(c); break;
    case SessionKind::DeathmatchRoom:
    case SessionKind::HuntRoom: room_deathmatch_step(c); break;
    case SessionKind::DuelRoom: online_step(c, polled); break;
    case SessionKind::Spectator: spectator_step(c, polled); break;
  }
  // The waiting room's keep-alive, packed as its step began, goes out once the step is shown.
  if (kind == SessionKind::WaitingRoom) send_waiting_input(c.controls);
  simulation::FighterInput& in = c.controls.frame_input;
  // Left set, these presses would act again in the next step; the other input fields are kept.
  in.jump = in.fire = in.scope = in.reload = in.swap = 0;
  c.controls.pilot_net_press = c.controls.pilot_emp_press = 0;
}

void tick(ecs::ResMut<simulation::Simulation> sim, ecs::ResMut<world::Arena> arena, ecs::ResMut<Controls> controls,
          ecs::ResMut<ViewState> view, ecs::ResMut<Settings> settings, ecs::ResMut<Feedback> feedback,
          ecs::ResMut<actors::RemoteMotion> motion, ecs::ResMut<Cues> cues,
          ecs::ResMut<effects::Requests> effects, ecs::ResMut<actors::death::DeathReactions> deaths,
          ecs::Res<ecs::Time> time) {
  TickContext c{*sim, *arena, *controls, *view, *settings, *feedback, *motion, *cues, *effects, *deaths, time->elapsed_secs()};
  pump_room(c);
  run_tick(c);
  if (LocalDeathmatch* match = c.controls.deathmatch()) deathmatch_online::prepare_autopilot(*match, c.arena);
}

}  // namespace play
