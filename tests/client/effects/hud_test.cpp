/*
 * Checks the pure look function hud_look and the system that applies it to UI nodes. The first
 * tests fill a Frame by hand and compare the returned HudLook. The last one runs the hud system in
 * an app over a spawned node tree, so timers travel from the resources through the look into
 * alpha, visibility and width.
 */
#include <gtest/gtest.h>

#include "client/effects/hud.h"

namespace effects {
namespace {

// The menu is closed and the phase Active because an open menu zeroes the marker, edge and notice,
// and the progress bar is hidden outside play.
struct Frame {
  Feedback feedback;
  ViewState view;
  simulation::Simulation sim;
  Frame() {
    view.menu_open = false;
    sim.phase = simulation::MatchPhase::Active;
  }
};

TEST(EffectHud, MarkerEdgesAndNoticeFollowTheirTimers) {
  Frame f;
  f.feedback.hit_marker = 0.08f;
  f.feedback.hurt_flash = 0.72f;
  f.feedback.outcome_flash = 1.55f;
  HudLook look = hud_look(f.feedback, f.view, f.sim);
  // A marker time of 0.08 gives 0.5, so full strength is reached at 0.16; longer times clamp to 1.
  EXPECT_FLOAT_EQ(look.marker, 0.5f);
  EXPECT_FLOAT_EQ(look.edge, 0.72f * 0.8f);  // the time itself, not a clamped share
  EXPECT_FLOAT_EQ(look.notice, 1.0f);
  EXPECT_EQ(look.notice_text, NOTICE_DOWN);

  // The timers stay as they were, so the zeros below come from the menu alone.
  f.view.menu_open = true;
  look = hud_look(f.feedback, f.view, f.sim);
  EXPECT_EQ(look.marker, 0.0f);
  EXPECT_EQ(look.edge, 0.0f);
  EXPECT_EQ(look.notice, 0.0f);
  EXPECT_EQ(look.notice_text, NOTICE_DOWN);  // the text does not follow the menu
}

TEST(EffectHud, NoticeTexts) {
  struct Row {
    float left;
    bool kill, head;
    std::string_view text;
  };
  // With no time left the text is empty even though both flags are set. A head hit changes the
  // text only together with a kill: the second row has the head flag and still reads NOTICE_DOWN.
  const Row rows[] = {{0.0f, true, true, ""},
                      {1.0f, false, true, NOTICE_DOWN},
                      {1.0f, true, false, NOTICE_ELIMINATED},
                      {1.0f, true, true, NOTICE_HEADSHOT}};
  for (const Row& r : rows) {
    Frame f;
    f.feedback.outcome_flash = r.left;
    f.feedback.outcome_is_kill = r.kill;
    f.feedback.hit_was_head = r.head;
    EXPECT_EQ(hud_look(f.feedback, f.view, f.sim).notice_text, r.text);
  }
}

TEST(EffectHud, ProgressBarShowsOnlyWhileTheFighterReloadsInPlay) {
  struct Row {
    const char* what;
    simulation::MatchPhase phase;
    bool piloting;
    std::uint16_t health;
    float reload, bolt;
    bool shown;
    float width;
  };
  using P = simulation::MatchPhase;
  // The bar fills as the timer runs down: 1.85 left of a 3.7 reload is 166 * 0.5 = 83. A running
  // reload wins over the bolt, hence width 0 in the second row. The width is worked out even when
  // the bar is hidden, so those rows still expect 83 or 166.
  const Row rows[] = {
      {"half a reload", P::Active, false, 100, 1.85f, 0.0f, true, 83.0f},
      {"reload before bolt", P::RoundOver, false, 100, 3.7f, 1.0f, true, 0.0f},
      {"a bolt cycle", P::Active, false, 100, 0.0f, 1.455f * 0.25f, true, 166.0f * 0.75f},
      {"warm-up", P::Warmup, false, 100, 1.85f, 0.0f, false, 83.0f},
      {"match over", P::MatchOver, false, 100, 1.85f, 0.0f, false, 83.0f},
      {"drone pilot", P::Active, true, 100, 1.85f, 0.0f, false, 83.0f},
      {"down", P::Active, false, 0, 1.85f, 0.0f, false, 83.0f},
      {"nothing runs", P::Active, false, 100, 0.0f, 0.0f, false, 166.0f},
  };
  for (const Row& r : rows) {
    Frame f;
    f.sim.phase = r.phase;
    f.view.piloting = r.piloting;
    // The timers are put on fighter 1, so a row passes only if the fighter is picked by the seat.
    f.view.seat = 1;
    f.sim.fighters[1].health = r.health;
    f.sim.fighters[1].reload_timer = r.reload;
    f.sim.fighters[1].bolt_timer = r.bolt;
    const HudLook look = hud_look(f.feedback, f.view, f.sim);
    EXPECT_EQ(look.progress_shown, r.shown) << r.what;
    EXPECT_NEAR(look.progress_width, r.width, 1e-3f) << r.what;
  }
}

// The nodes under a root, restyled by the system.
struct HudApp {
  ecs::App app;
  ecs::Entity root;
  HudApp() {
    app.insert_resource(Feedback{});
    ViewState view;
    view.menu_open = false;
    app.insert_resource(view);
    simulation::Simulation sim;
    sim.phase = simulation::MatchPhase::Active;
    app.insert_resource(sim);
    // The nodes are spawned before any update, so the test can read the children straight after
    // construction.
    ecs::run_once(app.world(), [this](ecs::Commands commands) {
      root = commands.spawn(ui_layout::Node{}).with_children([](ecs::ChildBuilder& b) { spawn_hud_nodes(b); }).id();
    });
    app.add_systems(ecs::Update, hud);
  }
};

TEST(EffectHud, SpawnsItsNodesOnceInOrderAndRestylesThem) {
  HudApp h;
  ecs::World& w = h.app.world();
  const ecs::Children* children = w.get<ecs::Children>(h.root);
  ASSERT_NE(children, nullptr);
  // Four markers, 24 edge strips, the notice and the bar make 30. This is an ASSERT because the
  // checks below index up to 29.
  ASSERT_EQ(children->list.size(), 30u);
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(w.has<HitMarker>(children->list[i]));
  for (int i = 4; i < 28; ++i) EXPECT_TRUE(w.has<DamageEdge>(children->list[i]));
  EXPECT_FLOAT_EQ(w.get<EdgeStrength>(children->list[4])->weight, 1.0f);
  EXPECT_FLOAT_EQ(w.get<EdgeStrength>(children->list[27])->weight, 1.0f / 6.0f);
  EXPECT_TRUE(w.has<KillNotice>(children->list[28]));
  EXPECT_TRUE(w.has<ActionProgress>(children->list[29]));

  // 0.48 is three times the full-strength time, so the marker's alpha clamps to 1.
  w.resource_mut<Feedback>()->hit_marker = 0.48f;
  w.resource_mut<Feedback>()->hurt_flash = 0.5f;
  w.resource_mut<simulation::Simulation>()->fighters[0].reload_timer = 1.85f;
  h.app.update();
  EXPECT_EQ(w.get<ui_layout::Visible>(children->list[0])->mode, ui_layout::Visibility::Visible);
  EXPECT_FLOAT_EQ(w.get<ui_layout::Background>(children->list[0])->color.a, 1.0f);
  // The innermost strip carries a sixth of the outermost one's alpha.
  EXPECT_NEAR(w.get<ui_layout::Background>(children->list[27])->color.a * 6.0f,
              w.get<ui_layout::Background>(children->list[4])->color.a, 1e-5f);
  EXPECT_EQ(w.get<ui_layout::Visible>(children->list[29])->mode, ui_layout::Visibility::Visible);
  EXPECT_EQ(w.get<ui_layout::Node>(children->list[29])->style.width, ui_layout::px(83.0f));
}

}  // namespace
}  // namespace effects
