#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "client/showcase/showcase.h"
#include "client/view/records.h"
#include "engine/engine/engine.h"
#include "engine/gltf/gltf.h"

namespace actors::showcase {
namespace {

TEST(ShowcasePanelSizes, FollowTheWindowAndTheLayout) {
  struct Case {
    const char* what;
    glm::vec2 window;
    bool wide_layout;
    float info_width, viewport_height;
  };
  const Case cases[] = {
      // Scale 1, A = 1536, B = 848: the panel (1536 - 554) / 2 = 491, the viewport ((982 - 509 - 22) x 1.5).
      {"the reference window", {1600, 900}, false, 491.0f, 676.5f},
      // Compact (side 526, margins 24 and 16) at the smallest scale, 0.75.
      {"a 1199 x 800 window", {1199, 800}, false, 516.3333f, 714.5f},
      // The layout flag: A = W - 32, B = H - 112.
      {"the reference window in the full menu", {1600, 900}, true, 507.0f, 700.5f},
      // A small window: the panel keeps its least width, the viewport closes to nothing.
      {"a tiny window", {640, 360}, false, 300.0f, 0.0f},
  };
  for (const Case& c : cases) {
    const PanelSizes s = panel_sizes(c.window, c.wide_layout);
    EXPECT_NEAR(s.info_width, c.info_width, 1e-3f) << c.what;
    EXPECT_NEAR(s.viewport.y, c.viewport_height, 1e-3f) << c.what;
    EXPECT_NEAR(s.viewport.x, c.viewport_height / 1.5f, 1e-3f) << c.what;  // the picture's 2:3
  }
}

TEST(ShowcaseCheckYaw, OnlyAFiniteNumberFixesTheTurntable) {
  struct Case {
    const char* text;
    std::optional<float> yaw;
  };
  const Case cases[] = {{"0", 0.0f},        {"-0.45", -0.45f}, {"3.5", 3.5f},       {nullptr, std::nullopt},
                        {"", std::nullopt}, {"abc", std::nullopt}, {"1.5x", std::nullopt}, {"nan", std::nullopt},
                        {"inf", std::nullopt}, {"-infinity", std::nullopt}, {"1e40", std::nullopt}};
  for (const Case& c : cases) EXPECT_EQ(check_yaw(c.text), c.yaw) << (c.text ? c.text : "(unset)");
}

ui::Action pick(std::uint8_t outfit) { return ui::act(ui::ActionKind::PickOutfit, outfit); }

TEST(ShowcaseChoice, ThePointerAndTheFocusTakeTurns) {
  Showcase s;
  const OutfitId equipped = OutfitId::Freight;
  Pointing p;
  EXPECT_EQ(choose_outfit(s, p, equipped), equipped) << "nothing points: the equipped outfit";
  p.pointer = glm::vec2(400, 300);
  p.pointed = 2;
  EXPECT_EQ(choose_outfit(s, p, equipped), OutfitId::Glacier);
  // The focus moves onto another tile while the pointer rests on its own: the focus shows.
  p.focus = pick(6);
  EXPECT_EQ(choose_outfit(s, p, equipped), OutfitId::Wraith);
  EXPECT_EQ(choose_outfit(s, p, equipped), OutfitId::Wraith) << "nothing moved since";
  // The pointer moves by one pixel: the choice is the pointer's again.
  p.pointer = glm::vec2(401, 300);
  EXPECT_EQ(choose_outfit(s, p, equipped), OutfitId::Glacier);
  // The focus on a button that picks no outfit, nothing pointed: the equipped outfit.
  p.pointed = NO_OUTFIT;
  p.focus = ui::act(ui::ActionKind::Back);
  EXPECT_EQ(choose_outfit(s, p, equipped), equipped);
  // A new press takes the choice back from a newer focus.
  p.focus = pick(1);
  EXPECT_EQ(choose_outfit(s, p, equipped), OutfitId::Canopy);
  p.pointed = p.pressed = 4;
  EXPECT_EQ(choose_outfit(s, p, equipped), OutfitId::Freight);
}

TEST(ShowcaseCache, TheLeastRecentlyWantedBodyGoesButNeverTheOneOnShow) {
  std::vector<ShowcaseBody> bodies(3);
  for (std::size_t i = 0; i < bodies.size(); ++i) {
    bodies[i].scene = ecs::Entity{static_cast<std::uint32_t>(i + 1), 1};
    bodies[i].slot = BODY_SLOTS[i];
  }
  bodies[0].last_use = 4;
  bodies[1].last_use = 2;
  bodies[2].last_use = 2;
  EXPECT_EQ(eviction(bodies, std::nullopt), 1u) << "the first of the least recently wanted";
  EXPECT_EQ(eviction(bodies, bodies[1].scene), 2u);
  EXPECT_EQ(free_slot({bodies[0], bodies[2]}), BODY_SLOTS[1]);
  EXPECT_EQ(free_slot({}), BODY_SLOTS[0]);
  // The showcase's joint slots are apart from every actor's (duel fighters 0, 1; crowd 2 to 33).
  EXPECT_GT(BODY_SLOTS[0], 33u);
}

TEST(ShowcasePose, TheArmsTurnInTowardTheBodyAndBendAtTheElbows) {
  std::array<glm::vec3, body::JOINT_COUNT> rest{};
  for (std::size_t j = 0; j < body::JOINT_COUNT; ++j) rest[j] = glm::vec3(0.0f, 1.0f, 0.0f);
  // Arms hanging a little outward: shoulders, elbows and wrists in the pose record's order.
  rest[0] = {-0.19f, 1.46f, 0.0f}, rest[1] = {0.19f, 1.46f, 0.0f};
  rest[2] = {-0.22f, 1.17f, 0.0f}, rest[3] = {0.22f, 1.17f, 0.0f};
  rest[4] = {-0.24f, 0.91f, 0.0f}, rest[5] = {0.24f, 0.91f, 0.0f};
  const body::BodyPoseRecord rest_record = body::rest_pose(rest);
  const body::BodyPoseRecord pose = relaxed_pose(rest);
  for (std::size_t side = 0; side < 2; ++side) {
    const float out = side == 0 ? -1.0f : 1.0f;  // the side's outward x
    EXPECT_LT(out * pose.points[4 + side].x, out * rest_record.points[4 + side].x) << side;  // wrist closer in
    EXPECT_LT(pose.points[4 + side].z, 0.0f) << side;  // bent forward
    EXPECT_EQ(pose.points[side], rest_record.points[side]) << side;  // the shoulder stays
    EXPECT_NEAR(glm::length(pose.points[2 + side] - pose.points[side]),
                glm::length(rest_record.points[2 + side] - rest_record.points[side]), 1e-5f);
  }
  // The arms mirror each other.
  EXPECT_NEAR(pose.points[4].x, -pose.points[5].x, 1e-5f);
  EXPECT_NEAR(pose.points[4].z, pose.points[5].z, 1e-5f);
  for (std::size_t r = 2; r < body::POSE_ROTATIONS; ++r) EXPECT_EQ(pose.rotations[r], glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
}

}  // namespace
}  // namespace actors::showcase

namespace actors::showcase {
namespace {

// The turntable's frame in a world on the skins screen, with a studio set up and a scene loader (the
// bodies' scenes never load here: a test marks a cached body ready itself).
class TurntableFrame : public ::testing::Test {
 protected:
  void SetUp() override {
    world.insert_resource(view::ViewState{0, false, true});
    world.insert_resource(ui::MenuScreenState{ui::MenuScreen::Arsenal});
    world.insert_resource(ui::UiState{});
    world.insert_resource(engine::Assets{});
    world.insert_resource(gltf::SceneLoader{});
    world.spawn(engine::Camera{}, view::GunCamera{});
    setup(world);
    ASSERT_TRUE(world.has_resource<Showcase>());
    for (std::uint8_t o = 0; o < outfit::OUTFIT_COUNT; ++o) {
      tiles[o] = world.spawn(ui::act(ui::ActionKind::PickOutfit, o), ui_layout::Interact{});
    }
  }
  Showcase& s() { return world.resource_mut<Showcase>().write(); }
  void hover(std::uint8_t outfit) {
    for (std::uint8_t o = 0; o < outfit::OUTFIT_COUNT; ++o) {
      world.get<ui_layout::Interact>(tiles[o])->state = o == outfit ? ui_layout::Interaction::Hovered : ui_layout::Interaction::None;
    }
  }
  ShowcaseBody* cached(OutfitId outfit) {
    for (ShowcaseBody& b : s().bodies) {
      if (b.outfit == outfit) return &b;
    }
    return nullptr;
  }

