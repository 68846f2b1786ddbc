#include <gtest/gtest.h>

#include "client/actors/animate.h"
#include "client/actors/killcam.h"
#include "client/actors/model.h"

namespace {

using namespace actors;

// A windowless duel: the local fighter (0) 20 m ahead of its rival (1), both posed by the actor frame and
// recorded by the kill-cam, which then replays the local death.
struct Duel {
  ecs::App app;
  Duel() {
    app.insert_resource(engine::Assets{});
    simulation::Simulation sim;
    sim.phase = simulation::MatchPhase::Active;
    sim.fighters[0].feet = glm::vec3(0.0f, 0.0f, -20.0f);
    sim.fighters[1].feet = glm::vec3(0.0f);
    sim.fighters[1].yaw = 3.14159265f;
    app.insert_resource(std::move(sim));
    app.insert_resource(view::ViewState{});
    app.insert_resource(world::Arena{});
    app.insert_resource(RemoteMotion{});
    app.init_resource<death::DeathReactions>();
    killcam::Killcam k;
    k.enabled = true;
    app.insert_resource(std::move(k));
    app.insert_resource(ecs::TimeUpdateStrategy::manual_duration(std::chrono::microseconds(16667)));
    app.add_systems(ecs::Startup, [](ecs::Commands c, ecs::ResMut<engine::Assets> a) { build_soldier_kit(c, *a); });
    app.add_systems(ecs::Update, animate);
  }
  simulation::Simulation& sim() { return app.world().resource_mut<simulation::Simulation>().bypass(); }
  const killcam::Killcam& killcam() { return app.world().resource<killcam::Killcam>(); }
  engine::Visibility shown(std::uint64_t slot) {
    engine::Visibility v = engine::Visibility::Inherited;
    app.world().query<const Actor, const engine::Visibility>().each([&](const Actor& a, const engine::Visibility& vis) {
      if (a.slot == slot) v = vis;
    });
    return v;
  }
  math::Transform root(std::uint64_t slot) {
    math::Transform t;
    app.world().query<const Actor, const math::Transform>().each([&](const Actor& a, const math::Transform& at) {
      if (a.slot == slot) t = at;
    });
    return t;
  }
  // The rival's head shot kills the local fighter; the round is over with 2.5 s left.
  void kill_local() {
    simulation::Simulation& s = sim();
    s.fighters[0].health = 0;
    s.phase = simulation::MatchPhase::RoundOver;
    s.timer = 2.5f;
    app.world().resource_mut<death::DeathReactions>()->fighters[0] =
        death::shot_death({0.0f, 1.55f, 0.0f}, {0.0f, 1.6f, -20.0f}, s.fighters[0].feet, true);
  }
};

TEST(KillcamFrame, TheLocalDeathIsReplayedInTheRoundOver) {
  Duel d;
  for (int i = 0; i < 60; ++i) {
    d.sim().fighters[0].feet.x = 0.01f * static_cast<float>(i);  // walking: the histories move
    d.app.update();
  }
  EXPECT_FALSE(d.killcam().armed());
  EXPECT_GE(d.killcam().histories[0].entries.size(), 40u);  // three quarters of a second kept
  EXPECT_LE(d.killcam().histories[0].entries.back().time - d.killcam().histories[0].entries.front().time,
            killcam::HISTORY_SPAN);
  const std::size_t recorded = d.killcam().histories[1].entries.size();

  d.kill_local();
  d.app.update();
  const killcam::Killcam& k = d.killcam();
  ASSERT_TRUE(k.armed());
  EXPECT_EQ(k.victim, 0u);
  EXPECT_EQ(k.killer, 1u);
  EXPECT_EQ(k.hit_kind, killcam::RIFLE_HIT);
  EXPECT_EQ(k.head_hit, 1);
  EXPECT_EQ(k.lead_in_target, 1);
  EXPECT_GT(k.lead_in, 0.45f);
  EXPECT_GT(k.flight_span, 0.0f);

  // Armed: the histories stop recording; the clock runs; the killer hides through the lead-in while
  // the local fighter's own figure is drawn from its history.
  d.app.update();
  EXPECT_EQ(d.killcam().histories[1].entries.size(), recorded);
  EXPECT_NEAR(d.killcam().time, 1.0f / 60.0f, 1e-4f);
  while (d.killcam().time < killcam::WAIT + 0.05f) d.app.update();
  EXPECT_EQ(d.shown(1), engine::Visibility::Hidden);
  EXPECT_EQ(d.shown(0), engine::Visibility::Visible);
  const float history_time = *killcam::victim_history_time(d.killcam());
  EXPECT_NEAR(d.root(0).translation.x, killcam::sample(d.killcam(), 0, history_time)->position.x, 1e-5f);
  EXPECT_LT(d.root(0).translation.x, 0.59f);  // earlier than its last live place

  // After the lead-in the killer is back; after the impact the ragdoll takes over, its clock slowed.
  while (d.killcam().time < d.killcam().lead_in + killcam::WAIT + 0.01f) d.app.update();
  EXPECT_EQ(d.shown(1), engine::Visibility::Visible);
  const std::optional<killcam::Replay> r = killcam::replay_phase(d.killcam());
  while (d.killcam().time < r->t3 + 0.2f) d.app.update();
  EXPECT_FALSE(killcam::victim_history_time(d.killcam()));

  // The round-over ends: the replay is disarmed.
  d.sim().phase = simulation::MatchPhase::Active;
  d.app.update();
  EXPECT_FALSE(d.killcam().armed());
}

TEST(KillcamFrame, NotArmedOutsideTheRoundOverOrForTheRival) {
  Duel d;
  for (int i = 0; i < 10; ++i) d.app.update();
  d.sim().fighters[0].health = 0;  // killed while the round still runs
  d.app.update();
  EXPECT_FALSE(d.killcam().armed());

  Duel rival;
  for (int i = 0; i < 10; ++i) rival.app.update();
  rival.sim().fighters[1].health = 0;
  rival.sim().phase = simulation::MatchPhase::RoundOver;
  rival.sim().timer = 2.5f;
  rival.app.update();
  EXPECT_FALSE(rival.killcam().armed());
  EXPECT_EQ(rival.killcam().arming_counter, 0u);
}

}  // namespace

