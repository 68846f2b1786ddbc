/*
 * Covers the overlay a netted player sees, from its plain functions (picture size, fade step,
 * display rule, prompt text) through the image cache to the whole system in a small app. The cache
 * holds one image per variant and publishes its handle in ImageIds under a fixed id, which the
 * overlay node names. OverlayApp runs `update` each frame, and the nodes follow the Simulation,
 * ViewState and Settings resources. That app has no window, so its tests look at nodes and not at
 * pixels.
 */
#include <gtest/gtest.h>

#include "client/net_overlay/overlay.h"
#include "client/net_overlay/paint.h"

namespace net_overlay {
namespace {

TEST(NetOverlay, PicturesFollowTheWindowWithinBounds) {
  using Size = std::optional<std::pair<std::uint32_t, std::uint32_t>>;
  struct Row {
    std::uint32_t w, h;
    Size size;
  };
  // The width is brought into 640 to 1600 and the height follows in proportion: 2560 x 1440
  // shrinks by 0.625 to 1600 x 900, and 320 x 240 doubles. The height is then held between 1 and
  // 1600, which gives up the proportions for 960 x 20000 and keeps the last row from rounding to
  // 0. A zero on either side means there is no picture at all.
  const Row rows[] = {
      {2560, 1440, std::pair(1600u, 900u)},
      {800, 600, std::pair(800u, 600u)},
      {320, 240, std::pair(640u, 480u)},
      {0, 0, std::nullopt},
      {1024, 0, std::nullopt},
      {960, 20000, std::pair(960u, 1600u)},  // a tall window: the canvas stays bounded
      {4000000000u, 1, std::pair(1600u, 1u)},
  };
  for (const Row& r : rows) EXPECT_EQ(picture_size(r.w, r.h), r.size) << r.w << " x " << r.h;
}

TEST(NetOverlay, FadesInInASeventhAndOutInANinthOfASecond) {
  float fade = 0.0f;
  // Each step adds 7 x 1/70 = 0.1, so ten steps fill the fade.
  for (int i = 0; i < 10; ++i) fade = step_fade(fade, true, 1.0f / 70.0f);
  EXPECT_NEAR(fade, 1.0f, 1e-5f);
  EXPECT_FLOAT_EQ(step_fade(0.0f, true, 0.5f), 0.7f);  // a long frame counts 0.1 s
  // Fading out runs at 9 per second under the same 0.1 s limit: 1 - 0.9 = 0.1.
  EXPECT_NEAR(step_fade(1.0f, false, 0.5f), 0.1f, 1e-6f);
  // A full fade stays at 1 and does not run on to 1.7.
  EXPECT_FLOAT_EQ(step_fade(1.0f, true, 0.5f), 1.0f);
}

TEST(NetOverlay, ShowsOnlyForANettedLiveFighterOutsideMenusAndDrones) {
  simulation::Simulation sim;
  sim.fighters[1].netted = true;
  ViewState view;
  view.menu_open = false;
  view.seat = 1;
  EXPECT_TRUE(wants_overlay(sim, view, false));
  EXPECT_FALSE(wants_overlay(sim, view, true));
  // Piloting and then the menu are each set alone and cleared before the next check, so each false
  // has a single cause.
  view.piloting = true;
  EXPECT_FALSE(wants_overlay(sim, view, false));
  view.piloting = false;
  view.menu_open = true;
  EXPECT_FALSE(wants_overlay(sim, view, false));
  view.menu_open = false;
  sim.fighters[1].health = 0;
  EXPECT_FALSE(wants_overlay(sim, view, false));
  view.seat = 2;
  EXPECT_FALSE(wants_overlay(sim, view, false));
}

TEST(NetOverlay, ThePromptNamesTheBoundKeys) {
  Binds binds = default_binds();
  binds[static_cast<std::size_t>(BindAction::Fire)] = platform::Key::KeyF;
  binds[static_cast<std::size_t>(BindAction::Knife)] = platform::Key::KeyK;
  binds[static_cast<std::size_t>(BindAction::KnifeAlt)] = platform::Key::KeyQ;
  // The KnifeAlt key is named before the Knife key. With the second argument true, the swap part
  // drops out.
  EXPECT_EQ(prompt_text(binds, false), "NETTED - SWAP TO KNIFE (Q / K), FIRE (F) TO CUT");
  EXPECT_EQ(prompt_text(binds, true), "NETTED - FIRE (F) TO CUT FREE");
  // When both knife actions share a key, it is named once and not as "K / K".
  binds[static_cast<std::size_t>(BindAction::KnifeAlt)] = platform::Key::KeyK;
  EXPECT_EQ(prompt_text(binds, false), "NETTED - SWAP TO KNIFE (K), FIRE (F) TO CUT");
}

TEST(NetOverlay, EachPictureIsPaintedOncePerSizeAndReplacedInPlace) {
  ImageCache cache;
  render::Store<render::Image> images;
  ui_layout::ImageIds ids;
  // Without a window size nothing is painted and no id is published.
  EXPECT_FALSE(ensure_image(cache, 0, 0, Variant::Hip, images, ids));
  EXPECT_TRUE(ids.images.empty());
  EXPECT_TRUE(ensure_image(cache, 320, 240, Variant::Hip, images, ids));
  // The result tells whether painting took place, so the same size a second time gives false.
  EXPECT_FALSE(ensure_image(cache, 320, 240, Variant::Hip, images, ids));
  const render::Handle<render::Image> hip = ids.images.at(HIP_IMAGE_ID);
  EXPECT_EQ(images.get(hip)->size, glm::uvec2(640, 480));
  // The radius is taken from the picture's height, not the window's: 0.455 x 480 = 218.4, though
  // the window is 240 high.
  EXPECT_EQ(images.get(hip)->data, paint::paint_net(640, 480, 0.455f * 480, false));
  EXPECT_TRUE(ensure_image(cache, 1280, 720, Variant::Hip, images, ids));
  // A resize repaints behind the same handle, so whatever already holds it stays valid, and the
  // single image in the store shows that no old picture is left behind.
  EXPECT_EQ(ids.images.at(HIP_IMAGE_ID), hip);
  EXPECT_EQ(images.get(hip)->size, glm::uvec2(1280, 720));
  EXPECT_EQ(images.size(), 1u);
  EXPECT_TRUE(ensure_image(cache, 1280, 720, Variant::Scoped, images, ids));
  EXPECT_NE(ids.images.at(SCOPED_IMAGE_ID), hip);
}

TEST(NetOverlay, WhileHiddenThePicturesArePaintedAheadOneAFrameHipFirst) {
  ImageCache cache;
  render::Store<render::Image> images;
  ui_layout::ImageIds ids;
  // A call paints at most one picture, which spreads the cost over frames; nullopt means there was
  // nothing to paint.
  EXPECT_EQ(paint_ahead(cache, 800, 600, images, ids), Variant::Hip);
  EXPECT_EQ(paint_ahead(cache, 800, 600, images, ids), Variant::Scoped);
  EXPECT_EQ(paint_ahead(cache, 800, 600, images, ids), std::nullopt);
  // A resize repaints them the same way; a minimised window paints nothing and keeps the cache.
  EXPECT_EQ(paint_ahead(cache, 1024, 768, images, ids), Variant::Hip);
  // This falls between the two repaints on purpose: the next call must go on to Scoped instead of
  // starting over with Hip.
  EXPECT_EQ(paint_ahead(cache, 0, 0, images, ids), std::nullopt);
  EXPECT_EQ(paint_ahead(cache, 1024, 768, images, ids), Variant::Scoped);
  // Four paintings went into two images, as the resize reused both.
  EXPECT_EQ(images.size(), 2u);
}

// The overlay and prompt nodes under a root, with the system run each frame (no window: nothing painted).
struct OverlayApp {
  ecs::App app;
  OverlayApp() {
    app.insert_resource(ecs::TimeUpdateStrategy::manual_duration(ecs::CHECK_FRAME_TIME));
    app.insert_resource(engine::Assets{});
    app.insert_resource(ui_layout::ImageIds{});
    simulation::Simulation sim;
    sim.phase = simulation::MatchPhase::Active;
    sim.fighters[0].netted = true;
    app.insert_resource(sim);
    ViewState view;
    view.menu_open = false;
    app.insert_resource(view);
    ui::UiState ui_state;
    ui_state.menu_open = false;
    app.insert_resource(ui_state);
    app.insert_resource(Settings{});
    // The nodes are spawned here and not in a start-up system, so they exist, still hidden, before
    // the first update.
    ecs::run_once(app.world(), [](ecs::Commands commands) {
      commands.spawn(ui_layout::Node{}).with_children([](ecs::ChildBuilder& b) { spawn_overlay(b); });
    });
    app.add_systems(ecs::Update, update);
  }
  ecs::World& world() { return app.world(); }
  // Needs exactly one node that carries Marker.
  template <class Marker>
  ui_layout::Visibility visibility() {
    return std::get<0>(*world().query<const ui_layout::Visible, ecs::With<Marker>>().single()).mode;
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) app.update();
  }
};

TEST(NetOverlay, OverlayAndPromptAreSiblingsWithTheirOwnIdentities) {
  OverlayApp o;
  ecs::World& w = o.world();
  const auto overlay = w.query<ecs::Entity, const ecs::Parent, ecs::With<NetOverlay>>().single();
  const auto prompt = w.query<ecs::Entity, const ecs::Parent, ecs::With<NetPrompt>>().single();
  ASSERT_TRUE(overlay && prompt);
  // With a shared parent, neither node hides or moves the other, which lets a spectator have the
  // overlay without the prompt.
  EXPECT_EQ(std::get<1>(*overlay).entity, std::get<1>(*prompt).entity);
  EXPECT_EQ(o.visibility<NetOverlay>(), ui_layout::Visibility::Hidden);
  EXPECT_EQ(o.visibility<NetPrompt>(), ui_layout::Visibility::Hidden);
  EXPECT_NE(HIP_IMAGE_ID, SCOPED_IMAGE_ID);
}

TEST(NetOverlay, ANettedFighterSeesTheOverlayAndThePromptMovesWithTheScope) {
  OverlayApp o;
  o.frames(10);  // 1/6 s: faded in
  EXPECT_EQ(o.visibility<NetOverlay>(), ui_layout::Visibility::Inherited);
  EXPECT_EQ(o.visibility<NetPrompt>(), ui_layout::Visibility::Inherited);
  const auto prompt_text = [&] { return std::get<0>(*o.world().query<const ui_layout::Text, ecs::With<NetPrompt>>().single()).text; };
  const auto prompt_top = [&] { return std::get<0>(*o.world().query<const ui_layout::Node, ecs::With<NetPrompt>>().single()).style.top; };
  // Only the fixed start is compared, because what follows depends on the key binds.
  EXPECT_EQ(prompt_text().rfind("NETTED - SWAP TO KNIFE (", 0), 0u);
  EXPECT_EQ(prompt_top(), ui_layout::pct(30));
  EXPECT_EQ(std::get<0>(*o.world().query<const ui_layout::ImageNode, ecs::With<NetOverlay>>().single()).id, HIP_IMAGE_ID);

  // The scope swaps the picture and moves the prompt from 30 to 84 percent within a single frame,
  // with no new fade.
  o.world().resource_mut<simulation::Simulation>()->fighters[0].scope = 1;
  o.frames(1);
  EXPECT_EQ(prompt_top(), ui_layout::pct(84));
  EXPECT_EQ(std::get<0>(*o.world().query<const ui_layout::ImageNode, ecs::With<NetOverlay>>().single()).id, SCOPED_IMAGE_ID);

  // A menu fades it out though the net still holds.
  o.world().resource_mut<ViewState>()->menu_open = true;
  // Fading out from full takes 1/9 s, about 6.7 frames of 1/60 s, so eight frames are enough.
  o.frames(8);
  EXPECT_EQ(o.visibility<NetOverlay>(), ui_layout::Visibility::Hidden);
  EXPECT_EQ(o.visibility<NetPrompt>(), ui_layout::Visibility::Hidden);
}

TEST(NetOverlay, ASpectatorSeesTheOverlayWithoutThePrompt) {
  OverlayApp o;
  // Fighter 0 is still netted, so only the spectate setting can be what hides the prompt.
  o.world().resource_mut<Settings>()->spectate = preferences::SpectateTarget{true};
  o.frames(10);
  EXPECT_EQ(o.visibility<NetOverlay>(), ui_layout::Visibility::Inherited);
  EXPECT_EQ(o.visibility<NetPrompt>(), ui_layout::Visibility::Hidden);
}

}  // namespace
}  // namespace net_overlay
