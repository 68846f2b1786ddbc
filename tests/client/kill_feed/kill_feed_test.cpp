/*
 * Checks how the events of one simulation step become kill feed lines. push_events gets the
 * events, the health of both sides before and after the step, the blast positions and the
 * simulation, which supplies the drone positions. Health decides whether a fighter fell, and the
 * events explain how.
 */
#include <gtest/gtest.h>

#include "client/kill_feed/kill_feed.h"

namespace kill_feed {
namespace {

namespace ev = simulation::event;
using simulation::SimEvent;

struct StepCase {
  const char* name;
  std::vector<SimEvent> events;
  // Health by side. A fighter counts as fallen when it goes from above zero to zero, so 400 to 285
  // gives no line, nor does 0 to 0.
  std::array<std::uint16_t, 2> before, after;
  std::vector<glm::vec3> blasts;
  std::vector<FeedEntry> want;
};

// As used in the cases, glyph 0 is a body shot, 1 a head shot, 2 a knife or a drone shot down, and
// 3 a drone's doing.
FeedEntry line(std::uint64_t killer, std::uint64_t victim, std::uint8_t glyph, bool killer_drone = false,
               bool victim_drone = false) {
  FeedEntry e;
  e.killer = killer;
  e.victim = victim;
  e.glyph = glyph;
  e.killer_drone = killer_drone;
  e.victim_drone = victim_drone;
  return e;
}

ev::Shot shot(std::uint8_t shooter, bool damage, bool head = false) {
  ev::Shot s;
  s.shooter = shooter;
  s.dealt_damage = damage;
  s.headshot = head;
  return s;
}

TEST(KillFeedEvents, OneLinePerFallenFighterAndOnePerDestroyedDrone) {
  // Side 1's drone hovers at (10, 3, 0).
  const std::vector<StepCase> cases = {
      {"a head shot that kills, then its damage: the shot's line only",
       {shot(0, true, true), ev::Hurt{1}}, {400, 400}, {400, 0}, {}, {line(0, 1, 1)}},
      {"a body shot that kills", {shot(1, true)}, {400, 115}, {0, 115}, {}, {line(1, 0, 0)}},
      {"a shot that missed explains nothing; the damage is the drone's", {shot(0, false), ev::Hurt{1}}, {50, 50},
       {50, 0}, {}, {line(0, 1, 3, true)}},
      {"a victim already down gives no line", {shot(0, true), ev::Hurt{1}}, {400, 0}, {400, 0}, {}, {}},
      {"a wounding shot is no takedown", {shot(0, true)}, {400, 400}, {400, 285}, {}, {}},
      {"a knife that kills", {ev::KnifeHit{1}, ev::Hurt{0}}, {30, 400}, {0, 400}, {}, {line(1, 0, 2)}},
      {"both fighters fall in one step", {shot(0, true), shot(1, true)}, {100, 100}, {0, 0}, {},
       {line(0, 1, 0), line(1, 0, 0)}},
      {"a drone 1.9 m from a blast: the other side's drone took it", {ev::DroneDown{1}}, {400, 400}, {400, 400},
       {{10.0f, 3.0f, 1.9f}}, {line(0, 1, 3, true, true)}},
      {"a drone 2.1 m from a blast: shot down", {ev::DroneDown{1}}, {400, 400}, {400, 400}, {{10.0f, 5.1f, 0.0f}},
       {line(0, 1, 2, false, true)}},
      {"a drone line comes in event order and reports no fighter", {ev::Hurt{0}, ev::DroneDown{1}, ev::Footstep{0}},
       {10, 400}, {0, 400}, {}, {line(0, 1, 2, false, true), line(1, 0, 3, true)}},
  };
  simulation::Simulation sim;
  sim.drones[1].position = {10.0f, 3.0f, 0.0f};
  for (const StepCase& c : cases) {
    EXPECT_EQ(push_events(c.events, c.before, c.after, c.blasts, sim), c.want) << c.name;
  }
}

TEST(KillFeedEventsDeath, AFighterPastTheTwoEndsTheProgram) {
  simulation::Simulation sim;
  // Sides are 0 and 1, so index 2 would read beyond the health arrays. The program ends with code
  // 101 instead.
  const std::vector<SimEvent> events = {ev::Hurt{2}};
  EXPECT_EXIT(push_events(events, {1, 1}, {1, 1}, {}, sim), ::testing::ExitedWithCode(101), "past the two");
}

}  // namespace
}  // namespace kill_feed
