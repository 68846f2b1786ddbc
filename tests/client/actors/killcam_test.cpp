#include "client/actors/killcam.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace {

using namespace actors::killcam;

void expect_near(glm::vec3 a, glm::vec3 b, float tolerance = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, tolerance);
  EXPECT_NEAR(a.y, b.y, tolerance);
  EXPECT_NEAR(a.z, b.z, tolerance);
}

poses::FigurePose standing() {
  poses::FigurePose p;
  p.head = {0.0f, 1.7f, 0.0f};
  p.chest = {0.0f, 1.3f, 0.0f};
  return p;
}

// Histories of `seconds` at 60 frames a second: the victim (0) at the origin facing -Z, the killer (1)
// 20 m ahead of it.
Killcam recorded(float seconds) {
  Killcam k;
  k.enabled = true;
  const int frames = static_cast<int>(std::round(seconds * 60.0f));
  for (int i = 0; i <= frames; ++i) {
    const float now = 10.0f + static_cast<float>(i) / 60.0f;
    record(k.histories[0], standing(), now, {0.0f, 0.0f, 0.0f}, 0.0f);
    record(k.histories[1], standing(), now, {0.0f, 0.0f, -20.0f}, 3.14159265f);
  }
  return k;
}

Arming rifle_kill(float settle_time, bool head = true) {
  Arming a;
  a.victim = 0;
  a.shot = Shot{RIFLE_HIT, {0.0f, 1.7f, -20.0f}, {0.0f, head ? 1.7f : 1.2f, 0.0f}, static_cast<std::uint8_t>(head)};
  a.hit_vector = {0.0f, 0.0f, 1.0f};
  a.hit_height = head ? 1.7f : 1.2f;
  a.settle_time = settle_time;
  a.fall_frames = 480;
  a.last_pose = standing();
  a.reaction = {0.0f, 0.0f, 1.0f};
  return a;
}

const world::Arena OPEN{};

// --- Arming --------------------------------------------------------------------------------------------

struct BudgetCase {
  const char* name;
  float round_timer, history, settle_time;
  bool with_shot;
  float lead_in, flight_span, flight_speed, aftermath_rate, aftermath_span;
  std::uint8_t lead_in_target;
};

TEST(KillcamArming, SharesTheRoundOverBetweenLeadInFlightAndAftermath) {
  const BudgetCase cases[] = {
      // 2.5 s left, a full history: B = 2.17, L = 2.17 - 1.0 - 0.45, flight min(0.35/0.35, 1.45 - 1.0).
      {"short round-over", 2.5f, 0.75f, 0.7f, true, 0.72f, 0.45f * 0.35f, 0.35f, 1.0f, 1.0f, 1},
      // A lead-in that would last 0.32 s is dropped; the flight takes what the settle leaves.
      {"short lead-in dropped", 2.5f, 0.75f, 1.1f, true, 0.0f, 0.77f * 0.35f, 0.35f, 1.0f, 1.4f, NO_LEAD_IN},
      // A flight of 0.17 replay seconds is dropped: straight from the lead-in (none) to the impact.
      {"short flight dropped", 2.5f, 0.75f, 1.7f, true, 0.0f, 0.0f, 0.35f, 2.0f / 2.17f, 2.0f, NO_LEAD_IN},
      // No hit record: no lead-in, the flight still replays the history.
      {"no hit record", 2.5f, 0.75f, 0.7f, false, 0.0f, 1.0f * 0.35f, 0.35f, 1.0f / 1.17f, 1.0f, NO_LEAD_IN},
      // 5 s left: the long pace (lead-in up to 1.25, flight up to 0.5 history seconds at 0.3).
      {"long round-over", 5.0f, 0.75f, 0.7f, true, 1.25f, 0.5f, 0.3f, 1.0f / (4.67f - 1.25f - 0.5f / 0.3f), 1.0f, 1},
      // No history: no flight, the lead-in keeps no flight reserve.
      {"no history", 2.5f, 0.0f, 0.7f, true, 0.8f, 0.0f, 0.35f, 1.0f / 1.37f, 1.0f, 1},
  };
  for (const BudgetCase& c : cases) {
    SCOPED_TRACE(c.name);
    Killcam k = c.history > 0.0f ? recorded(c.history) : Killcam{};
    k.enabled = true;
    if (c.history == 0.0f) record(k.histories[1], standing(), 10.0f, {0.0f, 0.0f, -20.0f}, 3.14159265f);
    Arming a = rifle_kill(c.settle_time);
    if (!c.with_shot) a.shot.reset();
    arm(k, a, true, c.round_timer, OPEN);
    ASSERT_TRUE(k.armed());
    EXPECT_NEAR(k.lead_in, c.lead_in, 1e-4f);
    EXPECT_NEAR(k.flight_span, c.flight_span, 1e-4f);
    EXPECT_FLOAT_EQ(k.flight_speed, c.flight_speed);
    EXPECT_NEAR(k.aftermath_rate, c.aftermath_rate, 1e-4f);
    EXPECT_NEAR(k.aftermath_span, c.aftermath_span, 1e-4f);
    EXPECT_EQ(k.lead_in_target, c.lead_in_target);
    EXPECT_EQ(k.hit_kind, c.with_shot ? RIFLE_HIT : NO_HIT);
    EXPECT_EQ(k.serial, 1u);
  }
}

