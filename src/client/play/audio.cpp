/*
 * Hands the sound work queued in `Cues` to the audio thread and leaves the queue empty.
 * `deliver_cues` returns early when nothing is pending; otherwise it publishes the listener pose
 * before calling `deliver`, so cues and flybys are placed against the same ears. `deliver` then
 * resolves each placed or own cue's ground class through `ground_of`.
 */
#include "client/play/audio.h"

#include <span>

#include "client/midnight/environment.h"
#include "client/sound/forest_floor.h"
#include "game/maps/assembly.h"

namespace play {

namespace {

constexpr float KILL_MUSIC_VOLUME = 0.8f;

}  // namespace

sound::ListenerPose listener_of(const simulation::Simulation& sim, const ViewState& view, const Controls& controls) {
  // Seat 1 reads fighter 1; any other seat value falls back to fighter 0, so the index stays in
  // range.
  const simulation::Fighter& f = sim.fighters[view.seat == 1 ? 1 : 0];
  const float heading = controls.watch() ? f.yaw : controls.frame_input.yaw;
  return sound::ListenerPose{simulation::eye_point(f), heading};
}

std::uint8_t ground_of(const CueRequest& request) {
  if (!request.spot) return request.ground;
  const GroundSpot& spot = *request.spot;
  const auto map = static_cast<MapId>(spot.map);
  // Stays an empty span unless the map is the forest and the lengths agree.
  std::span<const world::ColliderBox> boxes;
  // Only the forest reads boxes, and its obstacles never move: the step's list of their length was theirs.
  if (map == MapId::LanternWilds && maps::forest_arena().boxes.size() == spot.boxes) boxes = maps::forest_arena().boxes;
  const std::uint8_t fallback = midnight::classic_look(map, static_cast<Theme>(spot.theme)) ? 1 : 0;
  return sound::forest_floor::ground_at(spot.map, sound::forest_floor::ground_kind(map), fallback, boxes, spot.point);
}

void deliver(Cues& cues, const sound::Sound& sound, const sound::PlayContext& context) {
  for (const CueRequest& r : cues.requests) {
    const auto kind = static_cast<std::uint8_t>(r.cue);
    // A spot wins over `own`; a request with neither plays unplaced, without ground or range.
    if (r.at) sound.play_at(kind, ground_of(r), context, *r.at, r.volume, r.range);
    else if (r.own) sound.play_own(kind, ground_of(r), context, r.volume, r.range);
    else sound.play(kind, r.volume);
  }
  cues.requests.clear();
  for (const auto& [from, to] : cues.flybys) sound.flyby(context.listener, from, to);
  cues.flybys.clear();
  // The stop goes first, so a frame that orders both ends the old track and still starts the new
  // one.
  if (cues.stop_music) sound.stop_music();
  if (cues.music) sound.play_music(*cues.music, KILL_MUSIC_VOLUME);
  cues.stop_music = false;
  cues.music.reset();
}

void deliver_cues(ecs::ResMut<Cues> cues, ecs::OptRes<sound::Sound> sound, ecs::Res<world::Arena> arena,
                  ecs::Res<simulation::Simulation> sim, ecs::Res<ViewState> view, ecs::Res<Controls> controls) {
  const Cues& pending = cues.get();
  if (pending.requests.empty() && pending.flybys.empty() && !pending.music && !pending.stop_music) return;
  // Without a sound resource, requests and flybys are dropped rather than piling up, while a music
  // order stays queued.
  if (!sound) {
    cues->requests.clear();
    cues->flybys.clear();
    return;
  }
  const sound::ListenerPose listener = listener_of(*sim, *view, *controls);
  sound->set_listener(listener);
  deliver(*cues, *sound, sound::PlayContext{&arena.get(), listener});
}

}  // namespace play
