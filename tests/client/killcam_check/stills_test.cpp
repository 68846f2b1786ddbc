// The kill-cam check's stills and verdicts: their names and count, the moment of the replay each is
// taken at, the state rule of each with one fact wrong, the camera checks and the run's verdict.
#include <gtest/gtest.h>

#include <cmath>

#include <glm/gtc/quaternion.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "client/killcam_check/killcam_check.h"
#include "client/killcam_check/search.h"
#include "client/killcam_check/stills.h"
#include "game/maps/assembly.h"
#include "game/simulation/drones.h"

namespace {

using namespace killcam_check;
using actors::killcam::Phase;
using report_json::Object;
using report_json::Value;

// The number in a name is nine per stage plus the still's place within the stage, counted from 1:
// stage 1's KillerView is 9 + 2 = 11 and stage 3's Respawn is 27 + 9 = 36. A still that a stage
// doesn't take leaves a gap in the numbers.
TEST(KillcamStills, NamesAreNumberedAcrossTheStagesAndACompleteRunTakes31) {
  EXPECT_EQ(still_name(0, CutIn), "01-headshot-at-cover-cut-in.png");
  EXPECT_EQ(still_name(1, KillerView), "11-scoped-body-shot-in-the-open-killer-view.png");
  EXPECT_EQ(still_name(2, Orbit), "26-knife-in-the-open-orbit.png");
  EXPECT_EQ(still_name(3, Respawn), "36-rocket-on-the-deciding-round-respawn.png");
  // Killer-view only in rifle stages, orbit only with a hold above 2.5 s.
  std::size_t total = 0;
  // Nine stills less those a stage skips: the two rifle stages lack the orbit (8 each), the knife
  // lacks killer-view and orbit (7), the rocket lacks only killer-view (8), which sums to 31.
  const std::size_t per_stage[] = {8, 8, 7, 8};
  for (std::size_t s = 0; s < STAGE_COUNT; ++s) {
    std::size_t taken = STILL_COUNT;
    if (!rifle_stage(STAGES[s])) --taken;
    if (!(STAGES[s].hold > ORBIT_HOLD)) --taken;
    EXPECT_EQ(taken, per_stage[s]) << STAGES[s].name;
    total += taken;
  }
  EXPECT_EQ(total, EXPECTED_CAPTURES);
}

// Builds a replay in one phase with no tracer set. What value means depends on the phase: seconds
// for the wait, the lead-in and the time after the end, a share from 0 to 1 for the flight and the
// aftermath. The anchor, 1.2 m up, is the point a tracer's distance is measured from.
actors::killcam::Replay phase(Phase p, float value) {
  actors::killcam::Replay r;
  r.phase = p;
  r.value = value;
  r.anchor = glm::vec3(0.0f, 1.2f, 0.0f);
  return r;
}

TEST(KillcamStills, EachStillFollowsItsMomentOfTheReplay) {
  const KillcamStage& rifle = STAGES[1];
  const KillcamStage& knife = STAGES[2];
  const KillcamStage& rocket = STAGES[3];
  struct Case {
    const char* name;
    const KillcamStage& stage;
    std::optional<actors::killcam::Replay> replay;
    float clock;
    bool cut_taken;
    // The frame in which the victim stood again. Its still waits 8 frames: with 150 here, frame
    // 157 gives nothing and frame 158 gives Respawn.
    std::optional<std::uint32_t> respawn;
    std::uint32_t frame;
    std::optional<Still> still;
  };
  // Both tracers lie straight out from the anchor along z, 1.0 and 1.2 m away, so distance alone
  // separates them. The value is only 0.1, far below the 75 % at which a knife's flight gives
  // Replay, which shows that a rifle's still waits for its tracer and not for the share flown.
  actors::killcam::Replay near_end = phase(Phase::Flight, 0.1f);
  near_end.tracer = glm::vec3(0.0f, 1.2f, 1.0f);
  actors::killcam::Replay far_off = near_end;
  far_off.tracer = glm::vec3(0.0f, 1.2f, 1.2f);
  const Case cases[] = {
      {"no replay, never down", rifle, std::nullopt, 0.0f, false, std::nullopt, 200, std::nullopt},
      {"no replay, 7 frames up", rifle, std::nullopt, 0.0f, false, 150, 157, std::nullopt},
      {"no replay, 8 frames up", rifle, std::nullopt, 0.0f, false, 150, 158, Respawn},
      {"the clock at 0", rifle, phase(Phase::Wait, 0.0f), 0.0f, false, std::nullopt, 80, std::nullopt},
      {"waiting", rifle, phase(Phase::Wait, 0.02f), 0.02f, false, std::nullopt, 80, CutIn},
      {"early in the lead-in", rifle, phase(Phase::LeadIn, 0.39f), 0.51f, false, std::nullopt, 80, std::nullopt},
      {"0.4 s into the lead-in", rifle, phase(Phase::LeadIn, 0.4f), 0.52f, false, std::nullopt, 80, KillerView},
      {"a knife's lead-in", knife, phase(Phase::LeadIn, 0.5f), 0.62f, false, std::nullopt, 80, std::nullopt},
      {"the flight's first frame", rifle, phase(Phase::Flight, 0.0f), 1.0f, false, std::nullopt, 80, Cut},
      {"the tracer 1.0 m off", rifle, near_end, 1.1f, true, std::nullopt, 80, Replay},
      {"the tracer 1.2 m off", rifle, far_off, 1.1f, true, std::nullopt, 80, std::nullopt},
      {"a rifle flight without a tracer", rifle, phase(Phase::Flight, 0.5f), 1.1f, true, std::nullopt, 80, std::nullopt},
      {"a knife at 74 %", knife, phase(Phase::Flight, 0.74f), 1.1f, true, std::nullopt, 80, std::nullopt},
      {"a knife at 75 %", knife, phase(Phase::Flight, 0.75f), 1.1f, true, std::nullopt, 80, Replay},
      {"the impact beat", knife, phase(Phase::Impact, 0.01f), 1.2f, true, std::nullopt, 80, Impact},
      {"39 % of the aftermath", knife, phase(Phase::Aftermath, 0.39f), 1.5f, true, std::nullopt, 80, std::nullopt},
      {"40 % of the aftermath", knife, phase(Phase::Aftermath, 0.4f), 1.5f, true, std::nullopt, 80, Fall},
      {"just ended", knife, phase(Phase::Done, 0.05f), 2.0f, true, std::nullopt, 80, std::nullopt},
      {"after the end", knife, phase(Phase::Done, 0.06f), 2.0f, true, std::nullopt, 80, Down},
      {"0.9 s after a short hold", knife, phase(Phase::Done, 0.9f), 3.0f, true, std::nullopt, 80, std::nullopt},
      {"0.9 s after the long hold", rocket, phase(Phase::Done, 0.9f), 3.0f, true, std::nullopt, 80, Orbit},
  };
  for (const Case& c : cases) {
    Moment m;
    m.replay = c.replay;
    m.clock = c.clock;
    m.replayed_seconds = 1.0f;
    m.respawn_frame = c.respawn;
    m.frame = c.frame;
    EXPECT_EQ(choose_still(c.stage, m, c.cut_taken), c.still) << c.name;
  }
}

// Gives the facts that correct_state accepts for a still, as the base that each failing case
// spoils. It starts from a dead victim with both bodies visible, filmed at REPLAY_FOV, and then
// replaces what differs for killer-view and respawn. A new rule in correct_state needs its good
// value here too.
Seen good(Still still, bool rifle) {
  Seen s;
  s.still = still;
  s.rifle = rifle;
  s.health = 0;
  s.victim_root = engine::Visibility::Visible;
  s.killer_root = engine::Visibility::Visible;
  s.fov = REPLAY_FOV;
  s.visible_meshes = 43;
  s.tracers = still == Replay && rifle ? 1 : 0;
  if (still == KillerView) {
    s.killer_root = engine::Visibility::Hidden;
    s.lead_in = true;
    s.lead_in_zoom = 1;
    s.scope_overlay = 1;
    s.fov = lead_in_fov(1);
  }
  // After the respawn the victim is alive, its own body is hidden and the camera sits almost at
  // the eye: 1 cm off passes, 5 cm does not.
  if (still == Respawn) {
    s.health = 100;
    s.victim_root = engine::Visibility::Hidden;
    s.eye_distance = 0.01f;
  }
  return s;
}

TEST(KillcamStills, EveryStateRuleFailsWithOneFactWrong) {
  struct Case {
    const char* name;
    Still still;
    bool rifle;
    void (*wrong)(Seen&);
  };
  const Case cases[] = {
      {"cut-in with the victim alive", CutIn, true, [](Seen& s) { s.health = 1; }},
      {"cut-in with the victim's body hidden", CutIn, true, [](Seen& s) { s.victim_root = engine::Visibility::Hidden; }},
      {"cut-in with none of the body drawn", CutIn, false, [](Seen& s) { s.visible_meshes = 0; }},
      {"cut-in through the killer's scope", CutIn, true, [](Seen& s) { s.fov = lead_in_fov(1); }},
      {"killer-view with the killer shown", KillerView, true, [](Seen& s) { s.killer_root = engine::Visibility::Visible; }},
      {"killer-view with no killer actor", KillerView, true, [](Seen& s) { s.killer_root.reset(); }},
      {"killer-view out of the lead-in", KillerView, true, [](Seen& s) { s.lead_in = false; }},
      {"killer-view with the overlay at another zoom", KillerView, true, [](Seen& s) { s.scope_overlay = 2; }},
      {"killer-view at the open fov", KillerView, true, [](Seen& s) { s.fov = lead_in_fov(0); }},
      {"killer-view with a tracer", KillerView, true, [](Seen& s) { s.tracers = 1; }},
      {"cut with two tracers", Cut, true, [](Seen& s) { s.tracers = 2; }},
      {"a knife's cut with a tracer", Cut, false, [](Seen& s) { s.tracers = 1; }},
      {"replay without the tracer", Replay, true, [](Seen& s) { s.tracers = 0; }},
      {"impact with a tracer", Impact, true, [](Seen& s) { s.tracers = 1; }},
      {"fall with 20 meshes drawn", Fall, false, [](Seen& s) { s.visible_meshes = 20; }},
      {"down with the scope overlay", Down, false, [](Seen& s) { s.scope_overlay = 1; }},
      {"orbit at 51°", Orbit, false, [](Seen& s) { s.fov = REPLAY_FOV + 0.0175f; }},
      {"orbit with the body inherited", Orbit, false, [](Seen& s) { s.victim_root = engine::Visibility::Inherited; }},
      {"respawn still dead", Respawn, true, [](Seen& s) { s.health = 0; }},
      {"respawn with the body shown", Respawn, true, [](Seen& s) { s.victim_root = engine::Visibility::Visible; }},
      {"respawn 5 cm from the eye", Respawn, true, [](Seen& s) { s.eye_distance = 0.05f; }},
  };
  for (const Case& c : cases) {
    Seen s = good(c.still, c.rifle);
    // The unspoiled facts have to be accepted first. Were they already refused, the check after
    // wrong would pass without testing its rule.
    EXPECT_TRUE(correct_state(s)) << c.name << " (as it should be)";
    c.wrong(s);
    EXPECT_FALSE(correct_state(s)) << c.name;
  }
  Seen cut = good(Cut, true);
  cut.tracers = 1;
  EXPECT_TRUE(correct_state(cut));  // the rifle's tracer may already show in the flight's first frame
  EXPECT_NEAR(lead_in_fov(1), 0.53297f, 1e-4f);
  EXPECT_NEAR(lead_in_fov(2), 0.13105f, 1e-4f);
  EXPECT_NEAR(lead_in_fov(0), 1.28700f, 1e-4f);
}

TEST(KillcamStills, APointIsInFrameInsideTheMarginsAndInFront) {
  // A camera at the origin looking along -z, 90° tall, twice as wide.
  const glm::mat4 camera(1.0f);
  // Half of 90° has a tangent of 1, so at 5 m the frame reaches 5 m up and, at aspect 2, 10 m to
  // the side. So 4.99 fits without a margin, 4.6 (92 % of the half height) fails at margin 0.1,
  // 9.0 fits at margin 0.04 and 10.5 is outside. The point 5 cm ahead is centred and still
  // refused: being in front is not enough.
  const float fov = 1.5707964f;
  struct Case {
    const char* name;
    glm::vec3 point;
    float margin;
    bool in;
  } cases[] = {
      {"straight ahead", {0.0f, 0.0f, -5.0f}, 0.1f, true},
      {"behind", {0.0f, 0.0f, 5.0f}, 0.1f, false},
      {"5 cm in front", {0.0f, 0.0f, -0.05f}, 0.1f, false},
      {"at the top edge without a margin", {0.0f, 4.99f, -5.0f}, 0.0f, true},
      {"at the top edge inside a 10 % margin", {0.0f, 4.6f, -5.0f}, 0.1f, false},
      {"wide right, inside the aspect", {9.0f, 0.0f, -5.0f}, 0.04f, true},
      {"beyond the right edge", {10.5f, 0.0f, -5.0f}, 0.0f, false},
  };
  for (const Case& c : cases) EXPECT_EQ(in_frame(camera, fov, 2.0f, c.point, c.margin), c.in) << c.name;
  // Turned half round, the point behind is in front.
  const glm::mat4 turned = glm::rotate(glm::mat4(1.0f), 3.14159265f, glm::vec3(0.0f, 1.0f, 0.0f));
  EXPECT_TRUE(in_frame(turned, fov, 2.0f, {0.0f, 0.0f, 5.0f}, 0.1f));
}

TEST(KillcamStills, TheCameraChecks) {
  world::Arena a;
  a.hx = a.hz = 20.0f;
  a.boxes.push_back(world::ColliderBox{{0.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f}, false});
  EXPECT_FALSE(camera_outside_colliders(a, {1.01f, 0.5f, 0.5f}));  // inside the box grown by 2 cm
  EXPECT_TRUE(camera_outside_colliders(a, {1.03f, 0.5f, 0.5f}));
  EXPECT_TRUE(camera_outside_colliders(world::Arena{}, {0.0f, 0.0f, 0.0f}));
  // The height is measured from the surface under the point, and the limit is inclusive. Over bare
  // ground 0.1 passes and 0.09 fails; over the box, whose top is at 1.0, 1.1 passes and 1.05
  // fails.
  EXPECT_TRUE(camera_above_floor(a, {5.0f, 0.1f, 5.0f}));  // exactly 10 cm up
  EXPECT_FALSE(camera_above_floor(a, {5.0f, 0.09f, 5.0f}));
  EXPECT_TRUE(camera_above_floor(a, {0.5f, 1.1f, 0.5f}));   // over the box's top
  EXPECT_FALSE(camera_above_floor(a, {0.5f, 1.05f, 0.5f}));
  // Added only after the floor checks, because their point at x = 5, z = 5 is a corner of this
  // hole and could lose its floor.
  a.holes.push_back(world::HoleRect{5.0f, 6.0f, 5.0f, 6.0f});
  EXPECT_TRUE(camera_above_floor(a, {5.5f, -3.0f, 5.5f}));  // no floor under a hole
  EXPECT_TRUE(camera_finite(glm::mat4(1.0f)));
  glm::mat4 lost(1.0f);
  lost[3] = glm::vec4(std::nanf(""), 0.0f, 0.0f, 1.0f);
  EXPECT_FALSE(camera_finite(lost));
  // Every number here is finite, yet the zero first column flattens the x axis and leaves the
  // matrix without an inverse, so camera_finite must refuse more than NaN.
  glm::mat4 flat(1.0f);
  flat[0] = glm::vec4(0.0f);
  EXPECT_FALSE(camera_finite(flat));
  EXPECT_FALSE(unoccluded(a, {0.5f, 0.5f, -3.0f}, {0.5f, 0.5f, 3.0f}));  // through the box
  EXPECT_TRUE(unoccluded(a, {0.5f, 0.5f, -3.0f}, {0.5f, 0.5f, -0.03f}));  // stops 3 cm short of it
  // This line and the next both stay outside the box, which ends at z = 1, so nothing blocks
  // either. They are 0.45 and 0.35 m long, and the shorter is refused although its way is free.
  EXPECT_TRUE(unoccluded(a, {0.5f, 0.5f, 1.5f}, {0.5f, 0.5f, 1.05f}));    // 45 cm off, in the clear
  EXPECT_FALSE(unoccluded(a, {0.5f, 0.5f, 1.4f}, {0.5f, 0.5f, 1.05f}));   // 35 cm off: against the lens
}

TEST(KillcamStills, ACameraInTheBodysBoxIsNotFilmingIt) {
  // A body lying along x at chest height 0.3, its parts' origins 0.2 m apart.
  const std::vector<glm::vec3> lying = {{0.0f, 0.3f, 0.0f}, {0.4f, 0.3f, 0.1f}, {0.8f, 0.25f, 0.0f}, {1.6f, 0.2f, -0.1f}};
  // The origins span x 0 to 1.6, y 0.2 to 0.3 and z -0.1 to 0.1. The box is grown by about 0.2 m,
  // which puts its end at x = 1.8, between the rows at 1.79 and 1.81. The chest row, at y 0.45 and
  // z 0.25, is past the origins on both axes but within the growth.
  const BodyBox body = body_box(lying);
  struct Case {
    const char* name;
    glm::vec3 camera;
    bool outside;
  } cases[] = {
      {"pressed against the chest", {0.3f, 0.45f, 0.25f}, false},
      {"just inside the grown box", {1.79f, 0.3f, 0.0f}, false},
      {"just beyond it", {1.81f, 0.3f, 0.0f}, true},
      {"at the framing distance", {0.4f, 1.3f, 2.8f}, true},
  };
  for (const Case& c : cases) EXPECT_EQ(camera_outside_body(body, c.camera), c.outside) << c.name;
  EXPECT_TRUE(camera_outside_body(body_box({}), {0.0f, 0.3f, 0.0f}));  // no drawn parts
  // A part whose position is NaN gives no usable box, and the check then passes as it does for an
  // empty list.
  EXPECT_TRUE(camera_outside_body(body_box({glm::vec3(std::nanf(""))}), {0.0f, 0.0f, 0.0f}));
}

// Builds one shot record with the keys simulated_headshot is tested on. The player must stay an
// unsigned 64-bit number, because the value keeps the type it is given and the verdict tells the
// types apart.
Value shot(std::uint64_t player, bool hit, bool head, bool dead) {
  Object o;
  o["player"] = player;
  o["hit"] = hit;
  o["head"] = head;
  o["victim_dead"] = dead;
  return o;
}

TEST(KillcamVerdict, TheOneSimulatedShotMustBeFighter0sKillingHeadshot) {
  EXPECT_TRUE(simulated_headshot({shot(0, true, true, true)}));
  EXPECT_FALSE(simulated_headshot({}));
  EXPECT_FALSE(simulated_headshot({shot(0, true, true, true), shot(0, true, true, true)}));
  EXPECT_FALSE(simulated_headshot({shot(1, true, true, true)}));
  EXPECT_FALSE(simulated_headshot({shot(0, false, true, true)}));
  EXPECT_FALSE(simulated_headshot({shot(0, true, false, true)}));
  EXPECT_FALSE(simulated_headshot({shot(0, true, true, false)}));
  Object signed_player = std::get<Object>(shot(0, true, true, true).v);
  signed_player["player"] = 0;  // a signed 0 is not the unsigned index the shots carry
  EXPECT_FALSE(simulated_headshot({Value(signed_player)}));
}

TEST(KillcamVerdict, TheRunPassesWith31PassedStillsOnDiskAndTheHeadshot) {
  Object passed;
  passed["passed"] = true;
  std::vector<Value> captures(EXPECTED_CAPTURES, Value(passed));
  EXPECT_TRUE(all_passed(true, true, captures));
  EXPECT_FALSE(all_passed(false, true, captures));
  EXPECT_FALSE(all_passed(true, false, captures));
  std::vector<Value> short_run(captures.begin(), captures.end() - 1);  // a stage whose victim never stood again
  EXPECT_FALSE(all_passed(true, true, short_run));
  Object failed;
  failed["passed"] = false;
  // The list has its full length again, so this one entry decides. First its passed is false, then
  // the key is absent, and an absent key must count as not passed.
  captures[7] = failed;
  EXPECT_FALSE(all_passed(true, true, captures));
  captures[7] = Object{};
  EXPECT_FALSE(all_passed(true, true, captures));
}

// Stages begin at frames 120, 400, 680 and 960. The first three last 280 frames, so 399 is local
// frame 399 - 120 = 279, and the fourth lasts 430, up to 1389. The huge frame, beyond the signed
// 32-bit range, must not wrap round into a stage.
TEST(KillcamStaging, StagesRunInTheirFrameWindows) {
  const struct {
    std::uint32_t frame;
    std::optional<StageFrame> at;
  } cases[] = {
      {1, std::nullopt},   {119, std::nullopt}, {120, StageFrame{0, 0}}, {399, StageFrame{0, 279}},
      {400, StageFrame{1, 0}}, {679, StageFrame{1, 279}}, {680, StageFrame{2, 0}}, {960, StageFrame{3, 0}},
      {1389, StageFrame{3, 429}}, {1390, std::nullopt}, {4000000000u, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(stage_at(c.frame), c.at) << c.frame;
  // The victim strafes right, left, right; fighter 1 never does.
  const struct {
    std::uint8_t victim;
    std::uint32_t local;
    float move;
  } moves[] = {{0, 0, 1.0f}, {0, 23, 1.0f}, {0, 24, -1.0f}, {0, 47, -1.0f}, {0, 48, 1.0f},
               {0, 69, 1.0f}, {0, 70, 0.0f}, {1, 10, 0.0f}};
  // The cast prints the index as a number, since a std::uint8_t would be streamed as a character.
  for (const auto& m : moves) EXPECT_EQ(strafe(m.victim, m.local), m.move) << int(m.victim) << " " << m.local;
}

TEST(KillcamStaging, TheFightersFaceEachOtherAndTheKillIsWrittenIntoTheMatch) {
  const Placement p{{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 14.0f}};
  const Facing f = facing(p);
  // A half turn can come out as +pi or -pi, which are the same direction, so the sign is dropped.
  EXPECT_NEAR(std::abs(f.victim_yaw), 3.14159265f, 1e-5f);  // toward +z
  EXPECT_NEAR(f.shooter_yaw, 0.0f, 1e-5f);         // toward -z
  EXPECT_GT(f.shooter_pitch, 0.0f);  // the head stands above the shooter's eye
  EXPECT_NEAR(f.victim_pitch, -f.shooter_pitch, 1e-6f);

  world::Arena a;
  a.hx = a.hz = 30.0f;
  simulation::Simulation sim = stage_match(a, MapId::Courtyard, STAGES[1], p);
  EXPECT_EQ(sim.phase, simulation::MatchPhase::Active);
  EXPECT_EQ(sim.timer, ROUND_SECONDS);
  EXPECT_EQ(sim.fighters[0].feet, p.victim);
  EXPECT_EQ(sim.fighters[1].feet, p.shooter);
  EXPECT_EQ(sim.fighters[0].scope, 1);  // fighter 0 as the victim is scoped too
  EXPECT_EQ(sim.fighters[1].scope, 1);
  EXPECT_EQ(stage_match(a, MapId::Courtyard, STAGES[0], p).fighters[1].scope, 0);
  // The match isn't stepped after this call, so the values below come from write_kill itself: it
  // takes the victim's health, ends the round for fighter 1 and sets the timer.
  write_kill(sim, STAGES[3]);
  EXPECT_EQ(sim.fighters[0].health, 0);
  EXPECT_EQ(sim.phase, simulation::MatchPhase::RoundOver);
  EXPECT_EQ(sim.winner, 1u);
  EXPECT_EQ(sim.scores[1], 1);
  EXPECT_EQ(sim.timer, 5.0f);

  const RecordedKill knife = recorded_kill(STAGES[2], p.victim, p);
  EXPECT_EQ(knife.chest, glm::vec3(0.0f, VICTIM_CHEST, 0.0f));
  EXPECT_EQ(knife.origin, p.shooter + glm::vec3(0.0f, SHOOTER_EYE, 0.0f));
  const RecordedKill rocket = recorded_kill(STAGES[3], p.victim, p);
  EXPECT_NEAR(glm::distance(rocket.origin, rocket.chest), ROCKET_ORIGIN, 1e-5f);
  EXPECT_GT(rocket.origin.z, 0.0f);  // toward the shooter
}

// Up to the kill the staged match is the stage's own: on the courtyard the rival's drone, left to its
// own choices while the victim strafes in the open, never nets, rockets or smokes either fighter.
TEST(KillcamStaging, NoDroneActsBeforeTheStagedKill) {
  const world::Arena arena = maps::build_arena(MapId::Courtyard);
  const Placements placed = place_stages(arena, STAGES);
  // Without this stop the loop below would index a list that is empty, as it is when a stage finds
  // no spot.
  ASSERT_FALSE(placed.missing);
  for (std::size_t stage = 1; stage < STAGE_COUNT; ++stage) {
    const KillcamStage& row = STAGES[stage];
    simulation::Simulation sim = stage_match(arena, MapId::Courtyard, row, placed.placements[stage]);
    simulation::FighterInput own;
    own.yaw = sim.fighters[0].yaw;
    own.pitch = sim.fighters[0].pitch;
    own.drone_mode = 1;
    // KILL_FRAME counts frames at 60 a second while the match runs in steps, so it is converted
    // here, and each step is turned back into a frame for strafe. Both multiply before dividing,
    // since whole numbers would otherwise lose the fraction.
    const std::uint32_t steps = KILL_FRAME * simulation::STEPS_PER_SECOND / 60;
    for (std::uint32_t n = 0; n < steps; ++n) {
      own.move_right = strafe(row.victim, n * 60 / simulation::STEPS_PER_SECOND);
      // Orders for both sides are decided from the state before the step and stored in the match,
      // so they are in place when step runs.
      for (std::size_t side = 0; side < 2; ++side) sim.drone_orders[side] = simulation::drone_decision(sim, arena, side);
      simulation::FighterInput rival;
      // Taken from the rival's present view in every step, so the rival keeps looking where it
      // looks; it is given no movement.
      rival.yaw = sim.fighters[1].yaw;
      rival.pitch = sim.fighters[1].pitch;
      rival.drone_mode = 1;
      sim.step(arena, own, rival, false, simulation::STEP_SECONDS);
      ASSERT_FALSE(sim.fighters[0].netted) << row.name << " step " << n;
      ASSERT_FALSE(sim.fighters[1].netted) << row.name << " step " << n;
      ASSERT_EQ(sim.fighters[0].health, std::uint16_t{100}) << row.name << " step " << n;
      // Also catches a net or rocket still in the air, before it has netted or hurt anyone.
      ASSERT_TRUE(sim.nets.empty() && sim.rockets.empty()) << row.name << " step " << n;
    }
  }
}

}  // namespace
