#include <gtest/gtest.h>

#include "client/play/audio.h"
#include "client/play/step_feedback.h"
#include "client/sound/forest_floor.h"
#include "fixture.h"
#include "game/maps/forest_ground.h"

namespace {

using sound::forest_floor::ground_at;
namespace ground = sound::forest_floor::ground;

// A tick on lantern_wilds: the duel's resources over the forest's arena.
struct ForestFixture : TickFixture {
  ForestFixture() {
    arena = maps::build_arena(MapId::LanternWilds);
    sim = simulation::Simulation::create(arena, true, MapId::LanternWilds);
  }
};

// The first point of a walk across the map where the forest's own rules give `wanted`.
glm::vec3 forest_point(const world::Arena& arena, std::uint8_t wanted) {
  for (float x = -150.0f; x < 150.0f; x += 1.3f) {
    for (float z = -150.0f; z < 150.0f; z += 1.7f) {
      const glm::vec3 p(x, maps::forest::terrain_height(x, z), z);
      if (ground_at(13, 2, 1, arena.boxes, p) == wanted) return p;
    }
  }
  ADD_FAILURE() << "no ground of class " << int(wanted);
  return glm::vec3(0.0f);
}

// Footsteps (the local fighter's own and the rival's, from events and from the online strides) and
// impacts carry the class of the ground they sound on.
TEST(GroundCues, AForestFootstepAndImpactCarryTheirClass) {
  ForestFixture fx;
  const glm::vec3 water = forest_point(fx.arena, ground::WATER);
  const glm::vec3 grass = forest_point(fx.arena, ground::GRASS);
  fx.sim.fighters[0].feet = water;
  fx.sim.fighters[1].feet = grass;
  play::TickContext c = fx.context();
  fx.cues.requests.clear();
  play::cue_for_fighter(c, play::cue::FOOTSTEP, 0, 0.28f, 12.0f);
  play::cue_for_fighter(c, play::cue::FOOTSTEP, 1, 0.28f, 12.0f);
  play::fighter_sound<simulation::SimEventKind::Footstep>(c, 1);
  play::sound_at<simulation::SimEventKind::Footstep>(c, water);
  play::impact_cue(c, grass);
  play::sound_at<simulation::SimEventKind::KnifeStuck>(c, water);  // not a ground sound
  ASSERT_EQ(fx.cues.requests.size(), 6u);
  const auto& r = fx.cues.requests;
  EXPECT_TRUE(r[0].own);
  EXPECT_EQ(play::ground_of(r[0]), ground::WATER);
  EXPECT_EQ(play::ground_of(r[1]), ground::GRASS);
  EXPECT_EQ(play::ground_of(r[2]), ground::GRASS);
  EXPECT_EQ(play::ground_of(r[3]), ground::WATER);
  EXPECT_EQ(r[4].cue, play::cue::IMPACT);
  EXPECT_EQ(play::ground_of(r[4]), ground::GRASS);
  EXPECT_EQ(play::ground_of(r[5]), 0);
}

// Off the forest the map's coarse rule applies, with the map's look as the default class.
TEST(GroundCues, ALayoutMapsFootstepTakesItsCoarseClass) {
  TickFixture fx;
  fx.arena = maps::build_arena(MapId::Switchyard);
  fx.sim = simulation::Simulation::create(fx.arena, true, MapId::Switchyard);
  fx.sim.fighters[1].feet = glm::vec3(0.0f, 2.0f, 0.0f);
  fx.sim.fighters[0].feet = glm::vec3(0.0f, 0.0f, 0.0f);
  play::TickContext c = fx.context();
  fx.cues.requests.clear();
  play::cue_for_fighter(c, play::cue::FOOTSTEP, 0, 0.28f, 12.0f);
  play::cue_for_fighter(c, play::cue::FOOTSTEP, 1, 0.28f, 12.0f);
  ASSERT_EQ(fx.cues.requests.size(), 2u);
  EXPECT_EQ(play::ground_of(fx.cues.requests[0]), ground::FLAT);
  EXPECT_EQ(play::ground_of(fx.cues.requests[1]), ground::HIGH);
}

}  // namespace

namespace {

// The class a cue carries is the one where and when the step sounded it: an arena changed before the
// cue is delivered (another map's, or the forest's boxes gone) does not change it.
TEST(GroundCues, AStepsCueKeepsTheClassOfTheArenaItSoundedOver) {
  ForestFixture fx;
  std::optional<glm::vec3> on_box;
  for (const world::ColliderBox& b : fx.arena.boxes) {
    const glm::vec3 top((b.min.x + b.max.x) * 0.5f, b.max.y, (b.min.z + b.max.z) * 0.5f);
    if (ground_at(13, 2, 1, fx.arena.boxes, top) == ground::STONE) {
      on_box = top;
      break;
    }
  }
  ASSERT_TRUE(on_box) << "no stone to stand on";
  const std::uint8_t without_boxes = ground_at(13, 2, 1, {}, *on_box);
  ASSERT_NE(without_boxes, ground::STONE);

  play::TickContext c = fx.context();
  fx.cues.requests.clear();
  play::impact_cue(c, *on_box);
  fx.arena = maps::build_arena(MapId::Switchyard);
  fx.sim.map = MapId::Switchyard;
  ASSERT_EQ(fx.cues.requests.size(), 1u);
  EXPECT_EQ(play::ground_of(fx.cues.requests[0]), ground::STONE);

  // A step over a list that is not the forest's reads the forest's ground without its boxes.
  ForestFixture bare;
  bare.arena.boxes.pop_back();
  play::TickContext d = bare.context();
  bare.cues.requests.clear();
  play::impact_cue(d, *on_box);
  bare.arena = maps::build_arena(MapId::LanternWilds);
  ASSERT_EQ(bare.cues.requests.size(), 1u);
  EXPECT_EQ(play::ground_of(bare.cues.requests[0]), without_boxes);
}

}  // namespace
