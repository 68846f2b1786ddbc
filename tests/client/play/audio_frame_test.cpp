#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "base/math/transform.h"
#include "client/play/audio_frame.h"
#include "client/play/session.h"
#include "engine/ecs/time.h"
#include "game/world/arena.h"

namespace play {
namespace {

using Presence = DroneSlot::Presence;

TEST(AudioFrame, SilenceRule) {
  Controls room_less_watch;
  start_session(room_less_watch, SpectatorSession{});
  ViewState menu;
  menu.menu_open = true;
  const Controls plain;
  const ViewState view;
  struct Case {
    std::size_t cameras;
    const Controls* controls;
    const ViewState* view;
    bool silent;
  } cases[] = {
      {1, &plain, &view, false}, {0, &plain, &view, true}, {2, &plain, &view, true},
      {1, &room_less_watch, &view, true}, {1, &plain, &menu, true},
  };
  for (const Case& c : cases) EXPECT_EQ(audio_silent(c.cameras, *c.controls, *c.view), c.silent) << c.cameras;
}

TEST(AudioFrame, DroneSlotsFromTheMatchAndTheRange) {
  simulation::Simulation sim;
  sim.drones[0].active = true;
  sim.drones[0].position = {1, 2, 3};
  sim.drones[1].active = true;
  sim.drones[1].velocity = {0, 1, 0};
  sim.drones[1].stun = 6.0f;
  Controls controls;
  controls.warmup.active = 1;
  for (int i = 0; i < 8; ++i) controls.warmup.drones.push_back(warmup::Drone{{float(i), 0, 0}, 0, {}, 0, 0, 1});
  controls.warmup.drones[3].live = 0;
  ViewState view;
  const auto slots = drone_slots(sim, view, controls);
  // The player's own drone at rest on autopilot: position only, muffled; the rival's: moving, named 1.
  EXPECT_EQ(slots[0].presence, Presence::Position);
  EXPECT_TRUE(slots[0].muffled);
  EXPECT_EQ(slots[0].level, 1.0f);
  EXPECT_EQ(slots[1].presence, Presence::Moving);
  EXPECT_EQ(slots[1].kind, 1);
  EXPECT_NEAR(slots[1].level, 0.00075f, 0.00001f);  // six seconds disabled
  // Eight live range drones: the first six sound, with their fixed kinds; a dead one is absent.
  const std::uint8_t kinds[6] = {3, 2, 1, 0, 3, 2};
  for (std::size_t k = 0; k < 6; ++k) {
    EXPECT_EQ(slots[2 + k].presence, k == 3 ? Presence::Absent : Presence::Position) << k;
    EXPECT_EQ(slots[2 + k].kind, k == 3 ? 0 : kinds[k]) << k;
    EXPECT_EQ(slots[2 + k].position.x, k == 3 ? 0.0f : float(k)) << k;
  }
  EXPECT_EQ(drone_mode(controls), 1);
  // The match drones are heard where the screen shows them.
  cargo::PresentedDrones shown;
  shown.positions = {glm::vec3(7.0f, 1.0f, 0.0f), glm::vec3(-7.0f, 1.0f, 0.0f)};
  const auto heard = drone_slots(sim, view, controls, &shown);
  EXPECT_EQ(heard[0].position, shown.positions[0]);
  EXPECT_EQ(heard[1].position, shown.positions[1]);
  // Spectating: the sides keep their own kinds and no drone is the player's.
  play::start_session(controls, play::SpectatorSession{});
  view.seat = 1;
  const auto watched = drone_slots(sim, view, controls);
  EXPECT_EQ(watched[0].kind, 0);
  EXPECT_EQ(watched[1].kind, 1);
  EXPECT_FALSE(watched[0].muffled);
  EXPECT_EQ(watched[0].presence, Presence::Moving);
}

TEST(AudioFrame, ArrivalCueOnceAtTheNearestNewDrone) {
  auto slot = [](float x) {
    DroneSlot s;
    s.presence = Presence::Position;
    s.position = {x, 0, 0};
    s.level = 1.0f;
    s.active = 1;
    return s;
  };
  std::array<DroneSlot, 8> none{};
  std::array<DroneSlot, 8> two = none;
  two[2] = slot(5.0f);
  two[4] = slot(-3.0f);
  std::array<DroneSlot, 8> tie = none;
  tie[3] = slot(4.0f);
  tie[6] = slot(-4.0f);
  struct Case {
    std::uint8_t mode_before, mode_now;
    const std::array<DroneSlot, 8>* now;
    std::optional<float> heard_at;
  } cases[] = {
      {0, 0, &two, -3.0f},          // two new drones: one cue, at the nearer
      {0, 0, &tie, 4.0f},           // equally near: the lower slot
      {0, 1, &two, std::nullopt},   // the mode changed this frame (the range started)
      {3, 3, &two, std::nullopt},   // a room not yet synced
  };
  for (const Case& c : cases) {
    DroneAudioState state;
    drone_frame(state, none, c.mode_before, glm::vec3(0.0f), {1, 0, 0}, 0.016f);
    const DroneFrame f = drone_frame(state, *c.now, c.mode_now, glm::vec3(0.0f), {1, 0, 0}, 0.016f);
    ASSERT_EQ(f.arrival.has_value(), c.heard_at.has_value());
    if (c.heard_at) { EXPECT_EQ(f.arrival->x, *c.heard_at); }
    EXPECT_EQ(f.rows.size(), 8u);
    // The next frame the same drones are old news.
    EXPECT_FALSE(drone_frame(state, *c.now, c.mode_now, glm::vec3(0.0f), {1, 0, 0}, 0.016f).arrival);
  }
  // A silent frame forgets the mode: the frame after it queues nothing either.
  DroneAudioState state;
  drone_frame(state, none, 0, glm::vec3(0.0f), {1, 0, 0}, 0.016f);
  silence_drones(state);
  EXPECT_FALSE(drone_frame(state, two, 0, glm::vec3(0.0f), {1, 0, 0}, 0.016f).arrival);
  // Absent slots are silent rows; present ones are heard.
  const DroneFrame f = drone_frame(state, two, 0, glm::vec3(0.0f), {1, 0, 0}, 0.016f);
  EXPECT_EQ(f.rows[0].level, 0.0f);
  EXPECT_GT(f.rows[2].level, 0.0f);
}

TEST(AudioFrame, RifleFoleyAtItsMarks) {
  simulation::Simulation sim;
  sim.phase = simulation::MatchPhase::Active;
  ViewState view;
  struct Case {
    float bolt_before, bolt_now;      // elapsed seconds of the bolt cycle (0: not cycling)
    float reload_before, reload_now;  // elapsed seconds of the reload
    std::vector<std::uint16_t> cues;
  } cases[] = {
      {0.30f, 0.40f, 0, 0, {sound::CYCLE_FOLEY}},
      {0.0f, 0.40f, 0, 0, {}},  // the cycle was not running before
      {0.33f, 0.40f, 0, 0, {}},
      {0, 0, 0.50f, 2.20f, {sound::RELOAD_FOLEY_A, sound::RELOAD_FOLEY_B}},
      {0, 0, 0.60f, 2.19f, {sound::RELOAD_FOLEY_B}},
      {0, 0, 0.0f, 0.60f, {}},
  };
  for (const Case& c : cases) {
    FoleyMarks marks{c.bolt_before, c.reload_before};
    sim.fighters[0].bolt_timer = c.bolt_now > 0.0f ? 1.455f - c.bolt_now : 0.0f;
    sim.fighters[0].reload_timer = c.reload_now > 0.0f ? 3.7f - c.reload_now : 0.0f;
    Cues cues;
    weapon_foley_cues(marks, sim, view, cues);
    std::vector<std::uint16_t> got;
    for (const CueRequest& r : cues.requests) got.push_back(r.cue);
    EXPECT_EQ(got, c.cues) << c.bolt_before << " " << c.reload_before;
  }
  // Piloting or a dead fighter: the marks fall back to 0, so nothing plays.
  view.piloting = true;
  FoleyMarks marks{0.30f, 0.0f};
  sim.fighters[0].bolt_timer = 1.455f - 0.40f;
  Cues cues;
  weapon_foley_cues(marks, sim, view, cues);
  EXPECT_TRUE(cues.requests.empty());
  EXPECT_EQ(marks.bolt, 0.0f);
}

TEST(AudioFrame, BedsOnlyOnMapsWithEmitters) {
  world::Arena arena;
  AmbienceState state;
  const sound::ListenerPose listener{{30, 1.7f, 0}, 0.0f};
  EXPECT_TRUE(beds_for(state, MapId::Courtyard, arena, listener).empty());
  EXPECT_FALSE(bed_anchor(MapId::Courtyard, arena));
  const std::vector<sound::BedLayer> near_wall = beds_for(state, MapId::Breakwater, arena, listener);
  ASSERT_FALSE(near_wall.empty());
  // Cached while the listener holds still; a step of a metre finds the beds again.
  EXPECT_EQ(beds_for(state, MapId::Breakwater, arena, listener).data(), state.beds->data());
  const sound::ListenerPose moved{{29, 1.7f, 0}, 0.0f};
  EXPECT_LT(beds_for(state, MapId::Breakwater, arena, moved)[0].gain, near_wall[0].gain);
}

// The systems on a world: two world cameras silence both (no listener, zero voices, no beds).
TEST(AudioFrame, TwoWorldCamerasSilenceDronesAndAmbience) {
  ecs::World world;
  world.insert_resource(sound::Sound::start(false, std::nullopt));
  world.insert_resource(Controls{});
  world.insert_resource(ViewState{});
  world.insert_resource(simulation::Simulation{});
  world.insert_resource(world::Arena{});
  world.insert_resource(ecs::Time{});
  simulation::Simulation& sim = world.resource_mut<simulation::Simulation>().bypass();
  sim.map = MapId::TheLock;
  sim.drones[1].active = true;
  sim.drones[1].position = {0, 2, -5};
  sim.drones[1].velocity = {1, 0, 0};
  world.spawn(WorldCamera{}, math::Transform{});
  drone_audio(world);
  ambience_audio(world);
  const sound::Sound& sound = world.resource<sound::Sound>();
  EXPECT_TRUE(sound.listener().has_value());
  EXPECT_GT(sound.shared()->drone_voices[1].level.load(), 0.0f);
  EXPECT_GT(sound.shared()->beds[0].gain.load(), 0.0f);  // the lock's water bed under the camera
  world.spawn(WorldCamera{}, math::Transform{});
  drone_audio(world);
  ambience_audio(world);
  EXPECT_FALSE(sound.listener().has_value());
  for (const auto& v : sound.shared()->drone_voices) EXPECT_EQ(v.level.load(), 0.0f);
  for (const auto& b : sound.shared()->beds) EXPECT_EQ(b.gain.load(), 0.0f);
}

}  // namespace
}  // namespace play