TEST(KillcamArming, ArmsOnlyInTheRoundOverWithTheReplayEnabled) {
  Killcam k = recorded(0.75f);
  arm(k, rifle_kill(0.7f), false, 2.5f, OPEN);
  EXPECT_FALSE(k.armed());
  k.enabled = false;
  arm(k, rifle_kill(0.7f), true, 2.5f, OPEN);
  EXPECT_FALSE(k.armed());
  EXPECT_EQ(k.arming_counter, 0u);
}

TEST(KillcamArming, TheShotGivesTheLineTheAnchorAndTheTracerStart) {
  Killcam head = recorded(0.75f);
  arm(head, rifle_kill(0.7f, true), true, 2.5f, OPEN);
  expect_near(head.direction, {0.0f, 0.0f, 1.0f});
  expect_near(head.anchor, glm::vec3(0.0f, 1.7f, 0.0f) - 0.17f * head.direction);  // behind the head
  expect_near(head.tracer_start, {0.0f, 1.7f, -20.0f});
  expect_near(head.victim_head, {0.0f, 1.7f, 0.0f});
  expect_near(head.victim_chest, {0.0f, 1.3f, 0.0f});
  EXPECT_NEAR(std::abs(head.side.x), 1.0f, 1e-5f);  // horizontal, across the shot

  Killcam body = recorded(0.75f);
  arm(body, rifle_kill(0.7f, false), true, 2.5f, OPEN);
  expect_near(body.anchor, glm::vec3(0.0f, 1.2f, 0.0f) - 0.2f * body.direction, 1e-3f);  // the feet raised by the hit height
  EXPECT_EQ(body.lead_in_target, 0);  // the chest

  Killcam none = recorded(0.75f);
  Arming a = rifle_kill(0.7f);
  a.shot.reset();
  a.hit_vector = {2.0f, 0.0f, 0.0f};
  arm(none, a, true, 2.5f, OPEN);
  expect_near(none.direction, {1.0f, 0.0f, 0.0f});
  expect_near(none.tracer_start, none.anchor - 30.0f * none.direction);

  Killcam degenerate = recorded(0.75f);
  a.hit_vector = {0.0f, 0.0f, 0.0f};
  arm(degenerate, a, true, 2.5f, OPEN);
  expect_near(degenerate.direction, {0.0f, 0.0f, 1.0f});  // the reverse of the victim's facing
}

TEST(KillcamArming, AKillerThatMovedFromTheShotsOriginFilmsTheLeadInFromItsHead) {
  Killcam k = recorded(0.75f);
  record(k.histories[1], standing(), 10.8f, {3.0f, 0.0f, -20.0f}, 3.14159265f);  // more than 2 m: a fresh history
  arm(k, rifle_kill(0.7f), true, 2.5f, OPEN);
  expect_near(k.origin, {3.0f, 1.7f, -20.0f});
  expect_near(k.tracer_start, {0.0f, 1.7f, -20.0f});  // the tracer and the line keep the recorded origin
  expect_near(k.direction, {0.0f, 0.0f, 1.0f});

  Killcam near = recorded(0.75f);
  record(near.histories[1], standing(), 10.8f, {0.5f, 0.0f, -20.0f}, 3.14159265f);
  arm(near, rifle_kill(0.7f), true, 2.5f, OPEN);
  expect_near(near.origin, {0.0f, 1.7f, -20.0f});
}

