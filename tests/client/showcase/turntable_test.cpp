#include <gtest/gtest.h>

#include <cmath>

#include "client/showcase/showcase.h"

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
