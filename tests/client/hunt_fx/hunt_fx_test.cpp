/*
 * Checks the trophies and the extraction pad that stand in the world during a hunt. sync_frame
 * compares the current hunt with an FxState carried from frame to frame, and spawns, rebuilds or
 * despawns entities to match; a null hunt clears them. Meshes and materials are kept for the next
 * hunt, and materials are written when their glow changes. The last test runs the same work as a
 * system that finds the hunt through the session.
 */
#include "client/hunt_fx/hunt_fx.h"

#include <gtest/gtest.h>

#include "client/deathmatch_online/play.h"
#include "client/play/session.h"
#include "game/maps/forest_ground.h"

namespace hunt_fx {
namespace {

network_deathmatch::TrophyWire trophy(std::uint32_t id, std::uint16_t value, glm::vec3 at = {1.0f, 2.0f, 3.0f}) {
  return network_deathmatch::TrophyWire{id, {at.x, at.y, at.z}, value};
}

// A windowless world and the system's state, driven one frame at a time.
struct FxWorld {
  ecs::World world;
  engine::Assets assets;
  FxState state;
  hunt_client::HuntSnapshots hunt;
  float now = 0.0f;
  // A frame that is not running passes a null hunt. The clock moves on after the sync, so the
  // first frame runs at time 0.
  void frame(bool running = true, std::optional<float> forced = std::nullopt) {
    ecs::run_once(world, [&](ecs::Commands commands) { sync_frame(commands, running ? &hunt : nullptr, now, assets, state, forced); });
    now += 1.0f / 60.0f;
  }
  std::size_t named(const char* name) {
    std::size_t n = 0;
    // Adds the comparison as 0 or 1.
    world.query<const ecs::Name>().each([&](const ecs::Name& e) { n += e.name == name; });
    return n;
  }
  // Goes through the state and not the entity names, because all trophies share one name. An
  // unknown id counts 0.
  std::size_t cubes_of(std::uint32_t id) {
    for (const Trophy& t : state.trophies)
      if (t.id == id) return world.get<ecs::Children>(t.entity)->list.size() - 1;  // less the beam
    return 0;
  }
};

TEST(HuntTrophies, CubeCountsFollowTheValue) {
  struct Case {
    std::uint16_t value;
    std::uint32_t cubes;
  };
  // The counts match the value divided by 3, rounded down and held between 2 and 8: 15 gives 5, 23
  // gives 7, and 0 is raised to 2.
  for (const Case c : {Case{0, 2}, Case{8, 2}, Case{9, 3}, Case{15, 5}, Case{23, 7}, Case{24, 8}, Case{65535, 8}})
    EXPECT_EQ(cube_count(c.value), c.cubes) << c.value;
}

TEST(HuntTrophies, OneEntityPerIdRebuiltWhenItsValueChanges) {
  FxWorld w;
  w.hunt.current.trophies = {trophy(4, 6), trophy(4, 6), trophy(7, 24)};
  w.frame();
  EXPECT_EQ(w.named("hunt trophy"), 2u);  // the repeated id is one trophy
  EXPECT_EQ(w.cubes_of(4), 2u);
  EXPECT_EQ(w.cubes_of(7), 8u);
  // Remembered so that a later frame can show whether the same entity is still in use.
  const ecs::Entity seven = w.state.trophies[1].entity;
  EXPECT_EQ(w.world.get<math::Transform>(seven)->translation, glm::vec3(1.0f, 2.0f, 3.0f));

  // Cubes stand in layers of three, each turned 2.1 rad on from the last and 0.22 m off the axis.
  const std::vector<ecs::Entity>& parts = w.world.get<ecs::Children>(seven)->list;
  // Integer division by 3 gives the layer, so the eight cubes stand at heights 0.16, 0.46 and
  // 0.76.
  for (std::size_t i = 0; i < 8; ++i) {
    const math::Transform& t = *w.world.get<math::Transform>(parts[i]);
    EXPECT_NEAR(t.translation.x, 0.22f * std::cos(2.1f * i), 1e-5f);
    EXPECT_NEAR(t.translation.y, 0.16f + 0.3f * static_cast<float>(i / 3), 1e-5f);
    // A quaternion stores the sine of half the angle, hence 1.05 for a turn of 2.1 rad per cube.
    EXPECT_NEAR(t.rotation.y, std::sin(1.05f * i), 1e-5f);
  }
  EXPECT_EQ(w.world.get<math::Transform>(parts[8])->translation, glm::vec3(0.0f, 4.5f, 0.0f));  // the beam

  // The first trophy goes from 6 to 9, which means a third cube and a rebuild. The other keeps its
  // value and changes just its place.
  w.hunt.current.trophies = {trophy(4, 9), trophy(7, 24, {5.0f, 0.0f, 5.0f})};
  w.frame();
  EXPECT_EQ(w.named("hunt trophy"), 2u);
  EXPECT_EQ(w.cubes_of(4), 3u);  // replaced in the same frame
  bool moved_kept = false;
  // Searches by id, because a rebuild may change the order of the list.
  for (const Trophy& t : w.state.trophies)
    if (t.id == 7) moved_kept = t.entity == seven && w.world.get<math::Transform>(t.entity)->translation == glm::vec3(1.0f, 2.0f, 3.0f);
  EXPECT_TRUE(moved_kept);  // a moved pile keeps its entity where it was

  w.hunt.current.trophies = {};
  w.frame();
  EXPECT_EQ(w.named("hunt trophy"), 0u);
}

TEST(HuntPad, SpawnedAtTheStartPointAndGoneWithTheHuntButItsAssetsStay) {
  FxWorld w;
  w.frame();
  ASSERT_TRUE(w.state.pad);
  EXPECT_EQ(w.named("hunt extract pad"), 1u);
  EXPECT_EQ(w.world.get<math::Transform>(*w.state.pad)->translation, maps::forest_start_point());
  EXPECT_EQ(w.world.get<ecs::Children>(*w.state.pad)->list.size(), 13u);
  const std::size_t meshes = w.assets.meshes.size(), materials = w.assets.materials.size();
  // No trophy has been seen yet, so the cube and beam meshes are built along with the pad and not
  // on first use.
  EXPECT_EQ(meshes, 15u);  // cube, beam and the pad's thirteen

  w.hunt.current.trophies = {trophy(1, 3)};
  w.frame();
  w.frame(false);
  EXPECT_EQ(w.named("hunt extract pad"), 0u);
  EXPECT_EQ(w.named("hunt trophy"), 0u);
  // Counts the children too, so a despawn that left cubes or pad parts behind would show.
  EXPECT_EQ(w.world.entity_count(), 0u);
  EXPECT_FALSE(w.state.pad);

  // Joining again: a new pad with the same meshes and materials, whose first frame writes the glow.
  const std::uint64_t before = w.assets.materials.version_of(w.state.props->pad.collar_material);
  w.frame();
  EXPECT_EQ(w.named("hunt extract pad"), 1u);
  // Unchanged sizes mean that the second pad reuses the stored assets; building them again would
  // grow the stores with each hunt joined.
  EXPECT_EQ(w.assets.meshes.size(), meshes);
  EXPECT_EQ(w.assets.materials.size(), materials);
  EXPECT_GT(w.assets.materials.version_of(w.state.props->pad.collar_material), before);
}

TEST(HuntPad, GlowsWithExtractionAndIsLeftAloneWhileIdle) {
  struct Case {
    float extracting;
    float diamond0, diamond7, collar;
  };
  // The collar is 1.5 + 3 * extracting. The diamonds fit 1 + 2 * extracting, plus 5 for those the
  // progress has reached: at 0.5 the first gives 1 + 1 + 5 = 7 and the last, not yet reached, 2.
  for (const Case c : {Case{0.0f, 1.0f, 1.0f, 1.5f}, Case{0.5f, 7.0f, 2.0f, 3.0f}, Case{1.0f, 8.0f, 8.0f, 4.5f}}) {
    FxWorld w;
    w.hunt.current.me.extracting = c.extracting;
    w.frame();
    const hunt_pad_look::PadLook& pad = w.state.props->pad;
    // Divides by the green of the base colour to get back the bare glow factor.
    const auto glow = [&](render::Handle<render::StandardMaterial> m) { return w.assets.materials.get(m)->emissive.g / 0.4f; };
    EXPECT_NEAR(glow(pad.segment_materials[0]), c.diamond0, 1e-4f) << c.extracting;
    EXPECT_NEAR(glow(pad.segment_materials[7]), c.diamond7, 1e-4f) << c.extracting;
    EXPECT_NEAR(glow(pad.collar_material), c.collar, 1e-4f) << c.extracting;
    // One counter for the whole material store, so a write to any material in the five frames with
    // unchanged progress would move it.
    const std::uint64_t stores = w.assets.materials.version;
    for (int i = 0; i < 5; ++i) w.frame();
    EXPECT_EQ(w.assets.materials.version, stores) << c.extracting;  // no idle write
  }
}

TEST(HuntPad, ARisingBankFlashesForNineTenthsOfASecond) {
  FxWorld w;
  // The first frame sets the amount that later ones are compared with, so the rise to 5 is what
  // sets off the flash.
  w.hunt.current.me.banked = 3;
  w.frame();
  // Props exist once a frame with a hunt has run, so the reference can be taken no earlier.
  const hunt_pad_look::PadLook& pad = w.state.props->pad;
  const auto diamond = [&] { return w.assets.materials.get(pad.segment_materials[0])->emissive.g / 0.4f; };
  w.hunt.current.me.banked = 5;
  w.frame();
  EXPECT_NEAR(diamond(), 13.0f, 1e-4f);
  // Sixty frames of 1/60 s make one second, just past the 0.9 s of the flash.
  for (int i = 0; i < 60; ++i) w.frame();
  EXPECT_NEAR(diamond(), 1.0f, 1e-4f);
}


TEST(HuntPad, EntitiesDespawnedElsewhereAreLeftAlone) {
  FxWorld w;
  w.hunt.current.trophies = {trophy(2, 5)};
  w.frame();
  ASSERT_TRUE(w.state.pad);
  // The state still holds both entities after this, so the next frames work with handles to things
  // that are gone.
  w.world.despawn_recursive(*w.state.pad);
  w.world.despawn_recursive(w.state.trophies.front().entity);
  w.hunt.current.trophies = {trophy(2, 6)};  // the rebuild despawns a gone trophy first
  w.frame();
  EXPECT_EQ(w.named("hunt trophy"), 1u);
  // Clearing meets the same situation, as the pad despawned above is still remembered.
  w.frame(false);
  EXPECT_EQ(w.world.entity_count(), 0u);
}

TEST(HuntFxSystem, RunsWhileTheSessionsHuntIsLiveAndClearsWhenItEnds) {
  ecs::App app;
  // A fixed step per update keeps the run independent of the real clock.
  app.insert_resource(ecs::TimeUpdateStrategy::manual_duration(ecs::CHECK_FRAME_TIME));
  app.insert_resource(engine::Assets{});
  app.insert_resource(Controls{});
  app.add_systems(ecs::Update, sync);
  // Counts named entities; the pad and trophy parents have names, so their parts do not add to the
  // number.
  const auto pads = [&] { return app.world().query<const ecs::Name>().count(); };
  app.update();
  EXPECT_EQ(pads(), 0u);  // no hunt: nothing built or spawned
  EXPECT_EQ(app.world().resource<engine::Assets>().meshes.size(), 0u);

  // The session shares this pointer, so changes made to the match below reach the running system.
  auto match = std::make_shared<play::LocalDeathmatch>();
  match->hunt = hunt_client::HuntSnapshots{};
  match->hunt->current.trophies = {trophy(3, 12)};
  play::start_session(app.world().resource_mut<Controls>().bypass(), play::HuntRoomSession{match});
  app.update();
  EXPECT_EQ(pads(), 0u);  // not live until the local fighter has a seat
  match->active = true;
  app.update();
  EXPECT_EQ(pads(), 2u);  // the pad and the trophy
  // The match stays active and the session stays open; losing its hunt is enough to clear the
  // world.
  match->hunt.reset();
  app.update();
  EXPECT_EQ(pads(), 0u);
}

}  // namespace
}  // namespace hunt_fx
