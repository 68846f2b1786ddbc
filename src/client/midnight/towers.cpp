/*
 * Builds the domed towers and the energy fields in their doors. A face's parts are given as (out,
 * lateral, up) offsets that face_point turns into world points, so the same numbers serve all four
 * sides. build_tower spawns larger meshes and lamps through the city, while thin beams and boxes
 * are pushed into its shared batches. It also appends one anchor per face to city.doors;
 * build_door_field reads that list once, so it has to run after the last tower.
 */
#include "client/midnight/towers.h"

#include <cmath>
#include <numbers>

#include <glm/gtc/quaternion.hpp>

#include "client/midnight/door_field.h"
#include "client/midnight/shaft.h"
#include "game/world/world_entity.h"

namespace midnight {

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// Door octagon (lateral, height from the door's middle), and the door field's slightly smaller one.
constexpr std::array<glm::vec2, 8> kDoorOctagon = {
    {{-0.8f, -1.8f}, {0.8f, -1.8f}, {1.25f, -1.35f}, {1.25f, 1.35f}, {0.8f, 1.8f}, {-0.8f, 1.8f}, {-1.25f, 1.35f}, {-1.25f, -1.35f}}};
// Its half extents, 1.16 and 1.71, are the door octagon's 1.25 and 1.8 less 0.09, half the frame
// beams' 0.18, so its sides, top and bottom end at the frame's inner edges.
constexpr std::array<glm::vec2, 8> kFieldOctagon = {{{-0.73f, -1.71f},
                                                     {0.73f, -1.71f},
                                                     {1.16f, -1.28f},
                                                     {1.16f, 1.28f},
                                                     {0.73f, 1.71f},
                                                     {-0.73f, 1.71f},
                                                     {-1.16f, 1.28f},
                                                     {-1.16f, -1.28f}}};
constexpr float kDoorMiddle = 2.8f;
// The block's walls stand 3 m from the centre; 22 mm more keeps the field out of the wall's own
// plane.
constexpr float kDoorOut = 3.022f;
constexpr glm::vec2 kFieldSpan{2.32f, 3.42f};  // the field's full width and height: UVs 0 .. 1 across it

constexpr glm::vec3 kSpotAt{4.0f, 1.85f, 5.15f};  // (out, lateral, up)
constexpr glm::vec3 kSpotAim{6.2f, -0.7f, 0.0f};
constexpr glm::vec2 kFaceLamp{3.9f, 2.3f};  // (out, up)
constexpr float kCornerOut = 3.45f;
constexpr float kCornerHeight = 2.9f;

constexpr float kDashes[][2] = {{-0.4f, -0.24f}, {-0.08f, 0.08f}, {0.24f, 0.4f}};
constexpr int kRibs = 8;
constexpr int kRibBeams = 6;

void face_lamps_and_shaft(City& city, const TowerFace& face) {
  CityBatches& b = city.batches;
  spawn_lamp(city, LampKind::Face, face_point(face, kFaceLamp.x, 0.0f, kFaceLamp.y));
  const FaceSpot spot = face_spot(face);
  // The lamp looks down its local -Z, so +Z is behind it: the housing, 0.32 long and shifted back
  // 0.16, ends at the lamp point, and the lens, shifted 0.005 forward, sticks out by 0.015.
  const glm::vec3 back = spot.rotation * glm::vec3(0.0f, 0.0f, 1.0f);
  push_beam(b.frames, face_point(face, 3.02f, kSpotAt.y, kSpotAt.z), spot.position, 0.06f);
  push_box(b.frames, spot.position + 0.16f * back, {0.24f, 0.24f, 0.32f}, spot.rotation);
  push_box(b.lenses, spot.position - 0.005f * back, {0.19f, 0.19f, 0.02f}, spot.rotation);
  spawn_lamp(city, LampKind::Spot, spot.position, spot.rotation);
  // The cone takes the spot's own position and turn, so lamp and visible beam coincide. Its
  // material handle is left empty and ShaftSlot marks it.
  engine::Mesh3d cone = engine::held_mesh3d(city.assets, city.meshes.shaft_cone, {});
  cone.item.casts_shadows = false;
  cone.item.receives_shadows = false;
  const math::Transform at{spot.position, spot.rotation, glm::vec3(1.0f)};
  city.commands.spawn(world::WorldEntity{}, cone, at, ecs::GlobalTransform{math::to_matrix(at)}, shaft::ShaftSlot{});
}

void door_frame(City& city, const TowerFace& face) {
  CityBatches& b = city.batches;
  // The modulo joins the eighth corner back to the first. The cyan line is the same octagon drawn
  // in towards the middle, 1.25 becoming 1.1 at the sides, and set further out so the frame does
  // not swallow it.
  for (std::size_t k = 0; k < kDoorOctagon.size(); ++k) {
    const glm::vec2 p = kDoorOctagon[k], q = kDoorOctagon[(k + 1) % kDoorOctagon.size()];
    push_beam(b.frames, face_point(face, 3.03f, p.x, kDoorMiddle + p.y), face_point(face, 3.03f, q.x, kDoorMiddle + q.y), 0.18f);
    push_beam(b.cyan_trim, face_point(face, 3.14f, 0.88f * p.x, kDoorMiddle + 0.91f * p.y),
              face_point(face, 3.14f, 0.88f * q.x, kDoorMiddle + 0.91f * q.y), 0.035f);
  }
  for (const float y : {2.05f, 2.25f, 3.35f, 3.55f})
    push_beam(b.cyan_trim, face_point(face, 3.05f, -0.53f, y), face_point(face, 3.05f, 0.53f, y), 0.024f);
}

void face_dressing(City& city, const TowerFace& face) {
  CityBatches& b = city.batches;
  for (const float lat : {-2.45f, 2.45f}) {
    push_beam(b.frames, face_point(face, 3.025f, lat, 0.35f), face_point(face, 3.025f, lat, 5.2f), 0.17f);
    push_beam(b.amber, face_point(face, 3.125f, lat, 0.9f), face_point(face, 3.125f, lat, 4.6f), 0.028f);
  }
  for (const float y : {0.3499999f, 5.1f}) {
    push_beam(b.frames, face_point(face, 3.12f, -2.7f, y), face_point(face, 3.12f, 2.7f, y), 0.16f);
    push_beam(b.amber, face_point(face, 3.12f, -2.4f, y), face_point(face, 3.12f, 2.4f, y), 0.032f);
  }
  for (const float y : {0.9f, 4.95f})
    for (const auto& dash : kDashes)
      push_beam(b.cyan_trim, face_point(face, 3.08f, dash[0], y), face_point(face, 3.08f, dash[1], y), 0.04f);
}

void dome_ribs(City& city, glm::vec2 c) {
  for (int i = 0; i < kRibs; ++i) {
    const float a = static_cast<float>(i) * 2.0f * kPi / static_cast<float>(kRibs);
    // Point j lies on an ellipsoid a little larger than the dome, 3.015 and 1.71 against 3 and
    // 1.7. The angle stops at 1.4, short of the pole's 1.57, which leaves the ribs' upper ends
    // about 0.51 m from the axis.
    const auto q = [&](int j) {
      const float t = 1.4f * static_cast<float>(j) / static_cast<float>(kRibBeams);
      return glm::vec3(c.x + 3.015f * std::cos(t) * std::cos(a), 5.5f + 1.71f * std::sin(t),
                       c.y + 3.015f * std::cos(t) * std::sin(a));
    };
    for (int j = 0; j < kRibBeams; ++j) push_beam(city.batches.frames, q(j), q(j + 1), 0.065f);
  }
}

}  // namespace