TEST(KillcamArming, TheCameraSwingsToTheClearerSide) {
  world::Arena walled;
  walled.boxes.push_back({{0.5f, 0.0f, -5.0f}, {1.0f, 4.0f, 5.0f}, false});  // a wall on the victim's right (+X)
  Killcam k = recorded(0.75f);
  arm(k, rifle_kill(0.7f), true, 2.5f, walled);
  EXPECT_LT(k.side.x, -0.99f);
  world::Arena other;
  other.boxes.push_back({{-1.0f, 0.0f, -5.0f}, {-0.5f, 4.0f, 5.0f}, false});
  Killcam m = recorded(0.75f);
  arm(m, rifle_kill(0.7f), true, 2.5f, other);
  EXPECT_GT(m.side.x, 0.99f);
}

// --- Histories -----------------------------------------------------------------------------------------

TEST(KillcamHistory, KeepsThreeQuartersOfASecondAndForgetsJumps) {
  struct Case {
    const char* name;
    float time;
    glm::vec3 position;
    std::size_t left;  // entries after recording at `time`
  };
  const Case cases[] = {
      {"next frame", 10.1f, {0.1f, 0, 0}, 3},
      {"same time replaced", 10.05f, {0.1f, 0, 0}, 2},
      {"teleport", 10.1f, {2.5f, 0, 0}, 1},
      {"time ran back", 10.0f, {0, 0, 0}, 1},
      {"a long pause", 10.4f, {0, 0, 0}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PoseHistory h;
    record(h, standing(), 9.9f, {0, 0, 0}, 0.0f);
    record(h, standing(), 10.05f, {0, 0, 0}, 0.0f);
    record(h, standing(), c.time, c.position, 0.0f);
    EXPECT_EQ(h.entries.size(), c.left);
    EXPECT_EQ(h.entries.back().position, c.position);
  }
  PoseHistory old;
  for (int i = 0; i <= 100; ++i) record(old, standing(), 0.1f * static_cast<float>(i) * 0.2f, {0, 0, 0}, 0.0f);
  EXPECT_LE(old.entries.back().time - old.entries.front().time, HISTORY_SPAN);
}

TEST(KillcamHistory, SamplesClampedToItsEndsAndBlendedBetween) {
  Killcam k;
  poses::FigurePose a = standing(), b = standing();
  b.head = {0.0f, 1.0f, 0.0f};
  b.head_rot = glm::angleAxis(1.0f, glm::vec3(0, 1, 0));
  record(k.histories[0], a, 1.0f, {0, 0, 0}, 3.0f);
  record(k.histories[0], b, 1.1f, {1, 0, 0}, -3.0f);  // the short way round crosses pi
  EXPECT_FALSE(sample(k, 1, 1.0f));
  EXPECT_FALSE(sample(k, 2, 1.0f));
  EXPECT_EQ(sample(k, 0, 0.5f)->position, glm::vec3(0, 0, 0));
  EXPECT_EQ(sample(k, 0, 2.0f)->position, glm::vec3(1, 0, 0));
  const HistorySample mid = *sample(k, 0, 1.05f);
  expect_near(mid.position, {0.5f, 0, 0});
  EXPECT_NEAR(mid.yaw, 3.0f + 0.5f * (6.2831853f - 6.0f), 1e-4f);
  expect_near(mid.pose.head, {0.0f, 1.35f, 0.0f});
  EXPECT_NEAR(glm::angle(mid.pose.head_rot), 0.5f, 1e-4f);
}

// --- Timeline ------------------------------------------------------------------------------------------

TEST(KillcamTimeline, PhasesFollowTheReplayClock) {
  Killcam k;
  k.state = ARMED;
  k.lead_in = 0.8f;
  k.flight_span = 0.35f;
  k.flight_speed = 0.35f;  // T1 0.92, T2 1.92, T3 1.98
  k.aftermath_rate = 0.5f;
  k.aftermath_span = 1.0f;  // T4 3.98
  k.hit_kind = RIFLE_HIT;
  k.anchor = {0, 1.5f, 0};
  k.direction = {0, 0, 1};
  k.tracer_start = {0, 1.5f, -20};
  struct Case {
    float t;
    Phase phase;
    float value;
  };
  const Case cases[] = {{0.05f, Phase::Wait, 0.05f},      {0.5f, Phase::LeadIn, 0.38f},
                        {1.42f, Phase::Flight, 0.175f},   {1.95f, Phase::Impact, 0.03f},
                        {2.98f, Phase::Aftermath, 0.5f},  {4.5f, Phase::Done, 0.52f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.t);
    k.time = c.t;
    const Replay r = *replay_phase(k);
    EXPECT_EQ(r.phase, c.phase);
    EXPECT_NEAR(r.value, c.value, 1e-4f);
    EXPECT_NEAR(r.t4, 3.98f, 1e-4f);
  }
  // The tracer: 14 m a history second ahead of the anchor, never farther out than the shot's origin.
  k.time = 0.95f;  // 0.3395 history seconds left: 4.75 m out
  expect_near(*replay_phase(k)->tracer, {0, 1.5f, -4.753f}, 1e-3f);
  k.tracer_start = {0, 1.5f, -3.0f};
  EXPECT_FALSE(replay_phase(k)->tracer);
  k.tracer_start = {0, 1.5f, -20.0f};
  k.time = 0.92f + (0.35f - 0.25f) / 0.35f;  // 0.25 history seconds left: 3.5 m out
  expect_near(*replay_phase(k)->tracer, {0, 1.5f, -3.5f});
  k.hit_kind = NO_HIT;
  EXPECT_FALSE(replay_phase(k)->tracer);
  k.state = DISARMED;
  EXPECT_FALSE(replay_phase(k));
}

TEST(KillcamTimeline, TheVictimIsReplayedFromItsHistoryThenFallsSlowedThenInRealTime) {
  Killcam k;
  k.state = ARMED;
  k.kill_time = 20.0f;
  k.lead_in = 0.8f;
  k.flight_span = 0.35f;
  k.flight_speed = 0.35f;
  k.aftermath_rate = 0.5f;
  k.aftermath_span = 1.0f;
  k.time = 0.1f;
  EXPECT_NEAR(*victim_history_time(k), 20.0f - 0.35f - 0.8f, 1e-4f);  // the wait holds the first replayed moment
  k.time = 0.5f;
  EXPECT_NEAR(*victim_history_time(k), 20.0f - 0.35f - 0.8f + 0.38f, 1e-4f);
  k.time = 1.42f;
  EXPECT_NEAR(*victim_history_time(k), 20.0f - 0.35f + 0.175f, 1e-4f);
  k.time = 1.93f;
  EXPECT_FALSE(victim_history_time(k));  // the ragdoll from the impact on

  struct Step {
    float from, to, increment;
  };
  const Step steps[] = {{1.0f, 1.9f, 0.0f},   // frozen until T3 = 1.98
                        {1.9f, 2.08f, 0.05f},  // half speed after T3
                        {3.9f, 4.1f, 0.04f + 0.12f},  // the slow second ends at T4 = 3.98
                        {5.0f, 5.5f, 0.5f}};   // real time
  for (const Step& s : steps) {
    SCOPED_TRACE(s.from);
    k.previous_time = s.from;
    k.time = s.to;
    EXPECT_NEAR(ragdoll_increment(k), s.increment, 1e-4f);
  }
}

TEST(KillcamTimeline, TheKillerHidesAndTheScopeShowsOnlyDuringTheLeadIn) {
  Killcam k;
  k.state = ARMED;
  k.killer = 1;
  k.lead_in = 0.8f;
  k.lead_in_target = 1;
  k.scope_level = 2;
  for (const auto& [t, during] : {std::pair{0.1f, false}, {0.12f, true}, {0.9f, true}, {0.93f, false}}) {
    k.time = t;
    EXPECT_EQ(killer_hidden(k, 1), during) << t;
    EXPECT_FALSE(killer_hidden(k, 0));
    EXPECT_EQ(lead_in_scope(k).has_value(), during) << t;
  }
  k.lead_in_target = NO_LEAD_IN;  // the killer stays visible without a lead-in
  k.time = 0.5f;
  EXPECT_FALSE(killer_hidden(k, 1));
}

TEST(KillcamClock, RunsOnlyWhileTheLocalVictimLiesDeadInTheRoundOver) {
  simulation::Simulation sim;
  sim.phase = simulation::MatchPhase::RoundOver;
  sim.fighters[0].health = 0;
  view::ViewState view;
  Killcam k;
  k.enabled = true;
  k.state = ARMED;
  advance_clock(k, sim, view, 0.1f);
  EXPECT_FLOAT_EQ(k.time, 0.1f);
  advance_clock(k, sim, view, std::numeric_limits<float>::quiet_NaN());
  EXPECT_FLOAT_EQ(k.time, 0.1f);
  EXPECT_FLOAT_EQ(k.previous_time, 0.1f);
  advance_clock(k, sim, view, -1.0f);
  EXPECT_FLOAT_EQ(k.time, 0.1f);
  view.menu_open = true;
  advance_clock(k, sim, view, 0.1f);
  EXPECT_FLOAT_EQ(k.time, 0.1f);
  view.menu_open = false;

  const auto stops = [&](auto change) {
    Killcam c = k;
    simulation::Simulation s = sim;
    view::ViewState v = view;
    change(c, s, v);
    advance_clock(c, s, v, 0.1f);
    return !c.armed();
  };
  EXPECT_TRUE(stops([](Killcam&, simulation::Simulation& s, view::ViewState&) { s.phase = simulation::MatchPhase::Active; }));
  EXPECT_TRUE(stops([](Killcam&, simulation::Simulation& s, view::ViewState&) { s.fighters[0].health = 100; }));
  EXPECT_TRUE(stops([](Killcam& c, simulation::Simulation&, view::ViewState&) { c.enabled = false; }));
  EXPECT_TRUE(stops([](Killcam&, simulation::Simulation& s, view::ViewState& v) {
    v.seat = 1;
    s.fighters[1].health = 0;
  }));
  EXPECT_FALSE(stops([](Killcam&, simulation::Simulation&, view::ViewState&) {}));
}

// --- Camera geometry -----------------------------------------------------------------------------------

TEST(KillcamCamera, TheAftermathSwingsOutToTheReaction) {
  const glm::vec3 target{0, 1, 0}, direction{0, 0, 1}, side{1, 0, 0};
  const Framing start = frame_camera(target, direction, side, 0.0f, 0.0f, 0.0f);
  expect_near(start.camera, target + glm::vec3(1.9f, 0.1f, -0.35f));
  expect_near(start.look_target, target - 0.45f * direction);
  const Framing end = frame_camera(target, direction, side, 0.0f, 0.0f, 1.0f);
  const glm::vec3 offset = end.camera - target;
  EXPECT_NEAR(glm::length(glm::vec2(offset.x, offset.z)), 2.8f, 1e-4f);
  EXPECT_NEAR(offset.y, 1.3f, 1e-4f);
  EXPECT_NEAR(offset.x / 2.8f, 1.0f, 1e-4f);  // no reaction: swung onto the side
  expect_near(end.look_target, target);
  // A reaction along +Z: the goal lies between the reaction and its perpendicular on the side's half.
  const Framing swung = frame_camera(target, direction, side, 0.0f, 1.0f, 1.0f);
  const glm::vec3 goal = glm::normalize(glm::vec3(1.0f, 0.0f, 0.35f));
  expect_near(glm::normalize(glm::vec3(swung.camera.x, 0, swung.camera.z)), goal);
  // After the aftermath it keeps orbiting slowly, the same way round.
  const Framing later = frame_camera(target, direction, side, 0.0f, 1.0f, 2.0f);
  EXPECT_GT(later.camera.z, swung.camera.z);
}

TEST(KillcamCamera, StandoffPullsTheCameraOffWallsAndFloors) {
  world::Arena wall;
  wall.boxes.push_back({{-5.0f, 0.0f, 2.0f}, {5.0f, 5.0f, 3.0f}, false});
  struct Case {
    const char* name;
    glm::vec3 target, wanted, camera;
  };
  const Case cases[] = {
      {"open", {0, 1, -3}, {0, 1, -6}, {0, 1, -6}},
      {"a wall pulls it in to 0.2 before it", {0, 1, 0}, {0, 1, 4}, {0, 1, 1.8f}},
      {"never closer than 0.3", {0, 1, 1.9f}, {0, 1, 4}, {0, 1, 2.2f}},
      {"unless the wanted camera is closer", {0, 1, 1.9f}, {0, 1, 2.1f}, {0, 1, 2.1f}},
      {"too short to move", {0, 1, 0}, {0, 1, 0.00005f}, {0, 1, 0.00005f}},
      {"raised above the floor", {0, 0.1f, -3}, {0, 0.1f, -5}, {0, 0.2f, -5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expect_near(camera_standoff(wall, c.target, c.wanted), c.camera, 1e-3f);
  }
}

TEST(KillcamCamera, AWallByTheBodySwingsTheCameraToAClearHeading) {
  // A wall 0.5 m beyond the body on +Z and a post 1.6 m away on -X, open elsewhere.
  world::Arena cover;
  cover.boxes.push_back({{-5.0f, 0.0f, 0.5f}, {5.0f, 5.0f, 1.5f}, false});
  cover.boxes.push_back({{-1.7f, 0.0f, -0.2f}, {-1.6f, 5.0f, 0.2f}, false});
  struct Case {
    const char* name;
    glm::vec3 wanted;
    float distance;  // kept from the body
    bool moved;  // off the wanted camera
  };
  const Case cases[] = {
      {"open: as wanted", {0.0f, 1.0f, -2.8f}, 2.8f, false},
      {"blocked: swung round at the full distance", {0.0f, 1.0f, 2.8f}, 2.8f, true},
      {"pulled in, yet not nearer than 1.2 m: stays", {-2.8f, 1.0f, 0.0f}, 1.4f, true},
      {"a wanted camera nearer than 1.2 m in the open stays", {0.0f, 1.0f, -0.45f}, 0.45f, false},
  };
  const glm::vec3 body{0.0f, 1.0f, 0.0f};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const glm::vec3 camera = framing_standoff(cover, body, c.wanted);
    EXPECT_NEAR(glm::distance(camera, body), c.distance, 1e-3f);
    EXPECT_EQ(glm::distance(camera, c.wanted) > 0.01f, c.moved);
    EXPECT_LT(camera.z, 0.5f);  // never in or behind the wall
  }
  // Walled in on every side 0.8 m away: the heading that keeps the most room, toward a corner.
  world::Arena room;
  room.boxes.push_back({{-2.0f, 0.0f, 0.8f}, {2.0f, 5.0f, 1.0f}, false});
  room.boxes.push_back({{-2.0f, 0.0f, -1.0f}, {2.0f, 5.0f, -0.8f}, false});
  room.boxes.push_back({{0.8f, 0.0f, -2.0f}, {1.0f, 5.0f, 2.0f}, false});
  room.boxes.push_back({{-1.0f, 0.0f, -2.0f}, {-0.8f, 5.0f, 2.0f}, false});
  const glm::vec3 cornered = framing_standoff(room, body, {0.0f, 1.0f, 2.8f});
  EXPECT_NEAR(glm::distance(camera_standoff(room, body, {0.0f, 1.0f, 2.8f}), body), 0.6f, 1e-3f);
  EXPECT_NEAR(glm::distance(cornered, body), 0.8f * std::sqrt(2.0f) - 0.2f, 0.02f);
}

TEST(KillcamCamera, ClearanceIsTheFreeShareOfTheWayToTheCamera) {
  const glm::vec3 target{0, 1, 0}, shot{0, 0, 1}, side{1, 0, 0};
  EXPECT_FLOAT_EQ(camera_clearance(OPEN, target, shot, side, 0.0f, 0.0f), 1.0f);
  EXPECT_FLOAT_EQ(camera_clearance(OPEN, target, shot, -side, 0.0f, 1.0f), 1.0f);
  world::Arena wall;
  wall.boxes.push_back({{1.0f, 0.0f, -5.0f}, {2.0f, 5.0f, 5.0f}, false});  // 1 m out on +X
  const float blocked = camera_clearance(wall, target, shot, side, 0.0f, 0.0f);
  EXPECT_GT(blocked, 0.3f);
  EXPECT_LT(blocked, 0.5f);
  EXPECT_FLOAT_EQ(camera_clearance(wall, target, shot, -side, 0.0f, 0.0f), 1.0f);
  // A pass-through box counts too.
  world::Arena cover;
  cover.boxes.push_back({{1.0f, 0.0f, -5.0f}, {1.1f, 5.0f, 5.0f}, true});
  EXPECT_LT(camera_clearance(cover, target, shot, side, 0.0f, 0.0f), 0.5f);
}

// --- The drive in a headless world ----------------------------------------------------------------------

// A world camera, the effects' shapes, and the replay of a head shot armed in the round-over.
struct ReplayStage {
  ecs::App app;
  ecs::Entity camera;

  ReplayStage() {
    app.insert_resource(ecs::TimeUpdateStrategy::manual_duration(ecs::CHECK_FRAME_TIME));
    app.insert_resource(view::ViewState{});
    app.insert_resource(world::Arena{});
    engine::Assets assets;
    effects::EffectAssets shapes = effects::make_assets(assets.meshes, assets.materials);
    app.insert_resource(std::move(assets));
    app.insert_resource(std::move(shapes));
    Killcam k = recorded(0.75f);
    arm(k, rifle_kill(0.7f), true, 2.5f, OPEN);
    app.insert_resource(std::move(k));
    engine::Camera cam;
    cam.camera.projection = render::Perspective{};
    camera = app.world().spawn(view::WorldCamera{}, cam, math::Transform{});
    app.add_systems(ecs::Update, drive);
  }
  Killcam& killcam() { return app.world().resource_mut<Killcam>().bypass(); }
  // One frame at replay time `t`.
  void at(float t) {
    killcam().previous_time = killcam().time;
    killcam().time = t;
    app.update();
  }
  const math::Transform& placed() { return *app.world().get<math::Transform>(camera); }
  float fov() { return std::get<render::Perspective>(app.world().get<engine::Camera>(camera)->camera.projection).fov_y; }
  std::size_t tracers() {
    std::size_t n = 0;
    app.world().query<const KillcamTracer>().each([&](const KillcamTracer&) { ++n; });
    return n;
  }
  // The effect pieces the impact spawned, and where their first one is.
  std::size_t impacts() { return count<effects::Particle>(); }
  template <class Marker>
  std::size_t count() {
    std::size_t n = 0;
    app.world().query<const Marker>().each([&](const Marker&) { ++n; });
    return n;
  }
  glm::vec3 impact_point() {
    glm::vec3 at(NAN);
    app.world().query<const math::Transform, ecs::With<effects::Particle>>().each([&](const math::Transform& t) { at = t.translation; });
    return at;
  }
  float impact_time() {
    const Killcam& k = killcam();
    return WAIT + k.lead_in + k.flight_span / k.flight_speed + 0.01f;
  }
};

TEST(KillcamDrive, ReplaysTheShotInTheRoundOver) {
  ReplayStage stage;
  const Killcam& k = stage.killcam();
  ASSERT_EQ(k.lead_in_target, 1);
  const float t1 = WAIT + k.lead_in, t2 = t1 + k.flight_span / k.flight_speed, t3 = t2 + IMPACT_BEAT;

  // The wait cuts in beside the victim at once, as the flight frames it, and clears the effects there.
  stage.at(0.05f);
  EXPECT_NEAR(glm::distance(stage.placed().translation, k.anchor + 1.9f * k.side - 0.35f * k.direction + glm::vec3(0, 0.1f, 0)),
              0.0f, 1e-3f);
  EXPECT_NEAR(stage.fov(), 0.87266463f, 1e-6f);
  EXPECT_EQ(stage.killcam().cleared, 1);
  EXPECT_EQ(stage.tracers(), 0u);

  // The lead-in: from the shot's origin through the scope at the victim's head; the shot is heard once.
  stage.at(WAIT + 0.1f);
  EXPECT_EQ(stage.killcam().cleared, 1);
  expect_near(stage.placed().translation, k.origin);
  EXPECT_GT(glm::dot(stage.placed().rotation * glm::vec3(0, 0, -1), glm::normalize(k.victim_head - k.origin)), 0.99f);
  EXPECT_NEAR(stage.fov(), 2.0f * std::atan(0.75f * std::tan(0.7853982f)), 1e-5f);  // no scope zoom recorded
  EXPECT_EQ(stage.killcam().state, FILMING);  // started by the wait
  EXPECT_EQ(stage.tracers(), 0u);

  // The flight: a tracer ahead of the anchor, the chase camera beside it at 50°.
  stage.at(t1 + 0.5f * (t2 - t1));
  EXPECT_EQ(stage.tracers(), 1u);
  EXPECT_EQ(stage.killcam().state, FILMING);
  EXPECT_NEAR(stage.fov(), 0.87266463f, 1e-6f);
  EXPECT_NEAR(glm::distance(stage.placed().translation, k.anchor + 1.9f * k.side - 0.35f * k.direction + glm::vec3(0, 0.1f, 0)),
              0.0f, 1e-3f);
  // The tracer's head and trail, stretched along its z behind it, casting no shadow.
  ecs::Entity tracer;
  stage.app.world().query<ecs::Entity, const KillcamTracer>().each([&](ecs::Entity e, const KillcamTracer&) { tracer = e; });
  std::vector<glm::vec3> pieces;
  stage.app.world().query<const ecs::Parent, const math::Transform, const engine::Mesh3d>().each(
      [&](const ecs::Parent& p, const math::Transform& at, const engine::Mesh3d& m) {
        if (p.entity != tracer) return;
        pieces.push_back(at.scale);
        EXPECT_FALSE(m.item.casts_shadows);
      });
  EXPECT_EQ(pieces, (std::vector<glm::vec3>{{0.008f, 0.008f, 0.16f}, {0.005f, 0.005f, 0.6f}}));
  stage.at(t1 + 0.7f * (t2 - t1));
  EXPECT_EQ(stage.tracers(), 1u);  // moved, not spawned again
  EXPECT_EQ(stage.impacts(), 0u);

  // The impact once, the tracer gone; then the aftermath swings out from the body.
  stage.at(t2 + 0.01f);
  EXPECT_EQ(stage.tracers(), 0u);
  const std::size_t burst = stage.impacts();
  EXPECT_EQ(burst, 27u);  // the body-hit burst, spawned at once
  EXPECT_LT(glm::distance(stage.impact_point(), k.anchor), 1.0f);
  const glm::vec3 at_impact = stage.placed().translation;
  for (float t = t3; t < t3 + 0.5f; t += 1.0f / 60.0f) stage.at(t);
  EXPECT_EQ(stage.impacts(), burst);
  EXPECT_GT(glm::distance(stage.placed().translation, at_impact), 0.1f);
  EXPECT_EQ(stage.tracers(), 0u);
}

TEST(KillcamDrive, ABlastKillBurstsThroughThePyroSpritesOrSpraysWithoutThem) {
  for (const bool pyro_there : {false, true}) {
    SCOPED_TRACE(pyro_there);
    ReplayStage stage;
    if (pyro_there) ecs::run_once(stage.app.world(), pyro::setup);
    stage.killcam().hit_kind = BLAST_HIT;
    const glm::vec3 start = stage.killcam().tracer_start;
    stage.at(stage.impact_time());
    if (pyro_there) {
      EXPECT_EQ(stage.impacts(), 0u);
      EXPECT_GT(stage.count<pyro::Particle>(), 0u);
      EXPECT_EQ(stage.count<pyro::Shard>(), 0u);  // no shards in the replay's blast
      EXPECT_EQ(stage.count<pyro::Flare>(), 1u);
    } else {
      EXPECT_EQ(stage.impacts(), 15u);  // the spark spray
      EXPECT_LT(glm::distance(stage.impact_point(), start), 1.0f);
    }
    const std::size_t once = stage.impacts() + stage.count<pyro::Particle>();
    stage.at(stage.impact_time() + 0.1f);
    EXPECT_EQ(stage.impacts() + stage.count<pyro::Particle>(), once);
  }
}

TEST(KillcamDrive, DoesNothingDisarmedOrUnderTheMenu) {
  ReplayStage stage;
  const Killcam& k = stage.killcam();
  const float mid_flight = WAIT + k.lead_in + 0.5f * k.flight_span / k.flight_speed;
  stage.at(mid_flight);
  ASSERT_EQ(stage.tracers(), 1u);
  stage.app.world().resource_mut<view::ViewState>()->menu_open = true;
  const math::Transform before = stage.placed();
  stage.at(mid_flight + 0.01f);
  EXPECT_EQ(stage.tracers(), 0u);
  EXPECT_EQ(stage.placed(), before);
  stage.app.world().resource_mut<view::ViewState>()->menu_open = false;
  stage.killcam().state = DISARMED;
  stage.at(mid_flight + 0.02f);
  EXPECT_EQ(stage.tracers(), 0u);
  EXPECT_EQ(stage.placed(), before);
}

TEST(KillcamDrive, ANearbyEffectIsClearedInTheReplaysFirstFrame) {
  ReplayStage stage;
  const glm::vec3 anchor = stage.killcam().anchor;
  ecs::World& w = stage.app.world();
  const ecs::Entity near = w.spawn(effects::Particle{{}, {}, 1.0f, 1.0f}, math::Transform{anchor + glm::vec3(1.5f, 0, 0)});
  const ecs::Entity far = w.spawn(effects::Particle{{}, {}, 1.0f, 1.0f}, math::Transform{anchor + glm::vec3(3.0f, 0, 0)});
  // The pyro sprites, shards and flares go the same way.
  const ecs::Entity sprite = w.spawn(pyro::Particle{}, math::Transform{anchor + glm::vec3(0, 0.5f, 0)});
  const ecs::Entity shard = w.spawn(pyro::Shard{}, math::Transform{anchor - glm::vec3(0, 0.5f, 0)});
  const ecs::Entity flare = w.spawn(pyro::Flare{}, math::Transform{anchor + glm::vec3(0, 0, 1.0f)});
  const ecs::Entity far_sprite = w.spawn(pyro::Particle{}, math::Transform{anchor + glm::vec3(0, 0, 3.0f)});
  stage.at(0.05f);
  EXPECT_FALSE(w.alive(near));
  EXPECT_TRUE(w.alive(far));
  EXPECT_FALSE(w.alive(sprite));
  EXPECT_FALSE(w.alive(shard));
  EXPECT_FALSE(w.alive(flare));
  EXPECT_TRUE(w.alive(far_sprite));
}

}  // namespace