  ecs::World world;
  std::array<ecs::Entity, outfit::OUTFIT_COUNT> tiles;
};

TEST_F(TurntableFrame, HoveringAFourthOutfitEvictsTheLeastRecentlyWantedButNeverTheOneOnShow) {
  hover(1);
  update(world);
  ASSERT_TRUE(cached(OutfitId::Canopy));
  cached(OutfitId::Canopy)->ready = true;
  update(world);
  EXPECT_EQ(s().shown, cached(OutfitId::Canopy)->scene);
  EXPECT_TRUE(world.get<engine::Camera>(s().camera)->camera.active);
  hover(2);
  update(world);
  hover(3);
  update(world);
  ASSERT_EQ(s().bodies.size(), 3u);
  // While glacier and nightfall load, canopy stays on show; the fourth evicts glacier, not canopy.
  EXPECT_EQ(s().shown, cached(OutfitId::Canopy)->scene);
  hover(4);
  update(world);
  ASSERT_EQ(s().bodies.size(), 3u);
  EXPECT_TRUE(cached(OutfitId::Canopy));
  EXPECT_FALSE(cached(OutfitId::Glacier));
  EXPECT_TRUE(cached(OutfitId::Nightfall));
  ASSERT_TRUE(cached(OutfitId::Freight));
  // The slots stay apart, the evicted one's taken again.
  std::set<std::uint64_t> slots;
  for (const ShowcaseBody& b : s().bodies) slots.insert(b.slot);
  EXPECT_EQ(slots.size(), 3u);
  // Once ready the new figure swaps in and the turn starts over.
  s().yaw = 2.0f;
  cached(OutfitId::Freight)->ready = true;
  update(world);
  EXPECT_EQ(s().shown, cached(OutfitId::Freight)->scene);
  EXPECT_FLOAT_EQ(s().yaw, s().start_yaw);  // no frame time passes here
  EXPECT_EQ(*world.get<engine::Visibility>(cached(OutfitId::Canopy)->scene), engine::Visibility::Hidden);
}

TEST_F(TurntableFrame, LeavingTheSkinsScreenDropsTheBodiesAndStopsTheCamera) {
  hover(5);
  update(world);
  const ecs::Entity scene = s().bodies.at(0).scene;
  world.resource_mut<ui::MenuScreenState>()->screen = ui::MenuScreen::Title;
  update(world);
  EXPECT_TRUE(s().bodies.empty());
  EXPECT_FALSE(world.alive(scene));
  EXPECT_FALSE(world.get<engine::Camera>(s().camera)->camera.active);
  EXPECT_EQ(world.get<ui_layout::Node>(s().info_panel)->style.display, ui_layout::Display::None);
}

TEST_F(TurntableFrame, IgnoringThePointerShowsTheEquippedOutfit) {
  world.insert_resource(IgnorePointer{});
  world.resource_mut<ui::UiState>()->equipped_outfit = 7;
  hover(2);
  update(world);
  ASSERT_EQ(s().bodies.size(), 1u);
  EXPECT_EQ(s().bodies[0].outfit, OutfitId::Arctic);
  EXPECT_EQ(s().shown_outfit, OutfitId::Arctic);
}

}  // namespace
}  // namespace actors::showcase