// A body shot is framed where it struck: the flight's anchor sits at the hit point's height (the chest),
// not at the feet.
TEST(KillcamFrame, ABodyShotsReplayIsAnchoredAtItsHitHeight) {
  const struct {
    const char* name;
    bool knife;
    float height;
  } cases[] = {{"rifle body shot", false, 1.2f}, {"knife", true, 1.2f}};
  for (const auto& c : cases) {
    Duel d;
    for (int i = 0; i < 30; ++i) {
      d.sim().fighters[0].feet.x = 0.01f * static_cast<float>(i);
      d.app.update();
    }
    simulation::Simulation& s = d.sim();
    s.fighters[0].health = 0;
    s.phase = simulation::MatchPhase::RoundOver;
    s.timer = 2.5f;
    const glm::vec3 feet = s.fighters[0].feet;
    death::FighterDeath death = death::shot_death({0.0f, 1.6f, 0.0f}, feet + glm::vec3(0.0f, c.height, 0.0f), feet, false);
    if (c.knife) death.hit.kind = 1;
    d.app.world().resource_mut<death::DeathReactions>()->fighters[0] = death;
    d.app.update();
    ASSERT_TRUE(d.killcam().armed()) << c.name;
    EXPECT_NEAR(d.killcam().anchor.y, c.height, 0.02f) << c.name;
  }
}

// The lead-in looks through the scope the kill was made with, though the bolt cycle has dropped it.
TEST(KillcamFrame, TheLeadInTakesTheScopeTheBoltCycleWillRestore) {
  const struct {
    std::uint8_t scope, after_bolt, level;
  } cases[] = {{0, 2, 2}, {1, 0, 1}, {0, 0, 0}};
  for (const auto& c : cases) {
    Duel d;
    for (int i = 0; i < 30; ++i) d.app.update();
    d.sim().fighters[1].scope = c.scope;
    d.sim().fighters[1].scope_after_bolt = c.after_bolt;
    d.kill_local();
    d.app.update();
    ASSERT_TRUE(d.killcam().armed());
    EXPECT_EQ(d.killcam().scope_level, c.level) << int(c.scope) << " " << int(c.after_bolt);
  }
}