// The centre's y is world Z. Lateral is a world direction, +Z or +X, that does not turn with the
// sign, so opposite faces mirror each other seen from outside. With centre (26.8, -15.5), x_axis
// and sign -1, the offsets 3, 1, 2 give (23.8, 2, -14.5).
glm::vec3 face_point(const TowerFace& face, float d, float lat, float y) {
  if (face.x_axis) return {face.centre.x + face.sign * d, y, face.centre.y + lat};
  return {face.centre.x + lat, y, face.centre.y + face.sign * d};
}

glm::vec3 face_normal(const TowerFace& face) {
  return face.x_axis ? glm::vec3(face.sign, 0.0f, 0.0f) : glm::vec3(0.0f, 0.0f, face.sign);
}

// The aim lies on the floor 2.2 m further out and past the face's middle, so the direction is
// never parallel to the up vector, which the look-at rotation needs.
FaceSpot face_spot(const TowerFace& face) {
  const glm::vec3 lamp = face_point(face, kSpotAt.x, kSpotAt.y, kSpotAt.z);
  const glm::vec3 aim = face_point(face, kSpotAim.x, kSpotAim.y, kSpotAim.z);
  return {lamp, glm::quatLookAtRH(glm::normalize(aim - lamp), glm::vec3(0.0f, 1.0f, 0.0f))};
}

