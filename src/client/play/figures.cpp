/*
 * Keeps the drawn figures in step with the session held in Controls: crowd soldiers for a
 * deathmatch, creatures for a hunt, the local side's own figure for a spectator, and the sound of
 * a duel body hitting the ground. The systems copy from the match into presentation resources and
 * never write back to it. Several compare before writing, so that a resource is not marked changed
 * on frames where nothing differs.
 */
#include "client/play/figures.h"

#include <cmath>

#include <glm/gtc/quaternion.hpp>

#include "client/deathmatch_online/online.h"
#include "client/actors/model.h"
#include "client/play/cues.h"
#include "client/play/deathmatch.h"
#include "client/play/step_feedback.h"
#include "client/midnight/environment.h"
#include "client/sound/forest_floor.h"

namespace play {

void spawn_figures(ecs::Commands& commands, engine::Assets& assets) {
  actors::build_soldier_kit(commands, assets);
}

// Slots in the crowd match player slots one to one. The local player's entry stays empty instead
// of being left out, so the indices after it do not shift.
void refresh_crowd(const LocalDeathmatch* match, actors::Crowd& crowd) {
  if (!match || !match->active) {
    if (!crowd.fighters.empty()) crowd.fighters.clear();
    return;
  }
  const std::size_t slots = match->sim.players.size();
  crowd.fighters.resize(slots);
  for (std::size_t slot = 0; slot < slots; ++slot)
    crowd.fighters[slot] = slot == match->local_slot ? std::nullopt : deathmatch_online::fighter_view(*match, slot);
  // Outfits depend on the slot alone, so they are rebuilt only when the number of slots changes.
  // They also outlast the end of a match, which clears just the fighters.
  if (crowd.outfits.size() != slots) {
    crowd.outfits.resize(slots);
    for (std::size_t slot = 0; slot < slots; ++slot) crowd.outfits[slot] = actors::crowd_outfit(slot);
  }
}

void sync_crowd(ecs::Res<Controls> controls, ecs::ResMut<actors::Crowd> crowd) {
  const LocalDeathmatch* match = controls->deathmatch();
  // Rewritten every frame of a match; left untouched (no change mark) once emptied.
  if ((!match || !match->active) && crowd.get().fighters.empty()) return;
  // The first frame without a match still gets here, because the fighters are not yet empty;
  // refresh_crowd then clears them and later frames return above.
  refresh_crowd(match, *crowd);
}

namespace {

// The hunt is live on this client: a welcomed room's match with hunt states.
bool hunt_live(const Controls& controls) {
  const LocalDeathmatch* match = controls.deathmatch();
  return match && match->active && match->hunt;
}

}  // namespace

void sync_creatures(ecs::Res<Controls> controls, ecs::ResMut<actors::creature::Creatures> creatures, ecs::Local<bool> was_live) {
  const LocalDeathmatch* match = controls->deathmatch();
  if (!hunt_live(*controls)) {
    // Clearing happens only on the change from live to not live. Doing it every frame would wipe a
    // list filled from elsewhere.
    if (*was_live) {
      creatures->list.clear();
      *was_live = false;
    }
    return;
  }
  // hunt_live has already checked the match and its hunt, so both dereferences rely on that early
  // return.
  hunt_client::creature_poses(*match->hunt, network::monotonic_now(), creatures->list);
  *was_live = true;
}

void pace_uploads(ecs::Res<Controls> controls, ecs::Res<ecs::FrameCount> frames, ecs::OptResMut<engine::UploadBudget> budget) {
  if (!budget) return;
  const auto wanted = hunt_client::paced_budget(hunt_live(*controls), frames->value, budget.read().bytes_per_frame.has_value());
  // An empty result means the present cap already fits, and the budget is left untouched.
  if (wanted) budget->bytes_per_frame = *wanted;
}

void figure_view(ecs::Res<Controls> controls, ecs::ResMut<actors::FigureView> view) {
  const bool watching = controls->watch() != nullptr;
  if (view.get().own_shown != watching) view->own_shown = watching;
}

namespace {

// The ground class under `point` on the simulation's map, over the current arena's boxes; the map's
// look (classic or future) is the default class that the coarse rule passes through.
std::uint8_t ground_class(const simulation::Simulation& sim, const Settings& settings, const world::Arena& arena, glm::vec3 point) {
  // Class 1 stands for the classic look and 0 for the other.
  const std::uint8_t fallback = midnight::classic_look(sim.map, settings.theme) ? 1 : 0;
  return sound::forest_floor::ground_at(static_cast<std::uint8_t>(sim.map), sound::forest_floor::ground_kind(sim.map),
                                        fallback, arena.boxes, point);
}

}  // namespace

void landing_cues(ecs::Res<simulation::Simulation> sim, ecs::Res<world::Arena> arena, ecs::Res<ViewState> view,
                  ecs::Res<Settings> settings, ecs::ResMut<Cues> cues,
                  ecs::Query<const actors::Actor, const actors::ActorPose> actors) {
  if (view->menu_open) return;
  actors.each([&](const actors::Actor& actor, const actors::ActorPose& pose) {
    // Only the two duel seats, 0 and 1, are handled. The ragdoll is required because its root
    // gives the position used for both the ground class and the sound.
    if (!pose.landed || actor.slot > 1 || !pose.ragdoll) return;
    const glm::vec3 body = pose.ragdoll->root;
    const std::uint8_t ground = ground_class(*sim, *settings, *arena, body);
    // The local fighter's own fall is played without a position; the other fighter's is placed at
    // the body.
    if (actor.slot == local_seat(*view)) play_own(*cues, cue::BODY_FALL, BODY_FALL_VOLUME, BODY_FALL_RANGE, ground);
    else play_at(*cues, cue::BODY_FALL, body, BODY_FALL_VOLUME, BODY_FALL_RANGE, ground);
  });
}

}  // namespace play
