/*
 * Cuts wreck kits from the four drone models embedded in the binary and checks the results against
 * known counts and sizes. The first test parses the bytes and calls build_kit directly with stores
 * of its own. The other two go through a whole WreckWorld: one is handed the parsed scene, the
 * other starts from registered file bytes and has to wait for the parse. In both worlds a
 * drone-down burst is sent first and frames are run until its pieces exist.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <thread>

#include "client/wreck/kit.h"
#include "world.h"

// Each model is the run of bytes between two symbols, so its length comes from the distance
// between them.
extern "C" const std::uint8_t vantor_embedded_drone_razor[], vantor_embedded_drone_razor_end[];
extern "C" const std::uint8_t vantor_embedded_drone_saber[], vantor_embedded_drone_saber_end[];
extern "C" const std::uint8_t vantor_embedded_drone_lumen[], vantor_embedded_drone_lumen_end[];
extern "C" const std::uint8_t vantor_embedded_drone_wraith[], vantor_embedded_drone_wraith_end[];

namespace {

const std::span<const std::uint8_t> MODELS[4] = {
    {vantor_embedded_drone_razor, vantor_embedded_drone_razor_end},
    {vantor_embedded_drone_saber, vantor_embedded_drone_saber_end},
    {vantor_embedded_drone_lumen, vantor_embedded_drone_lumen_end},
    {vantor_embedded_drone_wraith, vantor_embedded_drone_wraith_end},
};

gltf::Scene scene_of(std::size_t skin) {
  const gltf::Parsed parsed = gltf::parse(MODELS[skin]);
  // ASSERT_TRUE needs a function returning void, so a failed parse is recorded here and an empty
  // scene goes back to the caller.
  EXPECT_TRUE(parsed.scene) << parsed.error;
  return parsed.scene ? *parsed.scene : gltf::Scene{};
}

TEST(WreckModels, RazorSaberAndLumenGiveNineTemplatesTheWraithSeven) {
  const std::size_t expected[4] = {9, 9, 9, 7};
  for (std::size_t skin = 0; skin < 4; ++skin) {
    // Fresh stores for each skin keep one model's meshes and materials out of the next one's kit.
    engine::Assets assets;
    const gltf::Scene scene = scene_of(skin);
    gltf::SceneAssets shared;
    const auto held = gltf::hold_scene_assets(assets, scene, shared);
    const std::optional<wreck::ModelKit> kit = wreck::build_kit(wreck::Model{scene, shared}, assets);
    ASSERT_TRUE(kit) << skin;
    EXPECT_EQ(kit->pieces.size(), expected[skin]) << skin;
    EXPECT_EQ(kit->pieces[0].kind, wreck::PieceKind::Hull) << skin;
    EXPECT_FALSE(kit->glow.empty()) << skin;
    if (skin == 0) {
      const wreck::PieceTemplate& hull = kit->pieces[0];
      EXPECT_NEAR(hull.offset.x, 0.0f, 0.002f);
      EXPECT_NEAR(hull.offset.z, -0.004f, 0.002f);
      EXPECT_NEAR(hull.rest, 0.134f, 0.002f);
      for (std::size_t h = 1; h <= 4; ++h) EXPECT_NEAR(kit->pieces[h].rest, 0.054f, 0.002f) << h;
    }
  }
}

TEST(WreckModels, ARazorDroneDownsNinePiecesSettleAndSinkBy14AndAHalfSeconds) {
  test::WreckWorld w;
  w.load(0, scene_of(0));
  // The burst is taken out of its variant so that velocity and rotation can be set, then wrapped
  // again for sending.
  pyro::Burst::DroneDown d = std::get<pyro::Burst::DroneDown>(test::drone_down(11, glm::vec3(0.0f, 2.5f, 0.0f)).value);
  d.velocity = glm::vec3(1.0f, 0.0f, 0.0f);
  d.rotation = glm::angleAxis(0.4f, glm::vec3(0, 1, 0));
  w.send(pyro::Burst{d});
  w.frames(2);
  ASSERT_EQ(w.count<wreck::Piece>(), 9u);
  // With the two frames before, 782 have run, or 13.03 s: just past the start of the sinking.
  w.frames(60 * 13);
  w.world().query<const wreck::Piece, const math::Transform>().each([&](const wreck::Piece& p, const math::Transform& at) {
    EXPECT_TRUE(p.resting);
    EXPECT_LT(at.translation.y, p.rest);  // sinking from 13 s on
  });
  w.frames(60 * 2);
  EXPECT_EQ(w.count<wreck::Piece>(), 0u);
}

TEST(WreckModels, TheKitIsCutFromTheDronesOwnSceneOnceItsFileIsParsed) {
  test::WreckWorld w;
  w.world().resource_mut<gltf::EmbeddedFiles>().bypass().insert("vantor_game/drones/drone-razor.glb", MODELS[0]);
  w.send(test::drone_down(2));
  w.send(test::drone_down(3, glm::vec3(0, 2, 0), 2));  // lumen's file is not registered: it waits, silently
  // The deadline is in real time, since the number of frames the parse takes is not fixed. The
  // loop ends at the first piece, because every further frame also ages the wreck by 1/60 s.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (w.count<wreck::Piece>() == 0 && std::chrono::steady_clock::now() < until) {
    w.frames(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_EQ(w.count<wreck::Piece>(), 9u);
  // The same parse as the drones' scenes: "embedded://vantor_game/drones/drone-razor.glb#Scene0".
  EXPECT_EQ(w.world().resource<gltf::SceneLoader>().scenes.count(gltf::scene_path("vantor_game/drones/drone-razor.glb", 0)), 1u);
  // The second burst has marked skin 2 as wanted, but with no model there it is the one still
  // pending.
  EXPECT_TRUE(w.kit().wanted[2]);
  EXPECT_FALSE(w.kit().models[2]);
  ASSERT_EQ(w.kit().pending.size(), 1u);
}

}  // namespace
