/*
 * Checks how the events of one step turn into deaths. step_of sets up a duel by hand with the
 * health already spent; step_deaths walks its events, returns the places of the killing events and
 * the fighters lost to a blast, and writes their falls into a DeathReactions. That object outlives
 * the call, so a test can pass it to a second step and see what the later step replaces or clears.
 */
#include <gtest/gtest.h>

#include <vector>

#include "game/actors/death.h"

namespace actors::death {
namespace {

using simulation::SimEvent;
namespace event = simulation::event;

// The shot runs along -z and ends at z = -8, where step_of puts fighter 1.
constexpr glm::vec3 FROM{0.0f, 1.6f, 0.0f};
constexpr glm::vec3 TO{0.0f, 1.2f, -8.0f};

// A duel whose fighter 1 (and, with `both`, fighter 0) has no health left after the step's events.
simulation::Simulation step_of(std::vector<SimEvent> events, bool both = false) {
  simulation::Simulation sim;
  sim.fighters[0].feet = glm::vec3(0.0f);
  sim.fighters[1].feet = glm::vec3(0.0f, 0.0f, -8.0f);
  sim.fighters[0].health = both ? 0 : 100;
  sim.fighters[1].health = 0;
  sim.events = std::move(events);
  return sim;
}

// Which events killed and which fighters fell to a blast, in the order the step met them.
TEST(StepDeaths, AShotOrAKnifeKillsAndAnyOtherDeathIsABlasts) {
  struct Row {
    const char* name;
    std::vector<SimEvent> events;
    bool both;
    // killing holds places in events, while blasted holds fighter numbers: the knife row expects
    // {1} because KnifeHit is the second event, not because fighter 1 died.
    std::vector<std::size_t> killing, blasted;
  };
  const Row rows[] = {
      {"a killing shot", {event::Shot{true, false, false, FROM, TO, 0}, event::Hurt{1}}, false, {0}, {}},
      {"a shot without damage, then a hurt", {event::Shot{false, false, false, FROM, TO, 0}, event::Hurt{1}}, false, {}, {1}},
      {"a shot into a drone, then a hurt", {event::Shot{true, false, true, FROM, TO, 0}, event::Hurt{1}}, false, {}, {1}},
      {"a knife", {event::Hurt{1}, event::KnifeHit{0}}, false, {1}, {}},
      {"both hurt, the second first", {event::Hurt{1}, event::Hurt{0}, event::Hurt{1}}, true, {}, {1, 0}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    DeathReactions deaths;
    const StepDeaths out = step_deaths(step_of(row.events, row.both), deaths);
    EXPECT_EQ(out.killing, row.killing);
    // The last row hurts fighter 1 twice but expects it once, at the place of its first Hurt.
    EXPECT_EQ(out.blasted, row.blasted);
    EXPECT_TRUE(deaths.fighters[1].pending());
    EXPECT_EQ(deaths.fighters[0].pending(), row.both);
  }
}

TEST(StepDeaths, TheShotsFallRunsAlongItAndABlastsFromTheNewestBlastOfAnother) {
  DeathReactions deaths;
  step_deaths(step_of({event::Shot{true, true, false, FROM, TO, 0}}), deaths);
  EXPECT_EQ(deaths.fighters[1], shot_death(FROM, TO, glm::vec3(0.0f, 0.0f, -8.0f), true));

  simulation::Simulation sim = step_of({event::Hurt{1}});
  // The newer blast, at x = 2, is fighter 1's own, so it is passed over and the fall comes from
  // fighter 0's blast at x = 1.
  sim.blasts = {simulation::Blast{0, 1, glm::vec3(1.0f, 0.0f, -8.0f)}, simulation::Blast{1, 2, glm::vec3(2.0f, 0.0f, -8.0f)}};
  step_deaths(sim, deaths);
  EXPECT_EQ(deaths.fighters[1], blow_death(glm::vec3(1.0f, 0.0f, -8.0f), sim.fighters[1].feet));
  sim.blasts.resize(1);
  sim.blasts[0].owner = 1;  // its own blast only: straight down
  step_deaths(sim, deaths);
  EXPECT_EQ(deaths.fighters[1], blow_death(std::nullopt, sim.fighters[1].feet));
}

// A match that starts forgets the falls before it, not those after it.
TEST(StepDeaths, AMatchThatStartsForgetsTheFallsBeforeIt) {
  DeathReactions deaths;
  deaths.fighters[0] = blow_death(std::nullopt, glm::vec3(0.0f));
  // The shot comes before the start, so its fall is dropped together with the one fighter 0
  // brought in.
  step_deaths(step_of({event::Shot{true, false, false, FROM, TO, 0}, event::MatchStarted{}}), deaths);
  EXPECT_EQ(deaths, DeathReactions{});
  const StepDeaths out = step_deaths(step_of({event::MatchStarted{}, event::Shot{true, false, false, FROM, TO, 0}}), deaths);
  EXPECT_TRUE(deaths.fighters[1].pending());
  EXPECT_FALSE(deaths.fighters[0].pending());
  EXPECT_TRUE(out.killed_by(1));
  EXPECT_FALSE(out.killed_by(0));
}

}  // namespace
}  // namespace actors::death
