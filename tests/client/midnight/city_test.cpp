/*
 * Checks the night city from single pieces up to the whole map. The first tests call one builder
 * at a time and compare vertex counts, positions and windings with numbers worked out by hand. The
 * later ones run the full build through a command queue, apply it, and then query the world or
 * compare the mesh bytes of two builds. Positions of single boxes rest on push order: a box added
 * earlier in a batch shifts the index of those after it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <vector>

#include <glm/gtc/quaternion.hpp>

#include "client/midnight/build.h"
#include "client/midnight/city.h"
#include "client/midnight/door_field.h"
#include "client/midnight/animate.h"
#include "client/midnight/traffic.h"
#include "engine/ecs/hierarchy.h"
#include "client/midnight/plaza.h"
#include "client/midnight/props.h"
#include "client/midnight/shaft.h"
#include "client/midnight/towers.h"
#include "game/world/world_entity.h"

namespace midnight {
namespace {

// Six faces of four corners: a corner shared by three faces is stored three times, since each face
// needs its own normal.
constexpr std::size_t kBoxVertices = 24;

void expect_near(glm::vec3 got, glm::vec3 want, float tolerance, const char* what) {
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(got[k], want[k], tolerance) << what << " [" << k << "]";
}

// The centre of box `i` of a batch: the middle of its 24 corners.
glm::vec3 box_centre(const SurfaceBatch& b, std::size_t i) {
  glm::vec3 sum(0.0f);
  // Each real corner occurs three times among the 24, so the mean is the centre for a turned box
  // too.
  for (std::size_t v = 0; v < kBoxVertices; ++v) sum += b.positions[kBoxVertices * i + v];
  return sum / static_cast<float>(kBoxVertices);
}

TEST(NightProps, BoxesPerBatch) {
  SurfaceBatch a, b, c, d, e, f;
  spawn_props(a, b, c, d, e, f);
  const struct {
    const SurfaceBatch& batch;
    std::size_t boxes;
  } cases[] = {{a, 142}, {b, 150}, {c, 29}, {d, 35}, {e, 53}, {f, 14}};
  std::size_t total = 0;
  for (const auto& k : cases) {
    EXPECT_EQ(k.batch.positions.size(), k.boxes * kBoxVertices);
    EXPECT_EQ(k.batch.indices.size(), k.boxes * 36);
    total += k.batch.positions.size() / kBoxVertices;
  }
  EXPECT_EQ(total, 423u);
  // The first box: the base plate of the cabinet at (-20, 16.72).
  expect_near(box_centre(b, 0), {-20, 0.03f, 16.72f}, 1e-5f, "first base plate");
  // Vertex 0 is the corner with the smallest x, y and z: here (-20.79, 0, 16.22), so the plate's
  // underside lies at height 0.
  expect_near(b.positions[0], glm::vec3(-20, 0.03f, 16.72f) - 0.5f * glm::vec3(1.58f, 0.06f, 1.0f), 1e-5f, "its corner");
  // The cabinet at (-29.76, -6) stands along Z: its five slats at x = -30.21, after its three boxes
  // in A (earlier cabinets: 8 along X with 6 boxes each).
  for (std::size_t s = 0; s < 5; ++s) EXPECT_NEAR(box_centre(a, 8 * 6 + 1 + s).x, -30.21f, 1e-5f) << s;
}

TEST(NightProps, DishTurnsTowardThePlaza) {
  SurfaceBatch a, b, c, d, e, f;
  spawn_props(a, b, c, d, e, f);
  // B's dish of the first wall unit: after cabinets 26, kiosks 12, poles 6, railings 16, grates 10, the
  // unit's housing and cap.
  const std::size_t dish = 26 + 12 + 6 + 16 + 10 + 2;
  // The sum is 72, so the dish's corners start at vertex 1728 of B; a box pushed earlier in that
  // batch would make this test read another piece.
  expect_near(box_centre(b, dish), {-29.22f, 6.08f, -16.05f}, 1e-4f, "dish centre");
  // GLM takes w first, then x, y, z.
  const glm::quat want(0.948479f, 0.303824f, 0.027418f, -0.085594f);
  // A box's -X face normal is the turn applied to -X.
  expect_near(b.normals[kBoxVertices * dish], want * glm::vec3(-1, 0, 0), 1e-5f, "dish -X normal");
  // Faces take four vertices each, and the one at offset 12 points up before the turn. The -X
  // normal alone would leave a roll about that axis unseen; a second normal at right angles pins
  // the whole turn.
  expect_near(b.normals[kBoxVertices * dish + 12], want * glm::vec3(0, 1, 0), 1e-5f, "dish +Y normal");
}

// Blocked points are paired with free ones nearby, such as (-10, 2) under a ramp and (-6, 2)
// beside it, so a footprint grown too large fails as well as one left out.
TEST(NightPlaza, FloorCrosses) {
  const struct {
    float x, z;
    bool cross;
  } cases[] = {
      {-30, -18, false}, {-26, -18, false}, {26, -18, false}, {30, -18, false},  // under the towers
      {-22, -10, false}, {22, -10, false},  {-22, 10, false}, {22, 10, false},   // under the cover blocks
      {-10, 2, false},   {14, -2, false},   {-6, 2, true},    {-18, 2, true},    // under the ramps, beside them
      {0, 0, true},      {-22, -6, true},   {-18, -18, true}, {-26, -10, true},
  };
  for (const auto& c : cases) EXPECT_EQ(has_floor_cross(c.x, c.z), c.cross) << c.x << ", " << c.z;
}

TEST(NightTowers, FacePointsAndSpotLamps) {
  const glm::vec2 c = kTowerCentres[0];
  // The flag picks the axis the face looks along and the last value its side. Both lamps hang 4
  // out from the tower's centre and 1.85 along the face, and aim at the ground 6.2 out and 0.7 to
  // the other side.
  const TowerFace minus_x{c, true, -1.0f}, plus_z{c, false, 1.0f};
  const struct {
    TowerFace face;
    glm::vec3 lamp, aim;
  } cases[] = {
      {minus_x, {c.x - 4, 5.15f, c.y + 1.85f}, {c.x - 6.2f, 0, c.y - 0.7f}},
      {plus_z, {c.x + 1.85f, 5.15f, c.y + 4}, {c.x - 0.7f, 0, c.y + 6.2f}},
  };
  for (const auto& k : cases) {
    const FaceSpot spot = face_spot(k.face);
    expect_near(spot.position, k.lamp, 1e-5f, "lamp");
    expect_near(spot.rotation * glm::vec3(0, 0, -1), glm::normalize(k.aim - k.lamp), 1e-5f, "beam");
    // The beam direction leaves the roll about it free, so this asks for the lamp's own up to stay
    // upward.
    EXPECT_GT((spot.rotation * glm::vec3(0, 1, 0)).y, 0.0f);
  }
}

TEST(NightTowers, DoorFieldOfSixteenDoors) {
  ecs::World world;
  ecs::CommandQueue queue;
  ecs::Commands commands(world, queue);
  engine::Assets assets;
  City city(commands, assets);
  for (const glm::vec2 centre : kTowerCentres) build_tower(city, centre);
  ASSERT_EQ(city.doors.size(), 16u);
  // One tower's doors come in the order -X, +X, -Z, +Z. The pairs lie evenly about the tower's
  // centre: -29.822 and -23.778 are each 3.022 from -26.8.
  const DoorAnchor first[] = {
      {{-29.822f, 2.8f, -15.5f}, {-1, 0, 0}},
      {{-23.778f, 2.8f, -15.5f}, {1, 0, 0}},
      {{-26.8f, 2.8f, -18.522f}, {0, 0, -1}},
      {{-26.8f, 2.8f, -12.478f}, {0, 0, 1}},
  };
  for (std::size_t i = 0; i < std::size(first); ++i) {
    expect_near(city.doors[i].position, first[i].position, 1e-4f, "anchor");
    EXPECT_EQ(city.doors[i].normal, first[i].normal) << i;
  }
  const render::Mesh field = door_field_mesh(city.doors);
  // Each door takes 9 vertices and 8 triangles, a closed fan of eight rim corners about one
  // centre: 16 * 9 = 144 and 16 * 8 = 128.
  EXPECT_EQ(field.positions.size(), 144u);
  EXPECT_EQ(field.indices.size(), 128u * 3);
  EXPECT_TRUE(field.tangents.empty());
  float lo = 1, hi = 0;
  for (const glm::vec2 uv : field.uv0) {
    lo = std::min({lo, uv.x, uv.y});
    hi = std::max({hi, uv.x, uv.y});
  }
  EXPECT_FLOAT_EQ(lo, 0.0f);
  EXPECT_FLOAT_EQ(hi, 1.0f);
  for (std::size_t t = 0; t < field.indices.size(); t += 3) {  // every fan triangle faces out of the door
    const glm::vec3 p = field.positions[field.indices[t]], q = field.positions[field.indices[t + 1]],
                    r = field.positions[field.indices[t + 2]];
    // The cross product of two edges points to the side from which the corners run
    // counter-clockwise.
    EXPECT_GT(glm::dot(glm::cross(q - p, r - p), field.normals[field.indices[t]]), 0.0f) << t / 3;
  }
}

// Per face: 8 frame beams, 8 inner trims, 4 bars, 2 pilasters, 2 strips, 4 bands, 6 dashes, bracket,
// housing and lens; per dome 8 ribs of 6 beams and a finial.
TEST(NightTowers, PiecesPerTower) {
  ecs::World world;
  ecs::CommandQueue queue;
  ecs::Commands commands(world, queue);
  engine::Assets assets;
  City city(commands, assets);
  build_tower(city, kTowerCentres[0]);
  // The factor 4 is for the faces; what is added outside it belongs to the dome, 48 rib beams and
  // one finial. That makes 104, 72, 17 and 4 boxes.
  const struct {
    const SurfaceBatch& batch;
    std::size_t boxes;
    const char* name;
  } cases[] = {
      {city.batches.frames, 4 * (8 + 2 + 2 + 2) + 48, "frames"},
      {city.batches.cyan_trim, 4 * (8 + 4 + 6), "cyan trim"},
      {city.batches.amber, 4 * (2 + 2) + 1, "amber"},
      {city.batches.lenses, 4, "lenses"},
  };
  for (const auto& k : cases) EXPECT_EQ(k.batch.positions.size(), k.boxes * kBoxVertices) << k.name;
}

TEST(NightCity, BeamRule) {
  SurfaceBatch b;
  push_beam(b, {0, 0, 0}, {0, 0.0009f, 0}, 0.1f);  // squared length below 1e-6: nothing
  EXPECT_TRUE(b.positions.empty());
  EXPECT_EQ(beam_rotation({0, 1, 0}), kIdentity);
  // Straight down has no unique turning axis, since the cross product of +Y and -Y is zero. The
  // expected answer is one fixed half turn about Z; its w is the float cosine of 90 degrees, a
  // hair off zero.
  const glm::quat down = beam_rotation({0, -1, 0});
  EXPECT_EQ(down, glm::quat(-4.371139e-8f, -0.0f, 0.0f, -1.0f));
  for (const glm::vec3 d : {glm::vec3(1, 0, 0), glm::normalize(glm::vec3(1, 2, -3)), glm::vec3(0, -1, 0)})
    expect_near(beam_rotation(d) * glm::vec3(0, 1, 0), d, 1e-5f, "+Y onto the direction");
  push_beam(b, {1, 2, 3}, {1, 2, 7}, 0.2f);
  expect_near(box_centre(b, 0), {1, 2, 5}, 1e-5f, "beam centre");
}

TEST(NightCity, ShaftCone) {
  // The arguments are two radii and the length; the second radius is the length times tan(0.24),
  // and 0.24 is the outer angle the lamps are checked for below. 66 vertices are 33 pairs round 32
  // sides, with two triangles a side.
  const render::Mesh cone = shaft::cone_mesh(0.08f, 1.731731f, 7.076472f);
  EXPECT_EQ(cone.positions.size(), 66u);
  EXPECT_EQ(cone.indices.size(), 64u * 3);
  expect_near(cone.positions[64], cone.positions[0], 1e-6f, "the seam pair");
  // The first pair is stored again at the end so that u can run on to 1; sharing it would wrap the
  // last side back to 0.
  EXPECT_EQ(cone.uv0[64], glm::vec2(1.0f, 0.0f));
  EXPECT_FLOAT_EQ(cone.positions[1].z, -7.076472f);
  const render::Mesh tube = shaft::cone_mesh(1, 1, 2);
  for (const glm::vec3 n : tube.normals) EXPECT_FLOAT_EQ(n.z, 0.0f);
  for (std::size_t t = 0; t < cone.indices.size(); t += 3) {
    const glm::vec3 p = cone.positions[cone.indices[t]], q = cone.positions[cone.indices[t + 1]],
                    r = cone.positions[cone.indices[t + 2]];
    // The axis is Z, so the corner sum with z dropped points away from it; the winding is checked
    // without relying on the stored normals.
    const glm::vec3 out(p.x + q.x + r.x, p.y + q.y + r.y, 0.0f);
    EXPECT_GT(glm::dot(glm::cross(q - p, r - p), out), 0.0f) << t / 3;
  }
}

struct Built {
  ecs::App app;
  engine::Assets assets;
};

std::unique_ptr<Built> build_city() {
  auto built = std::make_unique<Built>();
  ecs::CommandQueue queue;
  ecs::Commands commands(built->app.world(), queue);
  build(commands, built->assets);
  queue.apply(built->app.world());
  return built;
}

TEST(NightCity, LightsShaftsDoorsAndMarkers) {
  const auto built = build_city();
  ecs::World& world = built->app.world();
  EXPECT_EQ((world.query<const world::WorldEntity, const engine::PointLight>().count()), 35u);
  std::vector<math::Transform> spots, shafts;
  world.query<const world::WorldEntity, const engine::SpotLight, const math::Transform>().each(
      [&](const world::WorldEntity&, const engine::SpotLight& s, const math::Transform& at) {
        EXPECT_FLOAT_EQ(s.light.outer_angle, 0.24f);
        spots.push_back(at);
      });
  world.query<const world::WorldEntity, const shaft::ShaftSlot, const engine::Mesh3d, const math::Transform>().each(
      [&](const world::WorldEntity&, const shaft::ShaftSlot&, const engine::Mesh3d& m, const math::Transform& at) {
        EXPECT_FALSE(m.item.casts_shadows);
        EXPECT_FALSE(m.item.receives_shadows);
        shafts.push_back(at);
      });
  ASSERT_EQ(spots.size(), 16u);
  // Whole transforms are compared, exactly and in query order, so a cone and its lamp must agree
  // in place and turn and come in the same sequence.
  EXPECT_EQ(shafts, spots);  // each cone along its lamp's beam
  std::size_t doors = 0;
  world.query<const door_field::DoorFieldSlot, const engine::Mesh3d>().each(
      [&](const door_field::DoorFieldSlot&, const engine::Mesh3d& m) {
        EXPECT_FALSE(m.item.casts_shadows);
        EXPECT_EQ(built->assets.meshes.get(m.item.mesh)->positions.size(), 144u);
        ++doors;
      });
  EXPECT_EQ(doors, 1u);
  EXPECT_EQ((world.query<const WallCupola, const engine::Mesh3d>().count()), 2u);
  // Glass walls 4, kiosk, cover 4, and the blocks: slab, 4 kerbs, deck, 3 piers, 4 towers.
  EXPECT_EQ((world.query<const effects::BoxSurface, const world::WorldEntity>().count()), 22u);
  // Every entity is a top-level piece of the map or a part under one (signs, hologram, cars).
  EXPECT_EQ((world.query<const math::Transform, ecs::Without<ecs::Parent>>().count()),
            (world.query<const math::Transform, const world::WorldEntity>().count()));
  // With the equal counts above, this makes the two sets the same: no marked entity has a parent,
  // and as many are marked as have none.
  EXPECT_EQ((world.query<const world::WorldEntity, const ecs::Parent>().count()), 0u);
  EXPECT_EQ((world.query<const Hologram>().count()), 1u);
  EXPECT_EQ((world.query<const Traffic>().count()), 8u);
  // The two named signs and the night sky dome, which the theme check finds by its name.
  EXPECT_EQ((world.query<const ecs::Name>().count()), 3u);
}

// The bytes of every drawn mesh, in spawn order.
std::vector<std::vector<std::uint8_t>> drawn_bytes(Built& built) {
  std::vector<std::vector<std::uint8_t>> out;
  built.app.world().query<const engine::Mesh3d>().each([&](const engine::Mesh3d& m) {
    const render::Mesh* mesh = built.assets.meshes.get(m.item.mesh);
    std::vector<std::uint8_t> bytes;
    // Generic because the lists hold different element types. Raw bytes make the comparison
    // stricter than floats: 0.0 and -0.0 differ.
    const auto append = [&](const auto& list) {
      const auto* p = reinterpret_cast<const std::uint8_t*>(list.data());
      bytes.insert(bytes.end(), p, p + list.size() * sizeof(list[0]));
    };
    append(mesh->positions);
    append(mesh->normals);
    append(mesh->uv0);
    append(mesh->tangents);
    append(mesh->indices);
    out.push_back(std::move(bytes));
  });
  return out;
}

TEST(NightCity, TwoBuildsAreTheSame) {
  const auto one = build_city();
  const auto two = build_city();
  EXPECT_EQ((one->app.world().query<const world::WorldEntity>().count()), (two->app.world().query<const world::WorldEntity>().count()));
  EXPECT_EQ(drawn_bytes(*one), drawn_bytes(*two));
}

TEST(NightCityDeathTest, BrokenBatchEndsWithItsText) {
  ecs::World world;
  ecs::CommandQueue queue;
  ecs::Commands commands(world, queue);
  engine::Assets assets;
  SurfaceBatch broken;
  push_aligned_box(broken, glm::vec3(0.0f), glm::vec3(1.0f));
  broken.indices.back() = 999;  // an index past the vertices
  // The check ends the process, so it runs in a child; the exit code and the text on standard
  // error are both matched. One box has vertices 0 to 23, which puts 999 out of range.
  EXPECT_EXIT(finish_batch(std::move(broken), commands, assets, {}), testing::ExitedWithCode(101),
              "midnight surface batch UVs support tangents");
}

}  // namespace
}  // namespace midnight