void build_tower(City& city, glm::vec2 c) {
  const CityMaterials& m = city.materials;
  const CityMeshes& meshes = city.meshes;
  block(city, m.block_panel, {c.x, 0.5f * kTowerBlock.y, c.y}, kTowerBlock);
  spawn_mesh(city, meshes.dome, m.textured_steel, math::Transform{{c.x, kDomeHeight, c.y}, kIdentity, kDomeScale});
  spawn_mesh(city, meshes.base_ring, m.textured_bronze, math::Transform{{c.x, 0.35f, c.y}, kIdentity, glm::vec3(1.0f)});
  spawn_mesh(city, meshes.base_ring, m.textured_bronze, math::Transform{{c.x, 4.9f, c.y}, kIdentity, glm::vec3(1.0f)});
  spawn_mesh(city, meshes.glowing_base_ring, m.amber_glow, math::Transform{{c.x, 5.48f, c.y}, kIdentity, glm::vec3(1.0f)}, false);
  for (const bool x_axis : {true, false}) {
    for (const float sign : {-1.0f, 1.0f}) {
      const TowerFace face{c, x_axis, sign};
      city.doors.push_back({face_point(face, kDoorOut, 0.0f, kDoorMiddle), face_normal(face)});
      face_lamps_and_shaft(city, face);
      door_frame(city, face);
      face_dressing(city, face);
    }
  }
  for (const LatitudeRing& ring : meshes.latitude_rings)
    spawn_mesh(city, ring.mesh, ring.height < 6.0f ? m.amber_glow : m.faint_blue_glow,
               math::Transform{{c.x, ring.height, c.y}, kIdentity, glm::vec3(1.0f)}, false);
  dome_ribs(city, c);
  push_aligned_box(city.batches.amber, {c.x, 7.37f, c.y}, {0.16f, 0.3f, 0.16f});
  for (const float dz : {-1.0f, 1.0f})
    for (const float dx : {-1.0f, 1.0f})
      spawn_lamp(city, LampKind::Corner, {c.x + dx * kCornerOut, kCornerHeight, c.y + dz * kCornerOut});
}

render::Mesh door_field_mesh(const std::vector<DoorAnchor>& doors) {
  render::Mesh mesh;
  for (const DoorAnchor& door : doors) {
    const auto c = static_cast<std::uint32_t>(mesh.positions.size());
    // This is up x normal, which makes the octagon run counter-clockwise seen from outside, so the
    // triangles face along the normal. It can point against face_point's lateral; the octagon is
    // symmetric, so the field still fits its frame.
    const glm::vec3 across(door.normal.z, 0.0f, -door.normal.x);
    mesh.positions.push_back(door.position);
    mesh.normals.push_back(door.normal);
    mesh.uv0.emplace_back(0.5f, 0.5f);
    for (const glm::vec2 p : kFieldOctagon) {
      mesh.positions.push_back(door.position + p.x * across + glm::vec3(0.0f, p.y, 0.0f));
      mesh.normals.push_back(door.normal);
      mesh.uv0.emplace_back(p.x / kFieldSpan.x + 0.5f, 0.5f - p.y / kFieldSpan.y);
    }
    const auto n = static_cast<std::uint32_t>(kFieldOctagon.size());
    // For k = 8 the last index is c + 1, which closes the fan.
    for (std::uint32_t k = 1; k <= n; ++k) mesh.indices.insert(mesh.indices.end(), {c, c + k, c + k % n + 1});
  }
  return mesh;
}

void build_door_field(City& city) {
  // The vertices are already world points, hence the identity transform below.
  engine::Mesh3d drawn = engine::held_mesh3d(city.assets, engine::add_scene_asset(city.assets.meshes, door_field_mesh(city.doors)), {});
  drawn.item.casts_shadows = false;
  const math::Transform at{};
  city.commands.spawn(world::WorldEntity{}, drawn, at, ecs::GlobalTransform{math::to_matrix(at)}, door_field::DoorFieldSlot{});
}

}  // namespace midnight
