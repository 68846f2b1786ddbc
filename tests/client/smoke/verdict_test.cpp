// The smoke runs' verdicts read the world of the still's frame: each holds on the staged state and fails
// with one fact of it flipped.
#include <gtest/gtest.h>

#include "client/effects/effects.h"
#include "client/effects/hud.h"
#include "client/menu/hud_lines.h"
#include "client/play/records.h"
#include "client/smoke/run.h"
#include "client/smoke/state.h"
#include "client/ui/state.h"
#include "engine/engine/engine.h"
#include "engine/ui_layout/node.h"

namespace {

using simulation::MatchPhase;
using smoke::Fact;
using smoke::PendingStill;
using smoke::WorldCheck;

struct Frame : ::testing::Test {
  ecs::World world;
  void SetUp() override {
    world.insert_resource(simulation::Simulation{});
    world.insert_resource(Settings{});
    world.insert_resource(ViewState{});
    world.insert_resource(ui::MenuScreenState{});
    world.insert_resource(Controls{});
    world.insert_resource(smoke::Smoke{});
    world.insert_resource(menu::SmokeLook{});
  }
  simulation::Simulation& sim() { return world.resource_mut<simulation::Simulation>().bypass(); }
  smoke::Smoke& smoke() { return world.resource_mut<smoke::Smoke>().bypass(); }
  bool holds(Fact fact, float value = 0.0f) { return smoke::fact_holds(world, PendingStill{"x.png", fact, value, 0}); }
};

TEST_F(Frame, ScreenAndScoreFactsFailWithOneFactFlipped) {
  world.resource_mut<ui::MenuScreenState>()->screen = ui::MenuScreen::Rooms;
  EXPECT_TRUE(holds(Fact::Screen, static_cast<float>(ui::MenuScreen::Rooms)));
  EXPECT_FALSE(holds(Fact::Screen, static_cast<float>(ui::MenuScreen::Connecting)));

  sim().phase = MatchPhase::MatchOver;
  sim().scores = {5, 2};
  EXPECT_TRUE(holds(Fact::MatchOver, 52.0f));
  EXPECT_FALSE(holds(Fact::MatchOver, 54.0f));
  sim().phase = MatchPhase::Active;
  EXPECT_FALSE(holds(Fact::MatchOver, 52.0f));

  sim().phase = MatchPhase::MatchOver;
  world.resource_mut<Settings>()->practice = true;
  EXPECT_TRUE(holds(Fact::PracticeEnd));
  world.resource_mut<Settings>()->practice = false;
  EXPECT_FALSE(holds(Fact::PracticeEnd));
}

TEST_F(Frame, TheStatusAndDedicatedFactsNeedTheirTextsDrawn) {
  world.resource_mut<Controls>()->status_line = "TIMED OUT";
  EXPECT_FALSE(holds(Fact::StatusShown));
  world.spawn(ui_layout::Text{"ROOMS  /  TIMED OUT"});
  EXPECT_TRUE(holds(Fact::StatusShown));
  world.resource_mut<Controls>()->status_line = "ROOM FULL";
  // A text on a hidden screen does not show, unless it is shown itself.
  const ecs::Entity screen = world.spawn(ui_layout::Visible{ui_layout::Visibility::Hidden});
  const ecs::Entity full = world.spawn(ui_layout::Text{"ROOM FULL"});
  world.set_parent(full, screen);
  EXPECT_FALSE(holds(Fact::StatusShown));
  world.insert(full, ui_layout::Visible{ui_layout::Visibility::Visible});
  EXPECT_TRUE(holds(Fact::StatusShown));
  world.resource_mut<Controls>()->status_line.clear();
  EXPECT_FALSE(holds(Fact::StatusShown));

  sim().phase = MatchPhase::Warmup;
  world.resource_mut<menu::SmokeLook>()->dedicated_server = true;
  EXPECT_FALSE(holds(Fact::Dedicated));
  world.spawn(ui_layout::Text{"DEDICATED SERVER  /  WAITING"});
  EXPECT_TRUE(holds(Fact::Dedicated));
  world.resource_mut<menu::SmokeLook>()->dedicated_server = false;
  EXPECT_FALSE(holds(Fact::Dedicated));
}

TEST_F(Frame, TheFinalResultNeedsTheScoreTheFallenRivalAndOneHiddenBar) {
  sim().phase = MatchPhase::MatchOver;
  sim().scores = {5, 2};
  sim().fighters[1].health = 0;
  const ecs::Entity bar = world.spawn(effects::ActionProgress{}, ui_layout::Visible{ui_layout::Visibility::Hidden});
  smoke::run_check(world, WorldCheck::FinalResult);
  EXPECT_TRUE(smoke().final_result_clean);
  world.get_mut<ui_layout::Visible>(bar).bypass().mode = ui_layout::Visibility::Inherited;
  smoke::run_check(world, WorldCheck::FinalResult);
  EXPECT_FALSE(smoke().final_result_clean);
  world.get_mut<ui_layout::Visible>(bar).bypass().mode = ui_layout::Visibility::Hidden;
  world.spawn(effects::ActionProgress{}, ui_layout::Visible{ui_layout::Visibility::Hidden});
  smoke::run_check(world, WorldCheck::FinalResult);
  EXPECT_FALSE(smoke().final_result_clean);  // two bars
}

TEST_F(Frame, TheDrawShowsItsHeadlineAndButtonThenTheRoundRestarts) {
  sim().phase = MatchPhase::RoundOver;
  sim().draw = true;
  sim().scores = {4, 4};
  smoke::run_check(world, WorldCheck::TimeoutDraw);
  EXPECT_FALSE(smoke().timeout_draw_clean);  // nothing drawn yet
  world.spawn(ui_layout::Text{"ROUND DRAW  /  NO POINT"});
  world.spawn(ui_layout::Text{"NEXT ROUND"});
  smoke::run_check(world, WorldCheck::TimeoutDraw);
  EXPECT_TRUE(smoke().timeout_draw_clean);
  sim().fighters[0].health = 99;
  smoke::run_check(world, WorldCheck::TimeoutDraw);
  EXPECT_FALSE(smoke().timeout_draw_clean);

  sim().fighters[0].health = 100;
  sim().phase = MatchPhase::Active;
  sim().draw = false;
  smoke::run_check(world, WorldCheck::DrawRestart);
  EXPECT_TRUE(smoke().draw_restarted);
  sim().draw = true;
  smoke::run_check(world, WorldCheck::DrawRestart);
  EXPECT_FALSE(smoke().draw_restarted);
}

TEST_F(Frame, MarksAndParticlesCountOnlyWhatWasDrawn) {
  const ecs::Entity a = world.spawn(effects::Mark{1.0f}, engine::ViewVisibility{true});
  const ecs::Entity b = world.spawn(effects::Mark{1.0f}, engine::ViewVisibility{false});
  smoke::run_check(world, WorldCheck::SurfaceMarks);
  EXPECT_FALSE(smoke().surface_marks_visible);  // one drawn mark is not enough
  world.get_mut<engine::ViewVisibility>(b).bypass().visible = true;
  smoke::run_check(world, WorldCheck::SurfaceMarks);
  EXPECT_TRUE(smoke().surface_marks_visible);
  static_cast<void>(a);

  const ecs::Entity chip = world.spawn(effects::Particle{}, engine::ViewVisibility{false});
  smoke().particle_check = true;
  smoke::run_check(world, WorldCheck::Particles);
  EXPECT_FALSE(smoke().particles_visible);
  EXPECT_FALSE(smoke().particle_check);
  world.get_mut<engine::ViewVisibility>(chip).bypass().visible = true;
  smoke::run_check(world, WorldCheck::Particles);
  EXPECT_TRUE(smoke().particles_visible);
}

}  // namespace
