/*
 * Runs animate and landing_cues in a bare App and counts the body fall requests that reach Cues
 * after a fighter's health drops to 0. No system here steps the simulation, so the test itself
 * makes the kill. It empties the request list after each update, which makes the sum over all
 * updates the number of sounds asked for.
 */
#include <gtest/gtest.h>

#include "client/actors/animate.h"
#include "client/actors/model.h"
#include "client/play/cues.h"
#include "client/play/figures.h"
#include "engine/ecs/ecs.h"

namespace {

std::size_t body_falls(const Cues& cues) {
  return static_cast<std::size_t>(std::count_if(cues.requests.begin(), cues.requests.end(),
                                                [](const CueRequest& r) { return r.cue == play::cue::BODY_FALL; }));
}

// A duel fighter killed in a windowless world: its fall lands once, and the landing sounds the body fall once,
// placed at the body with the ground class there; the local fighter's own fall is its own sound.
TEST(LandingCues, ALandedFallSoundsTheBodyFallOnce) {
  // Index 0 is the local fighter. Each pass builds its own App, so no death state carries over.
  for (std::size_t victim : {std::size_t{1}, std::size_t{0}}) {
    SCOPED_TRACE(victim);
    ecs::App app;
    app.insert_resource(engine::Assets{});
    simulation::Simulation sim;
    sim.fighters[0].feet = glm::vec3(0.0f, 0.0f, -20.0f);
    sim.fighters[1].feet = glm::vec3(0.0f);
    app.insert_resource(std::move(sim));
    app.insert_resource(ViewState{});
    app.insert_resource(Settings{});
    app.insert_resource(world::Arena{});
    app.insert_resource(actors::RemoteMotion{});
    app.insert_resource(Cues{});
    app.init_resource<actors::death::DeathReactions>();
    // A fixed step makes the 400 updates below cover about 6.7 seconds of game time, however fast
    // the host runs.
    app.insert_resource(ecs::TimeUpdateStrategy::manual_duration(std::chrono::microseconds(16667)));
    app.add_systems(ecs::Startup, [](ecs::Commands c, ecs::ResMut<engine::Assets> a) { actors::build_soldier_kit(c, *a); });
    // Chained so that landing_cues runs after animate within the same update.
    app.add_systems(ecs::Update, ecs::systems(actors::animate, play::landing_cues).chain());
    // The first update also runs the Startup system that builds the soldier kit, and the fighters
    // are animated alive before one dies.
    for (int i = 0; i < 5; ++i) app.update();
    app.world().resource_mut<simulation::Simulation>()->fighters[victim].health = 0;
    std::size_t falls = 0;
    for (int i = 0; i < 400; ++i) {
      app.update();
      Cues& cues = *app.world().resource_mut<Cues>();
      if (const std::size_t n = body_falls(cues)) {
        falls += n;
        const CueRequest& r = *std::find_if(cues.requests.begin(), cues.requests.end(),
                                                  [](const CueRequest& q) { return q.cue == play::cue::BODY_FALL; });
        EXPECT_FLOAT_EQ(r.volume, play::BODY_FALL_VOLUME);
        EXPECT_FLOAT_EQ(r.range, play::BODY_FALL_RANGE);
        EXPECT_EQ(r.own, victim == 0);
        EXPECT_EQ(r.at.has_value(), victim != 0);
      }
      // Without this a request would be counted again on every later update.
      cues.requests.clear();
    }
    EXPECT_EQ(falls, 1u);
  }
}

}  // namespace
