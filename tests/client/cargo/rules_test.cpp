// The drone presentation's rules as plain functions: blur discs, rotor power and blur, the smoothed
// match drone positions, the hit shake, the bound materials and the beacons' flashes.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "client/cargo/cargo.h"
#include "client/view/records.h"
#include "client/skins/skins.h"

namespace {

using cargo::blur_choice;
using cargo::rotor_blur_scale;
using cargo::rotor_direction;

TEST(RotorExtras, BlurScaleReadsTheWantedRadiusAndFallsBackToOne) {
  struct Case {
    const char* extras;  // nullptr: the node has none
    float scale;
  };
  const Case cases[] = {
      {nullptr, 1.0f},
      {R"({"blur_radius": 0.049})", 0.5f},
      {R"({"blur_radius": 0.12})", 0.12f / 0.098f},
      {R"({"blur_radius": 0.03})", 0.03f / 0.098f},
      {R"({"blur_radius": 0.13})", 1.0f},
      {R"({"blur_radius": 0.029})", 1.0f},
      {R"({"blur_radius": "0.05"})", 1.0f},
      {R"({"blur_radius": null})", 1.0f},
      {R"([0.05])", 1.0f},
      {"not json", 1.0f},
      {"", 1.0f},
      {R"({"spin": 1})", 1.0f},
  };
  for (const Case& c : cases) {
    const std::string text = c.extras ? c.extras : "";
    EXPECT_NEAR(rotor_blur_scale(c.extras ? &text : nullptr), c.scale, 1e-5f) << (c.extras ? c.extras : "(none)");
  }
}

TEST(RotorExtras, SpinOverridesTheNameOnlyWhenItIsANonZeroNumber) {
  struct Case {
    const char* extras;
    float by_name;
    float direction;
  };
  const Case cases[] = {
      {R"({"spin": -2})", 1.0f, -1.0f},  {R"({"spin": 0.5})", -1.0f, 1.0f}, {R"({"spin": 0})", -1.0f, -1.0f},
      {R"({"spin": "-1"})", 1.0f, 1.0f}, {R"({"spin": true})", 1.0f, 1.0f}, {"{", -1.0f, -1.0f},
      {R"({"blur_radius": 0.05})", -1.0f, -1.0f},
  };
  for (const Case& c : cases) {
    const std::string text = c.extras;
    EXPECT_EQ(rotor_direction(&text, c.by_name), c.direction) << c.extras;
  }
  EXPECT_EQ(rotor_direction(nullptr, -1.0f), -1.0f);
}

TEST(RotorBlur, PowerPicksTheBlurStrength) {
  simulation::Simulation sim;
  sim.drones[0].active = true;
  sim.drones[1].active = true;
  struct Case {
    float stun;
    std::optional<std::size_t> blur;
  };
  // A stun of 1 s leaves about 0.30 of the power (the faintest blur over bare blades), 0.25 s about 0.74.
  const Case cases[] = {{0.0f, 4}, {-1.0f, 4}, {1.0f, 0}, {0.25f, 3}, {3.0f, std::nullopt}, {std::nanf(""), 4}};
  for (const Case& c : cases) {
    sim.drones[0].stun = c.stun;
    const float p = cargo::rotor_power(0, sim);
    EXPECT_EQ(blur_choice(p), c.blur) << "stun " << c.stun << " power " << p;
  }
  sim.drones[1].active = false;
  EXPECT_EQ(cargo::rotor_power(1, sim), 0.0f);
  EXPECT_EQ(blur_choice(0.0f), std::nullopt);
  EXPECT_EQ(blur_choice(0.25f), std::nullopt);
  // Practice and swarm drones always fly at full power.
  EXPECT_EQ(cargo::rotor_power(cargo::FIRST_WARMUP_ID, sim), 1.0f);
  EXPECT_EQ(cargo::rotor_power(cargo::FIRST_SWARM_ID + 3, sim), 1.0f);
}

TEST(RotorSpin, TurnsBothWaysAndStaysAUnitRotation) {
  glm::quat a(1.0f, 0.0f, 0.0f, 0.0f), b = a;
  for (int i = 0; i < 100000; ++i) {
    a = cargo::turned_rotor(a, 1.0f, 1.0f, 1.0f / 144.0f);
    b = cargo::turned_rotor(b, 1.0f, -1.0f, 1.0f / 144.0f);
  }
  EXPECT_NEAR(glm::length(a), 1.0f, 1e-6f);
  EXPECT_NEAR(glm::length(b), 1.0f, 1e-6f);
  // Mirror images: the same angle the other way about the vertical axis.
  EXPECT_NEAR(a.y, -b.y, 1e-3f);
  EXPECT_NEAR(a.w, b.w, 1e-3f);
  // 46 turns a second: a quarter turn takes 1/184 s.
  const glm::quat quarter = cargo::turned_rotor(glm::quat(1.0f, 0.0f, 0.0f, 0.0f), 1.0f, 1.0f, 1.0f / 184.0f);
  EXPECT_NEAR(glm::angle(quarter), 3.14159265f / 2.0f, 1e-4f);
  // A decayed or broken rotation comes back as none; a broken frame step turns nothing.
  EXPECT_EQ(cargo::turned_rotor(glm::quat(0.0f, 0.0f, 0.0f, 0.0f), 1.0f, 1.0f, 0.01f), glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
  EXPECT_EQ(cargo::turned_rotor(glm::quat(1.0f, 0.0f, 0.0f, 0.0f), 1.0f, 1.0f, std::nanf("")), glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
  EXPECT_EQ(cargo::turned_rotor(glm::quat(1.0f, 0.0f, 0.0f, 0.0f), 0.0f, 1.0f, 0.5f), glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
}

TEST(RotorKit, DiscsAndBlurTexture) {
  for (const bool mirrored : {false, true}) {
    const render::Mesh disc = cargo::rotor_blur_disc(mirrored);
    ASSERT_EQ(disc.positions.size(), 194u);
    EXPECT_EQ(disc.indices.size(), 576u);
    for (const glm::vec3& n : disc.normals) EXPECT_EQ(n, glm::vec3(0.0f, 1.0f, 0.0f));
    EXPECT_NEAR(glm::length(disc.positions[0]), cargo::DISC_INNER, 1e-6f);
    EXPECT_NEAR(glm::length(disc.positions[1]), cargo::DISC_OUTER, 1e-6f);
    EXPECT_NEAR(glm::length(disc.positions[192] - disc.positions[0]), 0.0f, 1e-6f);  // the last spoke repeats the first angle
    EXPECT_EQ(disc.uv0[0].x, mirrored ? 1.0f : 0.0f);
    EXPECT_EQ(disc.uv0[1].y, 1.0f);
    EXPECT_EQ(disc.indices[0], 0u);
    EXPECT_EQ(disc.indices[1], 2u);
    EXPECT_EQ(disc.indices[2], 1u);
  }
  const render::Image t = cargo::blur_texture();
  EXPECT_EQ(t.size, glm::uvec2(256));
  EXPECT_EQ(t.mip_levels, 9u);
  std::uint8_t most = 0;
  for (std::size_t i = 0; i < 256u * 256u; ++i) {
    EXPECT_EQ(t.data[i * 4], 255);
    most = std::max(most, t.data[i * 4 + 3]);
  }
  EXPECT_EQ(most, 158);  // 0.62 of full alpha
  // The rim fades out: the last row is nearly clear.
  EXPECT_LT(t.data[(255u * 256u + 40u) * 4 + 3], 5);
  const render::StandardMaterial m = cargo::blur_material({}, 0.4f);
  EXPECT_EQ(m.base_color.a, 0.4f);
  EXPECT_EQ(m.alpha_mode, render::AlphaMode::Blend);
  EXPECT_EQ(m.cull, render::Cull::None);
}

struct Glide : testing::Test {
  simulation::Simulation sim;
  view::ViewState view;
  cargo::PresentedDrones shown;
  void SetUp() override {
    for (auto& d : sim.drones) d.active = true;
    sim.phase = simulation::MatchPhase::Active;
    cargo::present_match_drones(shown, sim, view, 0.0f);
  }
  void hop(std::size_t drone, glm::vec3 by) { sim.drones[drone].position += by; }
};

TEST_F(Glide, TheLocalDroneGlidesAShortHop) {
  hop(0, glm::vec3(20.0f, 0.0f, 0.0f));
  cargo::present_match_drones(shown, sim, view, 0.5f);
  EXPECT_NEAR(shown.positions[0].x, 9.0f, 1e-4f);  // 18 m/s for half a second
  cargo::present_match_drones(shown, sim, view, 1.0f);
  EXPECT_NEAR(shown.positions[0].x, 20.0f, 1e-4f);  // within a step: there
}

TEST_F(Glide, LongHopsPhaseChangesUnseenFramesAndTheRivalJump) {
  hop(0, glm::vec3(31.0f, 0.0f, 0.0f));
  hop(1, glm::vec3(5.0f, 0.0f, 0.0f));
  cargo::present_match_drones(shown, sim, view, 0.1f);
  EXPECT_EQ(shown.positions[0], sim.drones[0].position);
  EXPECT_EQ(shown.positions[1], sim.drones[1].position);
  hop(0, glm::vec3(10.0f, 0.0f, 0.0f));
  sim.phase = simulation::MatchPhase::RoundOver;
  cargo::present_match_drones(shown, sim, view, 0.1f);
  EXPECT_EQ(shown.positions[0], sim.drones[0].position);
  sim.drones[0].hidden = true;
  cargo::present_match_drones(shown, sim, view, 0.1f);
  sim.drones[0].hidden = false;
  hop(0, glm::vec3(10.0f, 0.0f, 0.0f));
  cargo::present_match_drones(shown, sim, view, 0.1f);
  EXPECT_EQ(shown.positions[0], sim.drones[0].position);
  // Piloted (by the view or the drone's flag): no smoothing.
  view.piloting = true;
  hop(0, glm::vec3(10.0f, 0.0f, 0.0f));
  cargo::present_match_drones(shown, sim, view, 0.1f);
  EXPECT_EQ(shown.positions[0], sim.drones[0].position);
}

TEST(HitShake, StageRiseShakesLongerAndTheFirstFrameNever) {
  simulation::Simulation sim;
  sim.drones[1].hits = 7;
  sim.drones[1].rifle_hits = 1;
  cargo::DroneHitFx fx;
  cargo::track_hits(fx, sim, 1.0f);
  EXPECT_TRUE(fx.primed);
  EXPECT_EQ(fx.until[1], 0.0f);
  sim.drones[1].hits = 8;
  sim.drones[1].rifle_hits = 2;
  cargo::track_hits(fx, sim, 2.0f);
  EXPECT_EQ(fx.until[1], 3.0f);
  sim.drones[1].hits = 9;
  cargo::track_hits(fx, sim, 4.0f);
  EXPECT_EQ(fx.until[1], 4.5f);
  EXPECT_EQ(fx.until[0], 0.0f);
  // Shaken while it lasts, the plain half turn after.
  const glm::quat still = cargo::drone_rotation(0.3f, 1, 5.0f, fx, 9);
  EXPECT_NEAR(glm::angle(still), 0.3f + 3.14159265f, 1e-4f);
  const glm::quat shaken = cargo::drone_rotation(0.3f, 1, 4.1f, fx, 9);
  EXPECT_GT(glm::length(glm::vec3(shaken.x, 0.0f, shaken.z)), 1e-4f);
  // A yaw that is not a number faces the default way.
  EXPECT_TRUE(std::isfinite(cargo::drone_rotation(std::nanf(""), 0, 0.0f, fx, 0).w));
}

TEST(BoundMaterials, DimWhileDisabledBlinkWhileShakenRazorSideOneForRangeDrones) {
  render::Store<render::StandardMaterial> store;
  cargo::CargoAssets c;
  const std::array<std::array<render::StandardMaterial, 3>, cargo::DRONE_SKIN_COUNT> captured{};
  c.side_materials = std::array<std::array<cargo::SkinMaterials, cargo::DRONE_SKIN_COUNT>, 2>{
      cargo::side_material_sets(store, captured, cargo::SIDE_COLOURS[0]), cargo::side_material_sets(store, captured, cargo::SIDE_COLOURS[1])};
  const auto& sets = *c.side_materials;
  // The side set's colours: the eye in the side colour at five times as emissive.
  const render::StandardMaterial* eye = store.get(sets[1][2].materials[cargo::EYE].id());
  EXPECT_NEAR(eye->base_color.g, 0.72f, 1e-6f);
  EXPECT_NEAR(eye->emissive.g, 3.6f, 1e-5f);
  EXPECT_NEAR(store.get(sets[0][1].materials[cargo::ACCENT_DIM].id())->base_color.r, 0.3f, 1e-6f);
  simulation::Simulation sim;
  const skins::PresentedDroneSkins skins{true, {cargo::DroneSkin::Saber, cargo::DroneSkin::Wraith}};
  cargo::DroneHitFx fx;
  using Slot = cargo::BindingSlot;
  const auto bound = [&](std::uint64_t drone, Slot slot, float now) {
    return *cargo::bound_material(c, cargo::DroneMaterialBinding{drone, slot}, sim, &skins, fx, now);
  };
  EXPECT_EQ(bound(0, Slot::Body, 0.0f), sets[0][1].materials[cargo::BODY].id());
  EXPECT_EQ(bound(1, Slot::Accent, 0.0f), sets[1][3].materials[cargo::ACCENT].id());
  EXPECT_EQ(bound(1, Slot::Eye, 0.0f), sets[1][3].materials[cargo::EYE].id());
  // Shaking: the eye goes dark where sin(102 t + 1.4) <= -0.25.
  fx.until[1] = 10.0f;
  const float dark_at = (3.14159265f * 1.5f - 1.4f) / 102.0f, bright_at = (3.14159265f * 0.5f - 1.4f + 6.2831853f) / 102.0f;
  EXPECT_EQ(bound(1, Slot::Eye, dark_at), sets[1][3].materials[cargo::EYE_DARK].id());
  EXPECT_EQ(bound(1, Slot::Eye, bright_at), sets[1][3].materials[cargo::EYE].id());
  // Disabled: dim lights, and no blink shows.
  sim.drones[1].stun = 2.0f;
  EXPECT_EQ(bound(1, Slot::Eye, dark_at), sets[1][3].materials[cargo::EYE_DIM].id());
  EXPECT_EQ(bound(1, Slot::Accent, dark_at), sets[1][3].materials[cargo::ACCENT_DIM].id());
  // Practice and swarm drones: side 1's razor, never dimmed.
  EXPECT_EQ(bound(cargo::FIRST_SWARM_ID, Slot::Eye, dark_at), sets[1][0].materials[cargo::EYE].id());
  EXPECT_EQ(bound(cargo::FIRST_WARMUP_ID + 4, Slot::Accent, 0.0f), sets[1][0].materials[cargo::ACCENT].id());
  // Without the side materials the drones keep their own.
  EXPECT_FALSE(cargo::bound_material(cargo::CargoAssets{}, cargo::DroneMaterialBinding{0, Slot::Body}, sim, &skins, fx, 0.0f));
}

TEST(Beacons, FlashForFourTenthsEveryFiveSeconds) {
  struct Case {
    float clock;
    bool lit;
  };
  const Case cases[] = {{0.0f, true},  {0.39f, true}, {0.41f, false}, {5.2f, true},
                        {-0.2f, false}, {-4.8f, true}, {std::numeric_limits<float>::infinity(), false}, {std::nanf(""), false}};
  for (const Case& c : cases) EXPECT_EQ(cargo::beacon_flashes(c.clock), c.lit) << c.clock;
  // A local player on side 0 sees drone 1's beacon at el + 1.618034.
  EXPECT_TRUE(cargo::beacon_flashes(3.5f + cargo::BEACON_STAGGER));
  EXPECT_FALSE(cargo::beacon_flashes(3.5f));
}

}  // namespace
