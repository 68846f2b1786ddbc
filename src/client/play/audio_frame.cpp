/*
 * Builds the continuous, camera-placed side of the game's sound from the world's state. Each
 * frame, `drone_audio` turns the simulation into eight slots, the slots into voices and perhaps
 * one arrival cue, while `ambience_audio` publishes listener, room, beds and calls. `weapon_foley`
 * runs on the fixed step instead and only queues cues. What must survive between runs (trackers,
 * caches, timer marks) lives in world resources created on first use. Both frame systems share one
 * silence test and, when it holds, reset their state so nothing stale carries over.
 */
#include "client/play/audio_frame.h"

#include <cmath>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "base/math/transform.h"
#include "client/play/camera.h"
#include "client/play/cues.h"
#include "client/play/tick.h"
#include "client/sound/spatial.h"
#include "engine/ecs/time.h"

namespace play {

namespace {

// Voice kind by position in the range or survival list. Its length also caps how many of those
// drones are heard: six, filling slots 2 to 7.
constexpr std::array<std::uint8_t, 6> RANGE_KINDS = {3, 2, 1, 0, 3, 2};
// Compared with squared distances, which saves the root: 0.02 * 0.02 = 0.0004.
constexpr float CACHE_MOVE_SQUARED = 0.0004f;  // 2 cm
constexpr float CACHE_TURN = 0.005f;           // radians
constexpr std::uint8_t ARRIVAL_CUE = sound::DRONE_EVENT;

float distance_squared(glm::vec3 a, glm::vec3 b) {
  const glm::vec3 d = a - b;
  return glm::dot(d, d);
}

template <class T>
T& local_state(ecs::World& world) {
  // The default is inserted only once; later runs get the same object back, which is how state
  // persists between frames.
  if (!world.has_resource<T>()) world.insert_resource(T{});
  return world.resource_mut<T>().bypass();
}

// The single world camera's transform; none when there is not exactly one.
std::optional<math::Transform> world_camera(ecs::World& world, std::size_t& count) {
  // With several cameras this holds the last one visited, but it is returned only when the count
  // is exactly one.
  std::optional<math::Transform> found;
  count = 0;
  world.query<const math::Transform, const WorldCamera>().each([&](const math::Transform& t, const WorldCamera&) {
    found = t;
    ++count;
  });
  return count == 1 ? found : std::nullopt;
}

}  // namespace

// Watching silences only while there is no room yet; a spectator inside a room hears the world.
bool audio_silent(std::size_t world_cameras, const Controls& controls, const ViewState& view) {
  return world_cameras != 1 || (controls.watch() && !controls.room()) || view.menu_open;
}

std::array<DroneSlot, 8> drone_slots(const simulation::Simulation& sim, const ViewState& view, const Controls& controls,
                                     const cargo::PresentedDrones* presented) {
  std::array<DroneSlot, 8> slots{};
  const bool spectating = controls.watch() != nullptr;
  for (std::uint64_t s = 0; s < 2; ++s) {
    const simulation::Drone& d = sim.drones[s];
    DroneSlot& slot = slots[s];
    slot.active = d.active ? 1 : 0;
    // The slot keeps its default `Absent` presence, which later resets its tracker.
    if (!d.active) continue;  // a downed drone is inactive
    // Own means the local seat's drone flying without its player; a spectator owns none.
    const bool own = !spectating && view.seat == s && !view.piloting && !d.piloted;
    // An own drone with exactly zero velocity is passed as `Position`, so `drone_frame` hands the
    // tracker no velocity for it.
    slot.presence = own && d.velocity == glm::vec3(0.0f) ? DroneSlot::Presence::Position : DroneSlot::Presence::Moving;
    slot.position = presented ? presented->positions[s] : d.position;
    slot.velocity = d.velocity;
    // Stun fades the engine exponentially: 1 second left gives exp(-1.2), about 0.30, and the
    // level climbs back to 1 as the stun runs out.
    slot.level = d.stun <= 0.0f ? 1.0f : std::exp(-1.2f * d.stun);
    slot.muffled = own;
    slot.cockpit = view.piloting && view.seat == s;
    // A spectator hears the two drones as kinds 0 and 1 by slot; a player hears their own as 0 and
    // the opponent's as 1, whichever seat they hold.
    slot.kind = spectating ? static_cast<std::uint8_t>(s) : (s != view.seat ? 1 : 0);
  }
  const std::vector<warmup::Drone>* range = nullptr;
  // Warmup is tested first, and survival drones fall silent once the run is over.
  if (controls.warmup.active != 0) range = &controls.warmup.drones;
  else if (controls.survival.active != 0 && controls.survival.over == 0) range = &controls.survival.drones;
  if (range) {
    for (std::size_t k = 0; k < RANGE_KINDS.size() && k < range->size(); ++k) {
      const warmup::Drone& d = (*range)[k];
      DroneSlot& slot = slots[2 + k];
      // Copied before the test below, so a drone whose `live` is neither 0 nor 1 is unheard yet
      // still counts as active, and turning to 1 later queues no arrival.
      slot.active = d.live;
      if (d.live != 1) continue;
      slot.presence = DroneSlot::Presence::Position;
      slot.position = d.position;
      slot.level = 1.0f;
      slot.kind = RANGE_KINDS[k];
    }
  }
  return slots;
}

std::uint8_t drone_mode(const Controls& controls) {
  // The order matters: an active warmup or survival decides the mode before the room is looked at.
  if (controls.warmup.active != 0) return 1;
  if (controls.survival.active != 0) return 2;
  if (!controls.room()) return 0;
  return controls.snapshot_applied ? 0 : 3;
}

void silence_drones(DroneAudioState& state) {
  state.trackers.fill(sound::DroneTracker{});
  // `drone_mode` never returns 255, so the next frame sees a mode change and skips arrivals, while
  // still recording which drones are active.
  state.mode = 255;
}

DroneFrame drone_frame(DroneAudioState& state, const std::array<DroneSlot, 8>& slots, std::uint8_t mode, glm::vec3 camera,
                       glm::vec3 right, float dt) {
  DroneFrame frame;
  const std::uint8_t previous = state.mode;
  state.mode = mode;
  // A drone coming into play is heard once, at the nearest one; never while the mode changes under it.
  if (mode != 3 && mode == previous) {
    float best = 0.0f;
    for (std::size_t k = 0; k < slots.size(); ++k) {
      if (slots[k].presence == DroneSlot::Presence::Absent || state.was_active[k] != 0) continue;
      const float d = distance_squared(slots[k].position, camera);
      // The first candidate is taken whatever `best` holds; after that only a nearer one replaces
      // it. If slots 2 and 5 appear together at squared distances 9 and 4, slot 5 gives the
      // arrival.
      if (!frame.arrival || d < best) {
        frame.arrival = slots[k].position;
        best = d;
      }
    }
  }
  // Must follow the arrival search, which needs last frame's values. It also runs when the mode
  // changes, so drones already present then don't count as arriving a frame later.
  for (std::size_t k = 0; k < slots.size(); ++k) state.was_active[k] = slots[k].active;
  // One row per slot, with absent slots left at the default voice, so row k always belongs to slot
  // k.
  frame.rows.assign(slots.size(), sound::DroneVoice{});
  for (std::size_t k = 0; k < slots.size(); ++k) {
    const DroneSlot& s = slots[k];
    if (s.presence == DroneSlot::Presence::Absent) {
      // Forgetting here keeps a drone that later takes this slot from being measured against the
      // previous one's position.
      state.trackers[k] = sound::DroneTracker{};
      continue;
    }
    const glm::vec3* velocity = s.presence == DroneSlot::Presence::Moving ? &s.velocity : nullptr;
    const sound::DroneMotion motion = sound::track_drone_motion(state.trackers[k], s.position, velocity, dt);
    frame.rows[k] = sound::drone_voice(s.position - camera, right, motion, s.level, s.kind, s.muffled, s.cockpit);
  }
  return frame;
}

std::optional<glm::vec3> bed_anchor(MapId map, const world::Arena& arena) {
  switch (map) {
    case MapId::Breakwater:
    case MapId::TheLock: return glm::vec3(0.0f);
    case MapId::NightShuttle:
      // The first pass-through box gives the anchor by its minimum corner; with none, the origin
      // serves.
      for (const auto& box : arena.boxes) {
        if (box.pass_through) return box.min;  // the moving car
      }
      return glm::vec3(0.0f);
    default: return std::nullopt;
  }
}

const sound::reverb::Room& probed_room(AmbienceState& state, MapId map, const world::Arena& arena, glm::vec3 listener) {
  const auto id = static_cast<std::uint8_t>(map);
  // The box count stands for the arena's shape. Distance is measured from the last probed point,
  // not last frame's, so slow drift adds up and triggers a probe once it reaches 2 cm.
  const bool cached = state.probe_map != 255 && state.probe_map == id && state.probe_colliders == arena.boxes.size() &&
                      distance_squared(listener, state.probe_listener) < CACHE_MOVE_SQUARED;
  if (!cached) {
    state.room = sound::spatial::probe_room(arena, listener);
    state.probe_map = id;
    state.probe_colliders = arena.boxes.size();
    state.probe_listener = listener;
  }
  return state.room;
}

const std::vector<sound::BedLayer>& beds_for(AmbienceState& state, MapId map, const world::Arena& arena,
                                            const sound::ListenerPose& listener) {
  // Static because a reference is returned; it must outlive the call.
  static const std::vector<sound::BedLayer> none;
  const std::optional<glm::vec3> anchor = bed_anchor(map, arena);
  if (!anchor) {
    state.beds.reset();
    return none;
  }
  const auto id = static_cast<std::uint8_t>(map);
  // The anchor is compared too, so a moving car refreshes the beds even for a listener standing
  // still. A heading that wraps from pi to -pi reads as a large turn and merely costs one extra
  // rebuild.
  const bool cached = state.beds && state.bed_map == id &&
                      distance_squared(listener.position, state.bed_listener) < CACHE_MOVE_SQUARED &&
                      std::fabs(listener.heading - state.bed_yaw) < CACHE_TURN &&
                      distance_squared(*anchor, state.bed_anchor) < CACHE_MOVE_SQUARED;
  if (!cached) {
    state.beds = sound::ambience::sorted_emitters(arena, listener, sound::ambience::emitters(id, arena));
    state.bed_listener = listener.position;
    state.bed_yaw = listener.heading;
    state.bed_anchor = *anchor;
    state.bed_map = id;
  }
  // Refers into `state`, so it holds only until the beds are next rebuilt or reset.
  return *state.beds;
}

void weapon_foley_cues(FoleyMarks& marks, const simulation::Simulation& sim, const ViewState& view, Cues& cues) {
  const simulation::Fighter& f = sim.fighters[view.seat == 1 ? 1 : 0];
  // Zero means not running; it is also what gets stored when the fighter is dead, piloting or
  // outside a live phase, so an interrupted cycle leaves no old mark.
  float bolt = 0.0f, reload = 0.0f;
  const bool live = sim.phase == simulation::MatchPhase::Active || sim.phase == simulation::MatchPhase::RoundOver;
  if (!view.piloting && f.health != 0 && live) {
    // The timers count down, so subtracting turns time left into time elapsed.
    if (f.bolt_timer > 0.0f) bolt = 1.455f - f.bolt_timer;
    if (f.reload_timer > 0.0f) reload = 3.7f - f.reload_timer;
  }
  auto running = [](float p) { return std::isfinite(p) && p > 0.0f; };
  // True on the one step that crosses the mark. A bolt timer going from 1.155 to 1.125 moves
  // elapsed time from 0.30 to 0.33 and passes 0.32; the next step starts beyond it. A previous
  // value of zero never passes.
  const auto pass = [&](float previous, float now, float mark) { return running(previous) && previous < mark && now >= mark; };
  if (std::isfinite(bolt) && pass(marks.bolt, bolt, 0.32f)) play_cue(cues, sound::CYCLE_FOLEY, 0.55f);
  // Infinity would satisfy `now >= mark`, hence the finite test. The two marks are checked
  // separately, so one long step can queue both.
  if (std::isfinite(reload)) {
    if (pass(marks.reload, reload, 0.52f)) play_cue(cues, sound::RELOAD_FOLEY_A, 0.5f);
    if (pass(marks.reload, reload, 2.18f)) play_cue(cues, sound::RELOAD_FOLEY_B, 0.48f);
  }
  marks.bolt = bolt;
  marks.reload = reload;
}

void drone_audio(ecs::World& world) {
  const sound::Sound* sound = world.get_resource<sound::Sound>();
  if (!sound) return;
  DroneAudioState& state = local_state<DroneAudioState>(world);
  const Controls& controls = world.resource<Controls>();
  const ViewState& view = world.resource<ViewState>();
  std::size_t cameras = 0;
  const std::optional<math::Transform> camera = world_camera(world, cameras);
  if (audio_silent(cameras, controls, view) || !camera) {
    // Publishing an empty set matters: returning alone would leave the last voices in place.
    sound->set_drone_voices({});
    silence_drones(state);
    return;
  }
  const simulation::Simulation& sim = world.resource<simulation::Simulation>();
  const glm::vec3 right = camera->rotation * glm::vec3(1.0f, 0.0f, 0.0f);
  const DroneFrame frame = drone_frame(state, drone_slots(sim, view, controls, world.get_resource<cargo::PresentedDrones>()), drone_mode(controls), camera->translation,
                                       right, world.resource<ecs::Time>().delta_secs());
  sound->set_drone_voices(frame.rows);
  if (frame.arrival) {
    const simulation::Fighter& f = sim.fighters[view.seat == 1 ? 1 : 0];
    // `ambience_audio` clears the published listener on silent frames, so the fighter's eye stands
    // in when none is set.
    const sound::ListenerPose listener = sound->listener().value_or(sound::ListenerPose{simulation::eye_point(f), f.yaw});
    sound->play_at(ARRIVAL_CUE, 0, sound::PlayContext{&world.resource<world::Arena>(), listener}, *frame.arrival, 0.6f, 24.0f);
  }
}

void ambience_audio(ecs::World& world) {
  const sound::Sound* sound = world.get_resource<sound::Sound>();
  if (!sound) return;
  AmbienceState& state = local_state<AmbienceState>(world);
  const Controls& controls = world.resource<Controls>();
  const ViewState& view = world.resource<ViewState>();
  std::size_t cameras = 0;
  const std::optional<math::Transform> camera = world_camera(world, cameras);
  sound::Shared& shared = *sound->shared();
  if (audio_silent(cameras, controls, view) || !camera) {
    sound->set_listener(std::nullopt);
    // Keeps the heading already published and swaps only the room for a default one.
    sound::set_ambience(shared, shared.room.heading.load(), sound::reverb::Room{});
    sound->set_beds({});
    // Dropping the seed and both caches makes the first audible frame reseed the calls, probe the
    // room and rebuild the beds.
    state.calls_seeded = false;
    state.probe_map = 255;
    state.beds.reset();
    return;
  }
  const simulation::Simulation& sim = world.resource<simulation::Simulation>();
  const world::Arena& arena = world.resource<world::Arena>();
  // The camera looks along its local -z, so +z points behind it. An unrotated camera gives (0, 0,
  // 1) and heading 0; a quarter turn about +y gives (1, 0, 0) and pi/2.
  const glm::vec3 back = camera->rotation * glm::vec3(0.0f, 0.0f, 1.0f);
  const sound::ListenerPose listener{camera->translation, std::atan2(back.x, back.z)};
  sound->set_listener(listener);
  sound::set_ambience(shared, listener.heading, probed_room(state, sim.map, arena, listener.position));
  sound->set_beds(beds_for(state, sim.map, arena, listener));
  const ecs::Time& time = world.resource<ecs::Time>();
  if (!state.calls_seeded) {
    // Seeded once per audible stretch from the elapsed time, so the call sequence doesn't restart
    // every frame.
    state.calls = sound::ambience::seed_call_timer(static_cast<std::uint64_t>(time.elapsed.count()));
    state.calls_seeded = true;
  }
  std::uint32_t setting = shared.ambience_setting.load();
  // Values outside 0 to 3 are treated as 0.
  if (setting > 3) setting = 0;
  const std::optional<sound::ambience::Call> call = sound::ambience::next_ambience_cue(
      state.calls, time.delta_secs(), shared.ambience_variant.load() == 1, setting, listener.position);
  if (call) sound->play_at(call->index, 0, sound::PlayContext{&arena, listener}, call->position, call->volume, call->range);
}

void weapon_foley(ecs::World& world) {
  weapon_foley_cues(local_state<FoleyMarks>(world), world.resource<simulation::Simulation>(), world.resource<ViewState>(),
                    world.resource_mut<Cues>().bypass());
}

void add_audio_frame(ecs::App& app) {
  // Runs after the tick so it compares freshly stepped timers with the previous step's marks.
  app.add_systems(ecs::FixedUpdate, ecs::systems(weapon_foley).after(&tick));
  // Both read the camera's transform, so they wait for `presentation`; running earlier would place
  // sounds against last frame's view.
  app.add_systems(ecs::Update, ecs::systems(drone_audio, ambience_audio).after(&presentation));
}

}  // namespace play
