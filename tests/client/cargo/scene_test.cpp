// The drone systems in a windowless world: the embedded models and their wreck split, the drone scenes'
// markers, the side materials, the mip queue, the match drones' roots and the warm-up drones.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <future>
#include <set>

#include "client/actors/body.h"
#include "client/cargo/cargo.h"
#include "client/view/records.h"
#include "client/skins/skins.h"
#include "client/view_gpu/warmup.h"

namespace {

// The longest wait for models that load in the background; a load that never ends then fails a
// test instead of hanging it.
constexpr auto SETTLE = std::chrono::seconds(60);

// Parses a skin's embedded model on first use and keeps it for the rest of the process, so several
// tests can share it. The static array owns the scenes, which keeps the returned reference valid
// after the call.
const gltf::Scene& parsed_model(std::size_t skin) {
  static std::array<std::shared_ptr<const gltf::Scene>, cargo::DRONE_SKIN_COUNT> scenes;
  if (!scenes[skin]) {
    gltf::EmbeddedFiles files;
    cargo::embed_drone_models(files);
    const gltf::Parsed parsed = gltf::parse(files.files.at(cargo::model_path(skin)), 0);
    EXPECT_TRUE(parsed.scene) << parsed.error;
    scenes[skin] = parsed.scene;
  }
  return *scenes[skin];
}

// The first node with that name, or null when the model has none.
const gltf::Node* node_named(const gltf::Scene& scene, std::string_view name) {
  for (const gltf::Node& n : scene.nodes)
    if (n.name == name) return &n;
  return nullptr;
}

// The wreck's split of a model: each hull triangle goes to the nearest rotor hub within 0.135 m
// (horizontally, ties to the earlier hub), else to the hull; a hub that receives none has no piece.
struct Split {
  // Index 0 of the arrays is the hull's own piece and 1 to 4 are the pieces at the rotor hubs, in
  // the order of ROTOR_NAMES. The piece count also takes in the rotors' own meshes.
  std::size_t pieces = 0;
  std::array<glm::vec3, 5> lo, hi;
  std::array<std::size_t, 5> triangles{};
};
// Needs a hull node and all four rotor nodes in the scene. Hub translations are compared with the
// hull's vertex positions as they stand, without applying any node's transform, so both have to be
// given in the same space.
Split wreck_split(const gltf::Scene& scene) {
  Split s;
  // The bounds start inside out, so the first corner sets both ends. A piece that receives no
  // triangle keeps these values, and its extent means nothing.
  s.lo.fill(glm::vec3(1e9f));
  s.hi.fill(glm::vec3(-1e9f));
  const gltf::Node* hull = node_named(scene, "hull");
  std::array<glm::vec3, 4> hubs{};
  for (std::size_t i = 0; i < 4; ++i) hubs[i] = node_named(scene, cargo::ROTOR_NAMES[i].name)->transform.translation;
  for (const std::uint32_t p : hull->primitives) {
    const render::Mesh& m = scene.primitives[p].mesh;
    for (std::size_t t = 0; t + 2 < m.indices.size(); t += 3) {
      const glm::vec3 a = m.positions[m.indices[t]], b = m.positions[m.indices[t + 1]], c = m.positions[m.indices[t + 2]];
      const glm::vec3 centre = (a + b + c) / 3.0f;
      // The cutoff doubles as the starting best distance. A triangle centred 0.10 from the first
      // hub and 0.06 from the third takes best from 0.135 to 0.10 to 0.06 and lands in bucket 3.
      // One that is nowhere closer than 0.135 stays in bucket 0, and the strict comparison leaves
      // a tie with the earlier hub.
      float best = 0.135f;
      std::size_t bucket = 0;
      for (std::size_t h = 0; h < 4; ++h) {
        const float d = glm::length(glm::vec2(centre.x - hubs[h].x, centre.z - hubs[h].z));
        if (d < best) best = d, bucket = h + 1;
      }
      ++s.triangles[bucket];
      // The bounds grow by whole triangles while the choice of piece went by their centres, so a
      // hub's piece can reach further out than 0.135.
      for (const glm::vec3& q : {a, b, c}) s.lo[bucket] = glm::min(s.lo[bucket], q), s.hi[bucket] = glm::max(s.hi[bucket], q);
    }
  }
  // At most 5 + 4 = 9 pieces: the hull's five buckets that received triangles, then the rotors
  // that have a mesh of their own.
  for (std::size_t i = 0; i < 5; ++i) s.pieces += s.triangles[i] > 0 ? 1 : 0;
  for (const auto& r : cargo::ROTOR_NAMES) s.pieces += node_named(scene, r.name)->primitives.empty() ? 0 : 1;
  return s;
}

TEST(DroneModels, NamedNodesMaterialsAndTheirWreckPieces) {
  // The last model has two fewer: where two hubs share a place seen from above, one of them wins
  // every tie and the other's bucket stays empty, so 9 - 2 = 7.
  const std::array<std::size_t, cargo::DRONE_SKIN_COUNT> pieces = {9, 9, 9, 7};
  for (std::size_t skin = 0; skin < cargo::DRONE_SKIN_COUNT; ++skin) {
    const gltf::Scene& scene = parsed_model(skin);
    EXPECT_TRUE(scene.warnings.empty()) << scene.warnings.front();
    ASSERT_NE(node_named(scene, "hull"), nullptr);
    ASSERT_NE(node_named(scene, "eye"), nullptr);
    std::set<std::string> materials;
    for (const gltf::Material& m : scene.materials) materials.insert(m.name);
    EXPECT_EQ(materials, (std::set<std::string>{"body", "accent", "eye", "trim"}));
    // The pictures come with the renderer's chain, the drones' own made later (cargo::mip_drones).
    for (const render::Image& image : scene.images) EXPECT_TRUE(image.generate_mips && image.mip_levels > 1);
    EXPECT_EQ(scene.images.size(), 8u);  // body and trim: base colour, normal, metallic-roughness, occlusion
    EXPECT_EQ(wreck_split(scene).pieces, pieces[skin]) << cargo::SKINS[skin].file;
  }
  // The wraith's rear rotors stand on the front ones' hubs, only lower.
  const gltf::Scene& wraith = parsed_model(3);
  // Exact equality matters here. With even a small offset the later hub could win some triangles,
  // and the wraith would break into more pieces.
  const glm::vec3 fl = node_named(wraith, "rotor_fl")->transform.translation, rl = node_named(wraith, "rotor_rl")->transform.translation;
  EXPECT_EQ(glm::vec2(fl.x, fl.z), glm::vec2(rl.x, rl.z));
  EXPECT_GT(fl.y, rl.y);
  // The razor's hull piece sits about (0, 0.020, -0.004) and rests 0.134 high; its hub pieces 0.054.
  const Split razor = wreck_split(parsed_model(0));
  const glm::vec3 centre = (razor.lo[0] + razor.hi[0]) * 0.5f, extent = razor.hi[0] - razor.lo[0];
  EXPECT_NEAR(centre.x, 0.0f, 1e-3f);
  EXPECT_NEAR(centre.y, 0.020f, 1e-3f);
  EXPECT_NEAR(centre.z, -0.004f, 1e-3f);
  // Half the smallest side of the piece's bounding box is the height at which it rests.
  EXPECT_NEAR(0.5f * std::min({extent.x, extent.y, extent.z}), 0.134f, 1e-3f);
  for (std::size_t h = 1; h < 5; ++h) {
    const glm::vec3 e = razor.hi[h] - razor.lo[h];
    EXPECT_NEAR(0.5f * std::min({e.x, e.y, e.z}), 0.054f, 1e-3f);
  }
  // One model carries spin and blur extras on its rotors.
  const gltf::Node* lumen_fl = node_named(parsed_model(2), "rotor_fl");
  // The direction by name is passed as 1, so a result of -1 can only come from the node's extras.
  EXPECT_EQ(cargo::rotor_direction(&lumen_fl->extras, 1.0f), -1.0f);
  EXPECT_NEAR(cargo::rotor_blur_scale(&lumen_fl->extras), 0.104f / 0.098f, 1e-5f);
}

// The generated models are painted from the skin table the client colours them by: the body's and the
// accent's colour factors (the accent also glows in it) are the table's row.
TEST(DroneModels, TheBodyAndAccentColoursAreTheSkinTables) {
  const auto colour = [](glm::vec3 c) { return render::Color{c.x, c.y, c.z, 1.0f}; };
  for (std::size_t skin = 0; skin < cargo::DRONE_SKIN_COUNT; ++skin) {
    // Records the names seen, because a model without a body or accent material would otherwise
    // pass the loop with nothing compared.
    std::set<std::string> checked;
    for (const gltf::Material& m : parsed_model(skin).materials) {
      if (m.name == "body") EXPECT_EQ(m.material.base_color, colour(cargo::SKINS[skin].body)) << cargo::SKINS[skin].file;
      if (m.name == "accent") {
        EXPECT_EQ(m.material.base_color, colour(cargo::SKINS[skin].accent)) << cargo::SKINS[skin].file;
        EXPECT_EQ(m.material.emissive, colour(cargo::SKINS[skin].accent)) << cargo::SKINS[skin].file;
      }
      checked.insert(m.name);
    }
    EXPECT_TRUE(checked.contains("body") && checked.contains("accent")) << cargo::SKINS[skin].file;
  }
}

// The drone systems in a real app with the glTF loader, but with no window and no match being
// stepped: tests write the simulation and view resources themselves and then run frames. Each
// update advances time by the same fixed step, so results do not depend on how fast the machine
// is.
struct DroneWorld : testing::Test {
  ecs::App app;
  void SetUp() override {
    app.insert_resource(engine::Assets{});
    app.add_plugins(gltf::GltfPlugin{});
    cargo::install(app);
    simulation::Simulation sim;
    sim.phase = simulation::MatchPhase::Active;
    app.insert_resource(std::move(sim));
    app.insert_resource(ViewState{});
    app.insert_resource(ecs::TimeUpdateStrategy::manual_duration(ecs::CHECK_FRAME_TIME));
    app.add_systems(ecs::Startup, [](ecs::Commands commands, ecs::ResMut<engine::Assets> assets) { cargo::build_assets(commands, *assets); });
    // The drone systems run one after another in this order, all before the scenes are spawned.
    // What spawn_scenes creates in one frame is therefore first seen by them in the next, and a
    // test must run further frames before it looks at markers on a new scene.
    app.add_systems(ecs::Update, ecs::systems(cargo::animate, cargo::spin_rotors, cargo::mip_drones, cargo::animate_warmup,
                                              cargo::animate_survival, cargo::animate_beacons)
                                     .chain()
                                     .before(&gltf::spawn_scenes));
  }
  ecs::World& world() { return app.world(); }
  simulation::Simulation& sim() { return *world().resource_mut<simulation::Simulation>(); }
  const cargo::CargoAssets& cargo_assets() { return world().resource<cargo::CargoAssets>(); }
  // Frames until the scenes asked for are spawned and the side materials exist, then a few more.
  void settle() {
    // Scenes and side materials become ready separately, so the loop goes on until both are there
    // or the time is up. A failed ASSERT leaves only this function; the calling test carries on
    // with its own checks.
    const auto until = std::chrono::steady_clock::now() + SETTLE;
    do {
      ASSERT_TRUE(gltf::settle_scenes(app, SETTLE));
    } while (!cargo_assets().side_materials && std::chrono::steady_clock::now() < until);
    for (int i = 0; i < 3; ++i) app.update();
  }
  template <class C>
  std::size_t count() {
    return world().query<const C>().count();
  }
};

// Loading is on demand: with no drone active, neither a model nor the rotor kit is asked for,
// however many frames pass.
TEST_F(DroneWorld, NoDronesNeededLoadsNothing) {
  for (int i = 0; i < 5; ++i) app.update();
  EXPECT_FALSE(cargo_assets().drone_scenes[0].scene);
  EXPECT_FALSE(cargo_assets().rotor_kit);
  EXPECT_EQ(count<cargo::DroneVisual>(), 0u);
}

// Follows two drones with different skins from their spawn through their marking, materials and
// blur to a stunned state. The razor and the lumen are paired because their rotors must turn in
// opposite senses for the same node names.
TEST_F(DroneWorld, MatchDronesAreMarkedOnceWithOneBlurDiscPerRotor) {
  for (auto& d : sim().drones) d.active = true;
  world().insert_resource(skins::PresentedDroneSkins{true, {cargo::DroneSkin::Razor, cargo::DroneSkin::Lumen}});
  settle();
  EXPECT_EQ(count<cargo::DroneVisual>(), 2u);
  EXPECT_EQ(count<cargo::DroneRotor>(), 8u);
  EXPECT_EQ(count<cargo::RotorBlur>(), 8u);
  // body, accent, eye meshes per drone; trim and blades carry none.
  std::array<std::size_t, 2> bound{};
  // Indexing by drone number works because only match drones, 0 and 1, exist in this world.
  world().query<const cargo::DroneMaterialBinding>().each([&](const cargo::DroneMaterialBinding& b) { ++bound[b.drone]; });
  EXPECT_EQ(bound, (std::array<std::size_t, 2>{3, 3}));
  std::size_t casting = 0;
  // Adds up the shadow flags of all meshes but the payload case's, so a single drone part that
  // casts a shadow makes the sum non-zero.
  world().query<const engine::Mesh3d, ecs::Without<cargo::CaseVisual>>().each([&](const engine::Mesh3d& m) { casting += m.item.casts_shadows; });
  EXPECT_EQ(casting, 0u);
  // The lumen's rotors turn against their names and wear the mirrored disc where they turn back.
  const cargo::RotorKit& kit = *cargo_assets().rotor_kit;
  world().query<ecs::Entity, const cargo::DroneRotor, const ecs::Name>().each([&](ecs::Entity e, const cargo::DroneRotor& r, const ecs::Name& n) {
    float by_name = 0.0f;
    for (const auto& row : cargo::ROTOR_NAMES)
      if (row.name == n.name) by_name = row.direction;
    EXPECT_EQ(r.direction, r.drone == 1 ? -by_name : by_name) << n.name;
    for (const ecs::Entity child : world().get<ecs::Children>(e)->list) {
      // A rotor's children are its blades as well as its disc, and only the disc carries the blur
      // marker.
      if (!world().has<cargo::RotorBlur>(child)) continue;
      EXPECT_EQ(world().get<engine::Mesh3d>(child)->item.mesh, r.direction > 0 ? kit.disc.id() : kit.mirrored_disc.id());
      // Full power: the strongest blur shows, the blades do not.
      EXPECT_EQ(world().get<engine::Mesh3d>(child)->item.material, kit.blur[4].id());
    }
  });
  // The side materials: 2 sides x 4 skins x 6, all distinct; each body and trim picture queued once.
  std::set<std::uint64_t> distinct;
  // Generation and index are packed into one 64-bit key, so two handles count as the same only
  // when both parts agree. Two sides, four skins and six materials each give 48.
  for (const auto& side : *cargo_assets().side_materials)
    for (const auto& set : side)
      for (const auto& m : set.materials) distinct.insert((std::uint64_t(m.id().generation) << 32) | m.id().index);
  EXPECT_EQ(distinct.size(), 48u);
  // Preparing again adds nothing.
  for (int i = 0; i < 5; ++i) app.update();
  EXPECT_EQ(count<cargo::RotorBlur>(), 8u);
  // A disabled drone: bare blades under the faintest blur, dimmed lights.
  sim().drones[0].stun = 1.0f;
  app.update();
  std::size_t blades_shown = 0;
  world().query<ecs::Entity, const cargo::DroneRotor>().each([&](ecs::Entity e, const cargo::DroneRotor& r) {
    if (r.drone != 0) return;
    for (const ecs::Entity child : world().get<ecs::Children>(e)->list) {
      const auto* v = world().get<engine::Visibility>(child);
      // Blades count as shown only if they have a visibility and it is not Hidden. One blade part
      // on each of the four rotors gives the 4 expected below.
      if (world().has<cargo::RotorBlur>(child)) EXPECT_EQ(world().get<engine::Mesh3d>(child)->item.material, kit.blur[0].id());
      else if (v && *v != engine::Visibility::Hidden) ++blades_shown;
    }
  });
  EXPECT_EQ(blades_shown, 4u);
  world().query<const cargo::DroneMaterialBinding, const engine::Mesh3d>().each([&](const cargo::DroneMaterialBinding& b, const engine::Mesh3d& m) {
    if (b.drone != 0 || b.slot != cargo::BindingSlot::Accent) return;
    EXPECT_EQ(m.item.material, (*cargo_assets().side_materials)[0][0].materials[cargo::ACCENT_DIM].id());
  });
}

// The case is created when it first comes into play and from then on only shown or hidden. The
// single entity counted at the end proves that leaving play does not remove it, nor does coming
// back add another.
TEST_F(DroneWorld, ThePayloadCaseShowsWhileItIsInPlay) {
  for (int i = 0; i < 3; ++i) app.update();
  EXPECT_EQ(count<cargo::CaseVisual>(), 0u);
  sim().payload = true;
  sim().cargo.position = glm::vec3(1.0f, 0.5f, -2.0f);
  app.update();
  ASSERT_EQ(count<cargo::CaseVisual>(), 1u);
  // Returns the transform and visibility of the one case; the count checked just before makes sure
  // that there is one to read.
  const auto the_case = [&]() {
    std::pair<math::Transform, engine::Visibility> out;
    world().query<const cargo::CaseVisual, const math::Transform, const engine::Visibility>().each(
        [&](const cargo::CaseVisual&, const math::Transform& t, const engine::Visibility& v) { out = {t, v}; });
    return out;
  };
  EXPECT_EQ(the_case().first.translation, glm::vec3(1.0f, 0.5f, -2.0f));
  EXPECT_EQ(the_case().second, engine::Visibility::Inherited);
  // The case moves in the same step as the menu opens. Once the menu closes it must appear at the
  // new place, x = 3, and not where it was last seen.
  sim().cargo.position = glm::vec3(3.0f, 0.5f, -2.0f);
  world().resource_mut<ViewState>()->menu_open = true;
  app.update();
  EXPECT_EQ(the_case().second, engine::Visibility::Hidden);
  world().resource_mut<ViewState>()->menu_open = false;
  app.update();
  EXPECT_EQ(the_case().first.translation.x, 3.0f);
  sim().payload = false;
  app.update();
  EXPECT_EQ(the_case().second, engine::Visibility::Hidden);
  EXPECT_EQ(count<cargo::CaseVisual>(), 1u);
}

// The local player's drone is number 0 here. The rival's must stay visible, so the comparison
// checks both directions at once.
TEST_F(DroneWorld, PilotingHidesTheOwnDrone) {
  for (auto& d : sim().drones) d.active = true;
  settle();
  world().resource_mut<ViewState>()->piloting = true;
  app.update();
  world().query<const cargo::DroneVisual, const engine::Visibility>().each([&](const cargo::DroneVisual& d, const engine::Visibility& v) {
    EXPECT_EQ(v == engine::Visibility::Hidden, d.index == 0) << int(d.index);
  });
}

TEST_F(DroneWorld, ASkinChangeReplacesOnlyThatDronesRoot) {
  for (auto& d : sim().drones) d.active = true;
  world().insert_resource(skins::PresentedDroneSkins{true, {cargo::DroneSkin::Razor, cargo::DroneSkin::Razor}});
  settle();
  std::array<ecs::Entity, 2> before{};
  world().query<ecs::Entity, const cargo::DroneVisual>().each([&](ecs::Entity e, const cargo::DroneVisual& v) { before[v.index] = e; });
  // The wraith's model has not been needed before this point, so the change takes another settle()
  // before the new root and its markers can be examined.
  world().resource_mut<skins::PresentedDroneSkins>()->pair[1] = cargo::DroneSkin::Wraith;
  settle();
  std::array<ecs::Entity, 2> after{};
  // Asking for the airframe as well ties each root to the skin it was built with: 3 is the wraith,
  // 0 the razor.
  world().query<ecs::Entity, const cargo::DroneVisual, const cargo::DroneAirframe>().each(
      [&](ecs::Entity e, const cargo::DroneVisual& v, const cargo::DroneAirframe& a) {
        after[v.index] = e;
        EXPECT_EQ(a.skin, v.index == 1 ? 3 : 0);
      });
  EXPECT_EQ(after[0], before[0]);
  EXPECT_NE(after[1], before[1]);
  // The old root is despawned and not just hidden; a leftover would also keep its four discs and
  // raise the count below to 12.
  EXPECT_FALSE(world().alive(before[1]));
  EXPECT_EQ(count<cargo::RotorBlur>(), 8u);  // the old scene's discs went with it
  // Out of play hides both.
  world().resource_mut<ViewState>()->menu_open = true;
  app.update();
  world().query<const cargo::DroneVisual, const engine::Visibility>().each(
      [&](const cargo::DroneVisual&, const engine::Visibility& v) { EXPECT_EQ(v, engine::Visibility::Hidden); });
}

// Every target has a drone, but beacons are limited to TARGET_BEACONS. A beacon is created when
// its flash first falls due, which is why the count starts at one and has to be driven up by
// moving the clock.
TEST_F(DroneWorld, WarmupWaveOfTenGetsTenDronesAndEightBeacons) {
  view::RangeDrones& range = *world().resource_mut<view::RangeDrones>();
  range.warmup_active = true;
  range.warmup_clock = 0.0f;
  for (int k = 0; k < 10; ++k) range.warmup.push_back({glm::vec3(k, 2.0f, -5.0f), 0.0f, true});
  settle();
  EXPECT_EQ(count<cargo::WarmupDroneVisual>(), 10u);
  // Clock 0 lights target 0's beacon only (the others' offsets are past the flash).
  EXPECT_EQ(count<cargo::FlightBeacon>(), 1u);
  // A hundred steps of 0.05 s cover one whole five-second period. A flash lasts 0.4 s, about eight
  // steps, so no beacon's flash can fall between two of them.
  for (float t = 0.0f; t < 5.0f; t += 0.05f) {
    world().resource_mut<view::RangeDrones>()->warmup_clock = t;
    app.update();
  }
  EXPECT_EQ(count<cargo::FlightBeacon>(), cargo::TARGET_BEACONS);
  // Practice drones are drawn at 1.3 times; a target that dies hides its drone, which stays.
  world().query<const cargo::WarmupDroneVisual, const math::Transform>().each(
      [&](const cargo::WarmupDroneVisual&, const math::Transform& t) { EXPECT_EQ(t.scale, glm::vec3(cargo::WARMUP_SCALE)); });
  // Only target 4 dies, and the comparison by index shows that the other nine drones are still
  // drawn. All ten entities remain.
  world().resource_mut<view::RangeDrones>()->warmup[4].live = false;
  app.update();
  world().query<const cargo::WarmupDroneVisual, const engine::Visibility>().each(
      [&](const cargo::WarmupDroneVisual& w, const engine::Visibility& v) {
        EXPECT_EQ(v == engine::Visibility::Hidden, w.index == 4) << w.index;
      });
  EXPECT_EQ(count<cargo::WarmupDroneVisual>(), 10u);
}

TEST_F(DroneWorld, AFinishedSurvivalRunHidesItsSwarmAndBeacons) {
  view::RangeDrones& range = *world().resource_mut<view::RangeDrones>();
  range.survival_active = true;
  // A clock of 0.1 lies within drone 0's flash, so one beacon is lit before the run ends.
  range.survival_clock = 0.1f;
  for (int k = 0; k < 2; ++k) range.survival.push_back({glm::vec3(3.0f * k, 2.0f, -5.0f), 0.0f, true});
  settle();
  ASSERT_EQ(count<cargo::SwarmDroneVisual>(), 2u);
  // Counts swarm drones and beacons together, since the end of a run has to hide both.
  const auto visible = [&]() {
    std::size_t n = 0;
    world().query<const engine::Visibility, ecs::Or<ecs::With<cargo::SwarmDroneVisual>, ecs::With<cargo::FlightBeacon>>>().each(
        [&](const engine::Visibility& v) { n += v != engine::Visibility::Hidden; });
    return n;
  };
  EXPECT_EQ(visible(), 3u);  // two drones and drone 0's beacon
  // Swarm drones keep the size they were spawned with.
  world().query<const cargo::SwarmDroneVisual, const math::Transform>().each(
      [&](const cargo::SwarmDroneVisual&, const math::Transform& t) { EXPECT_EQ(t.scale, glm::vec3(1.0f)); });
  // The run stays marked active and its drones stay live, so the finished flag alone has to hide
  // everything. The two drone entities are kept.
  world().resource_mut<view::RangeDrones>()->survival_finished = true;
  app.update();
  EXPECT_EQ(visible(), 0u);
  EXPECT_EQ(count<cargo::SwarmDroneVisual>(), 2u);
}

// The side materials are copied from each model's named materials, so a model without one of them
// cannot supply a set. The function is called again and again while the result is absent, and the
// flag in CargoAssets keeps the warning from repeating.
TEST(SideMaterials, AModelWithoutAnEyeWarnsOnceAndBuildsNothing) {
  gltf::Scene scene;
  for (const char* name : {"body", "accent"}) scene.materials.push_back(gltf::Material{name, {}, {}});
  std::promise<gltf::Parsed> promise;
  promise.set_value(gltf::Parsed{std::make_shared<const gltf::Scene>(std::move(scene)), {}});
  // The promise is already fulfilled, so the parse counts as finished from the first call. A
  // shared future can be copied, which lets every skin point to the same incomplete model.
  const std::shared_future<gltf::Parsed> parse = promise.get_future().share();
  cargo::CargoAssets c;
  for (auto& d : c.drone_scenes) d.model = parse;
  engine::Assets assets;
  testing::internal::CaptureStderr();
  for (int i = 0; i < 5; ++i) EXPECT_FALSE(cargo::build_side_materials(c, assets));
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(c.missing_material_warned);
  EXPECT_FALSE(c.side_materials);
  std::size_t lines = 0;
  // Each search starts one character after the last hit, so a repeated warning would be counted
  // again and not just found.
  for (std::size_t at = err.find(cargo::MISSING_MATERIAL_WARNING); at != std::string::npos;
       at = err.find(cargo::MISSING_MATERIAL_WARNING, at + 1))
    ++lines;
  EXPECT_EQ(lines, 1u);
  // A skin not parsed yet: nothing, and no warning.
  cargo::CargoAssets waiting;
  // Here no skin has a parse at all. That is a reason to wait and not a missing material, so the
  // warning must remain unused for a real case.
  EXPECT_FALSE(cargo::build_side_materials(waiting, assets));
  EXPECT_FALSE(waiting.missing_material_warned);
}

// Calls mip_drones directly and never updates the app, so no other system can finish or remove a
// job between the steps and the counts are exact.
TEST(MipQueue, WaitsWhileTwoJobsRunAndTakesTwoAtATime) {
  ecs::App app;
  app.insert_resource(engine::Assets{});
  engine::Assets& assets = *app.world().resource_mut<engine::Assets>();
  cargo::CargoAssets c;
  for (int i = 0; i < 4; ++i) {
    render::Image image;
    image.size = glm::uvec2(4);
    image.data.assign(4 * 4 * 4, 200);
    c.mip_queue.emplace_back(assets.images.add_strong(std::move(image)), std::uint8_t(i % 2));
  }
  app.insert_resource(std::move(c));
  // Empty job entities are enough, as the limit goes by how many exist. With three present nothing
  // may be taken, and the queue keeps its 4 entries.
  for (int i = 0; i < 3; ++i) app.world().spawn(view_gpu::BodyMips{});
  cargo::mip_drones(app.world());
  EXPECT_EQ(app.world().resource<cargo::CargoAssets>().mip_queue.size(), 4u);
  std::vector<ecs::Entity> jobs;
  // The entities are listed first and despawned afterwards, so that the world does not change
  // while the query is walking through it.
  app.world().query<ecs::Entity, const view_gpu::BodyMips>().each([&](ecs::Entity e, const view_gpu::BodyMips&) { jobs.push_back(e); });
  for (const ecs::Entity e : jobs) app.world().despawn(e);
  // With no job left, one call takes two of the four images: two remain queued and two new job
  // entities exist.
  cargo::mip_drones(app.world());
  EXPECT_EQ(app.world().resource<cargo::CargoAssets>().mip_queue.size(), 2u);
  EXPECT_EQ(app.world().query<const view_gpu::BodyMips>().count(), 2u);
}

}  // namespace
