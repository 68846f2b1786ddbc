/*
 * Checks the preview's parts that need no running app: the search for a camera spot, the scene
 * built from it, the frame schedule and the camera's aim. find_spots() takes an arena and a pad
 * and gives positions; preset_for() turns those into monsters, trophies and feed lines. The
 * schedule functions depend only on their arguments, so single frames can be tested without
 * playing up to them.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "base/anim_check/look.h"
#include "client/hunt_preview/preview.h"
#include "game/simulation/monster.h"

namespace {

namespace ndm = network_deathmatch;
using hunt_preview::Ending;

// Away from the origin, so a spot worked out without adding the pad would show.
constexpr glm::vec3 PAD{-10.0f, 0.0f, 58.0f};

void expect_near(glm::vec3 got, glm::vec3 want, const char* what) {
  EXPECT_NEAR(got.x, want.x, 1e-3f) << what;
  EXPECT_NEAR(got.y, want.y, 1e-3f) << what;
  EXPECT_NEAR(got.z, want.z, 1e-3f) << what;
}

TEST(HuntPreviewSpots, InTheOpenTheFirstSpotAndHeadingAreTakenAtGroundZero) {
  const world::Arena open;  // no height field: everything on the ground at 0
  const hunt_preview::Spots s = hunt_preview::find_spots(open, PAD);
  EXPECT_TRUE(s.clear);
  // The first spot tried lies 12 m from the pad at an angle of 0.4 radians. The first heading
  // looks along -Z, so in the offsets below negative z is ahead of the camera and positive x is to
  // its right.
  const glm::vec3 c = PAD + glm::vec3(12.0f * std::cos(0.4f), 0.0f, 12.0f * std::sin(0.4f));
  expect_near(s.camera_ground, c, "camera");
  expect_near(s.camera_ground - PAD, {11.053f, 0.0f, 4.673f}, "12 m from the pad");
  expect_near(s.strider, c + glm::vec3(-5.0f, 0.0f, -46.0f), "strider");
  expect_near(s.matriarch, c + glm::vec3(6.0f, 9.0f, -52.0f), "matriarch, 9 m up");
  expect_near(s.trophies[0], c + glm::vec3(-3.0f, 0.0f, -11.0f), "trophy 1");
  expect_near(s.trophies[1], c + glm::vec3(2.5f, 0.0f, -14.0f), "trophy 2");
  expect_near(s.trophies[2], c + glm::vec3(6.0f, 0.0f, -8.0f), "trophy 3");
}

TEST(HuntPreviewSpots, AHiddenTargetTurnsTheHeadingAndNoClearViewFallsBackBesideThePad) {
  // A crown over the first heading's strider head: the search turns on to the next heading.
  world::Arena crown;
  const glm::vec3 c = PAD + glm::vec3(12.0f * std::cos(0.4f), 0.0f, 12.0f * std::sin(0.4f));
  // The strider stands 46 m ahead and 5 m to the left; the sight line that gets blocked ends 8 m
  // above its feet.
  const glm::vec3 head = c + glm::vec3(-5.0f, 8.0f, -46.0f);
  crown.boxes.push_back(world::ColliderBox{head - glm::vec3(1.0f, 0.2f, 1.0f), head + glm::vec3(1.0f, 2.0f, 1.0f), true});
  const hunt_preview::Spots turned = hunt_preview::find_spots(crown, PAD);
  EXPECT_TRUE(turned.clear);
  expect_near(turned.camera_ground, c, "same camera spot");
  // Five degrees in radians, the step from the first heading to the next.
  const float phi = 0.0872664600610733f;
  // The same 46 m ahead and 5 m left as before, now along the turned axes: ahead is (-sin, 0,
  // -cos) and left is (-cos, 0, sin).
  expect_near(turned.strider, c + 46.0f * glm::vec3(-std::sin(phi), 0.0f, -std::cos(phi)) + 5.0f * glm::vec3(-std::cos(phi), 0.0f, std::sin(phi)),
              "the next heading's strider");

  // Walls round the pad: no spot sees anything; the camera stands 12 m along +x, facing the pad.
  world::Arena walled;
  // Each pass adds two facing walls, 19 to 21 m from the pad and 300 m high. They are 60 m long
  // and so overlap at the corners. A camera 12 m out stands inside them and the monsters' places
  // outside, so every heading is blocked.
  for (const float s : {-1.0f, 1.0f}) {
    walled.boxes.push_back(world::ColliderBox{PAD + glm::vec3(-30.0f, 0.0f, 20.0f * s - 1.0f), PAD + glm::vec3(30.0f, 300.0f, 20.0f * s + 1.0f)});
    walled.boxes.push_back(world::ColliderBox{PAD + glm::vec3(20.0f * s - 1.0f, 0.0f, -30.0f), PAD + glm::vec3(20.0f * s + 1.0f, 300.0f, 30.0f)});
  }
  const hunt_preview::Spots fallback = hunt_preview::find_spots(walled, PAD);
  EXPECT_FALSE(fallback.clear);
  const glm::vec3 beside = PAD + glm::vec3(12.0f, 0.0f, 0.0f);
  expect_near(fallback.camera_ground, beside, "beside the pad");
  // The camera now faces -X, which turns the offsets: 46 m ahead becomes x -46, and 5 m left
  // becomes z +5.
  expect_near(fallback.strider, beside + glm::vec3(-46.0f, 0.0f, 5.0f), "strider beyond the pad");
  expect_near(fallback.matriarch, beside + glm::vec3(-52.0f, 9.0f, -6.0f), "matriarch beyond the pad");
}

TEST(HuntPreviewSpots, AHeightFieldCarriesEveryPoint) {
  // Static because the height field borrows these samples and does not own them; they have to
  // outlive the arena. All four are 3, so the ground is level.
  static const std::vector<float> heights(4, 3.0f);
  world::Arena hill;
  hill.terrain = world::HeightField::borrow(heights, 2, -500.0f, 1000.0f);
  const hunt_preview::Spots s = hunt_preview::find_spots(hill, PAD + glm::vec3(0.0f, 3.0f, 0.0f));
  EXPECT_TRUE(s.clear);
  EXPECT_FLOAT_EQ(s.camera_ground.y, 3.0f);
  EXPECT_FLOAT_EQ(s.strider.y, 3.0f);
  // Ground at 3 plus the 9 m of flying height.
  EXPECT_FLOAT_EQ(s.matriarch.y, 12.0f);
  for (const glm::vec3& t : s.trophies) EXPECT_FLOAT_EQ(t.y, 3.0f);
}

// The camera stands at x 0 and z 0, so each monster's position is also its level offset from the
// camera, which keeps the expected headings short.
TEST(HuntPreviewPreset, TheMonstersTrophiesAndFeedOfTheScene) {
  hunt_preview::Spots s;
  s.camera_ground = {0.0f, 1.0f, 0.0f};
  s.strider = {-5.0f, 1.0f, -46.0f};
  s.matriarch = {6.0f, 10.0f, -52.0f};
  s.trophies = {glm::vec3(1.0f, 1.0f, -11.0f), glm::vec3(2.0f, 1.0f, -14.0f), glm::vec3(3.0f, 1.0f, -8.0f)};
  const hunt_preview::HuntPreset p = hunt_preview::preset_for(s);

  const auto& strider_model = simulation::monster::model(MonsterKind::Strider);
  const auto& matriarch_model = simulation::monster::model(MonsterKind::Matriarch);
  ASSERT_EQ(p.monsters.size(), 2u);
  const ndm::MonsterWire& strider = p.monsters[0];
  EXPECT_EQ(strider.kind, 0);
  EXPECT_EQ(strider.clip, *strider_model.clip_index("walk"));
  // The clip is entered at a fixed share of its length, so the pose stays the same share in if the
  // clip's duration changes.
  EXPECT_EQ(strider.clip_time, 0.4f * strider_model.clips[strider.clip].seconds);
  EXPECT_EQ(strider.position, (network::Point{-5.0f, 1.0f, -46.0f}));
  // The heading runs along the line from the camera to the monster, with x as the first argument
  // of atan2 and z as the second.
  EXPECT_FLOAT_EQ(strider.heading, std::atan2(-5.0f, -46.0f));
  EXPECT_EQ(strider.health, 0.82f);
  EXPECT_FALSE(strider.dying);
  const ndm::MonsterWire& matriarch = p.monsters[1];
  EXPECT_EQ(matriarch.kind, 1);
  EXPECT_EQ(matriarch.clip, *matriarch_model.clip_index("fly"));
  EXPECT_EQ(matriarch.clip_time, 0.3f * matriarch_model.clips[matriarch.clip].seconds);
  EXPECT_FLOAT_EQ(matriarch.heading, std::atan2(6.0f, -52.0f));
  EXPECT_EQ(matriarch.health, 0.45f);

  ASSERT_EQ(p.trophies.size(), 3u);
  const std::uint16_t values[] = {15, 10, 4};
  for (std::size_t t = 0; t < 3; ++t) {
    // Trophy ids count from 1, not 0.
    EXPECT_EQ(p.trophies[t].id, t + 1);
    EXPECT_EQ(p.trophies[t].amount, values[t]);
    EXPECT_EQ(p.trophies[t].position[2], s.trophies[t].z);
  }
  // Oldest first. The three lines use seats 0, 1 and 2, so a mix-up between them would show.
  ASSERT_EQ(p.feed.size(), 3u);
  const auto* banked = std::get_if<ndm::Banked>(&p.feed[0]);
  // Stops the test before the pointer is used if the line is of another kind; the two checks
  // further down do the same.
  ASSERT_NE(banked, nullptr);
  EXPECT_EQ(banked->amount, 12);
  EXPECT_EQ(banked->seat, 0u);
  const auto* hunted = std::get_if<ndm::HunterKilledMonster>(&p.feed[1]);
  ASSERT_NE(hunted, nullptr);
  EXPECT_EQ(hunted->monster, wire::MonsterKind::Strider);
  EXPECT_EQ(hunted->hunter, 1u);
  const auto* killed = std::get_if<ndm::MonsterKilledHunter>(&p.feed[2]);
  ASSERT_NE(killed, nullptr);
  EXPECT_EQ(killed->monster, wire::MonsterKind::Matriarch);
  EXPECT_EQ(killed->victim, 2u);
  EXPECT_FALSE(p.board.has_value());
}

// Four frames to a shot from frame 30 on: frame 34 is four later and so stages row 1. The still is
// asked for in a shot's last frame, which leaves three frames for the scene to settle.
TEST(HuntPreviewStills, ThreeShotsOfFourFramesFromFrameThirtyThenTheDiskUntilFrame642) {
  struct Frame {
    std::uint32_t frame;
    std::optional<std::size_t> staged, still;
  };
  const Frame frames[] = {{1, std::nullopt, std::nullopt}, {29, std::nullopt, std::nullopt}, {30, 0, std::nullopt},
                          {33, 0, 0},                      {34, 1, std::nullopt},            {37, 1, 1},
                          {38, 2, std::nullopt},           {41, 2, 2},                       {42, std::nullopt, std::nullopt}};
  for (const Frame& f : frames) {
    EXPECT_EQ(hunt_preview::staged_row(f.frame), f.staged) << f.frame;
    EXPECT_EQ(hunt_preview::still_row(f.frame), f.still) << f.frame;
  }
  EXPECT_EQ(hunt_preview::STILLS[0].file, "hunt-preview-1-pad.png");
  EXPECT_EQ(hunt_preview::STILLS[1].file, "hunt-preview-2-monsters.png");
  EXPECT_EQ(hunt_preview::STILLS[2].file, "hunt-preview-3-hud.png");

  struct End {
    std::uint32_t frame;
    bool on_disk;
    std::size_t stills;
    Ending want;
  };
  // The end is judged from frame 42 and the wait lasts through 642. Done needs the files on disk
  // and a count of exactly three: with four it still waits at frame 100, and with two it fails at
  // 643 although the files are there.
  const End ends[] = {{42, true, 3, Ending::Done},   {42, false, 3, Ending::Wait}, {642, false, 3, Ending::Wait},
                      {643, false, 3, Ending::Failed}, {643, true, 3, Ending::Done}, {100, true, 4, Ending::Wait},
                      {643, true, 2, Ending::Failed}};
  for (const End& e : ends) EXPECT_EQ(hunt_preview::ending(e.frame, e.on_disk, e.stills), e.want) << e.frame << " " << e.stills;
}

TEST(HuntPreviewStills, TheCameraLooksFromTheEyeAtThePadOrAboveTheMonsters) {
  hunt_preview::HuntPreview p;
  p.camera_ground = {0.0f, 2.0f, 0.0f};
  p.pad = {0.0f, 2.0f, 12.0f};
  p.strider_at = {-4.0f, 2.0f, -40.0f};
  p.matriarch_at = {4.0f, 11.0f, -40.0f};
  // The eye is 1.6256 above the ground the camera stands on, here at y 2.
  const glm::vec3 eye(0.0f, 2.0f + 1.6256f, 0.0f);
  const math::Transform pad = hunt_preview::camera_for(p, hunt_preview::STILLS[0]);
  EXPECT_EQ(pad.translation, eye);
  // An unrotated camera looks along -Z, so turning that vector gives the direction of view.
  const glm::vec3 to_pad = pad.rotation * glm::vec3(0.0f, 0.0f, -1.0f);
  expect_near(to_pad, glm::normalize(glm::vec3(0.0f, 3.0f, 12.0f) - eye), "toward the pad, 1 m up");
  const math::Transform monsters = hunt_preview::camera_for(p, hunt_preview::STILLS[1]);
  const glm::vec3 to_monsters = monsters.rotation * glm::vec3(0.0f, 0.0f, -1.0f);
  // The midpoint of the monsters' heights is (2 + 11) / 2 = 6.5, and the aim goes 3 m above it, to
  // 9.5.
  expect_near(to_monsters, glm::normalize(glm::vec3(0.0f, 6.5f + 3.0f, -40.0f) - eye), "above the monsters' midpoint");
}

}  // namespace
