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
#include "client/post_style/drive.h"
#include "client/post_style/uniform.h"
#include "client/ui/widgets.h"
#include "engine/ui_layout/node.h"
#include "engine/ui_layout/systems.h"

#include <optional>
#include <string>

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
    ui_layout::insert_ui_resources(world);
  }
  // A text node at the top of the interface (under `parent` when given).
  ecs::Entity text(std::string words, std::optional<ecs::Entity> parent = std::nullopt) {
    const ecs::Entity e = world.spawn(ui_layout::Node{}, ui_layout::Text{std::move(words), 14});
    if (parent) world.set_parent(e, *parent);
    return e;
  }
  // The interface's frame: laid out and drawn, as the still's frame is before its facts are read.
  void draw_ui() {
    ui_layout::layout(world);
    ui_layout::draw(world);
    world.increment_change_tick();
  }
  simulation::Simulation& sim() { return world.resource_mut<simulation::Simulation>().bypass(); }
  smoke::Smoke& smoke() { return world.resource_mut<smoke::Smoke>().bypass(); }
  bool holds(Fact fact, float value = 0.0f) { return smoke::fact_holds(world, PendingStill{"x.png", fact, value, 0}); }
};

TEST_F(Frame, ScreenAndScoreFactsReadWhatWasDrawn) {
  const auto screen = [](ui::MenuScreen s) { return static_cast<float>(s); };
  // The screen the script asked for, with nothing drawn, does not count.
  world.resource_mut<ui::MenuScreenState>()->screen = ui::MenuScreen::Rooms;
  draw_ui();
  EXPECT_FALSE(holds(Fact::Screen, screen(ui::MenuScreen::Rooms)));
  const ecs::Entity rooms = world.spawn(ui_layout::Node{}, ui::OnScreens{ui::screen_bit(ui::MenuScreen::Rooms)});
  text("ROOMS", rooms);
  text("A TEXT OF EVERY SCREEN");
  draw_ui();
  EXPECT_TRUE(holds(Fact::Screen, screen(ui::MenuScreen::Rooms)));
  EXPECT_FALSE(holds(Fact::Screen, screen(ui::MenuScreen::Connecting)));
  // A drawn text of another screen beside it: the frame is not that screen's.
  const ecs::Entity title = world.spawn(ui_layout::Node{}, ui::OnScreens{ui::screen_bit(ui::MenuScreen::Title)});
  text("PLAY", title);
  draw_ui();
  EXPECT_FALSE(holds(Fact::Screen, screen(ui::MenuScreen::Rooms)));
  world.insert(title, ui_layout::Visible{ui_layout::Visibility::Hidden});
  draw_ui();
  EXPECT_TRUE(holds(Fact::Screen, screen(ui::MenuScreen::Rooms)));

  // The score is the one the menu drew, over a match the simulation holds over.
  sim().phase = MatchPhase::MatchOver;
  sim().scores = {5, 2};
  draw_ui();
  EXPECT_FALSE(holds(Fact::MatchOver, 52.0f));  // the simulation's score alone is not what was drawn
  text("YOU  5  -  2  RIVAL  /  ENTER PLAYS AGAIN");
  draw_ui();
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
  text("ROOMS  /  TIMED OUT");
  EXPECT_FALSE(holds(Fact::StatusShown));  // not drawn yet
  draw_ui();
  EXPECT_TRUE(holds(Fact::StatusShown));
  world.resource_mut<Controls>()->status_line = "ROOM FULL";
  // A text on a hidden screen does not show, unless it is shown itself.
  const ecs::Entity screen = world.spawn(ui_layout::Node{}, ui_layout::Visible{ui_layout::Visibility::Hidden});
  const ecs::Entity full = text("ROOM FULL", screen);
  draw_ui();
  EXPECT_FALSE(holds(Fact::StatusShown));
  world.insert(full, ui_layout::Visible{ui_layout::Visibility::Visible});
  draw_ui();
  EXPECT_TRUE(holds(Fact::StatusShown));
  world.resource_mut<Controls>()->status_line.clear();
  EXPECT_FALSE(holds(Fact::StatusShown));

  sim().phase = MatchPhase::Warmup;
  world.resource_mut<menu::SmokeLook>()->dedicated_server = true;
  EXPECT_FALSE(holds(Fact::Dedicated));
  text("DEDICATED SERVER  /  WAITING");
  draw_ui();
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
  text("ROUND DRAW  /  NO POINT");
  text("NEXT ROUND");
  draw_ui();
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

// On the benchmark's real clock: a paced check is tried in its window without touching the run's flags,
// and a key that held there but failed when read is named as outpaced by the frames.
TEST_F(Frame, APacedCheckHeldEarlyButFailedLateIsOutpaced) {
  sim().phase = MatchPhase::RoundOver;
  sim().draw = true;
  sim().scores = {4, 4};
  text("ROUND DRAW  /  NO POINT");
  text("NEXT ROUND");
  draw_ui();
  EXPECT_TRUE(smoke::check_holds_now(world, "timeout_draw_clean"));
  EXPECT_FALSE(smoke().timeout_draw_clean);  // the run's own flag is the one read at the script's frame
  EXPECT_FALSE(smoke::check_holds_now(world, "particles_visible"));

  const std::vector<std::string_view> early = {"timeout_draw_clean"};
  EXPECT_EQ(smoke::outpaced(smoke(), early), early);
  EXPECT_TRUE(smoke::outpaced(smoke(), {}).empty());  // never held: a fault of the game, not of the frames
  smoke().timeout_draw_clean = true;
  EXPECT_TRUE(smoke::outpaced(smoke(), early).empty());
}

// The scope still's probe counts when the look pass draws the title's reveal over its point.
TEST_F(Frame, TheProbeFactNeedsTheRevealDrawnAtThePoint) {
  EXPECT_FALSE(holds(Fact::Probe));
  world.insert_resource(post_style::PointerProbe{true, {110.0f, 100.0f}});
  EXPECT_FALSE(holds(Fact::Probe));  // the probe set, nothing drawn there
  post_style::PostStyleView lens;
  lens.clean = glm::vec4(100.0f, 100.0f, 50.0f, 17.5f);
  const ecs::Entity camera = world.spawn(lens);
  EXPECT_TRUE(holds(Fact::Probe));
  world.resource_mut<post_style::PointerProbe>()->position = {300.0f, 300.0f};
  EXPECT_FALSE(holds(Fact::Probe));
  // The brush look draws its reticle there instead.
  world.get_mut<post_style::PostStyleView>(camera).bypass() = post_style::PostStyleView{};
  world.get_mut<post_style::PostStyleView>(camera).bypass().aim = glm::vec4(290.0f, 310.0f, 1.0f, 40.0f);
  EXPECT_TRUE(holds(Fact::Probe));
  world.resource_mut<post_style::PointerProbe>()->set = false;
  EXPECT_FALSE(holds(Fact::Probe));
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
