/*
 * Grows a cairn and lantern for every trail marker into buffers keyed by map cell, then turns the
 * filled cells into meshes. build_cairns takes the marker's direction from cairn_direction, stacks
 * the stones, raises the stalk and hangs the bulb from the point that stalk returns. The marker's
 * index seeds the hashes, so the same list gives the same cairns on each build, while a marker
 * inserted ahead of others changes their looks. spawn_cairns moves the buffers out of the cells,
 * so it comes last.
 */
#include "client/maps/forest_cairns.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>

#include <glm/geometric.hpp>

#include "client/maps/forest_gather.h"

namespace maps::forest_trails {
namespace {

using forest_life::MeshBuffers;
using forest_life::ProfilePoint;
using forest_dens::unit_hash;

// Salts of the cairn's choices.
constexpr std::uint32_t SIZE_SALT = 0xF3787F8Au, COUNT_SALT = 0x6CC75048u, HEIGHT_SALT = 0xE6162105u;
constexpr std::uint32_t TINT_SALT = 0x5F6511C3u, OFFSET_X_SALT = 0xD8B3E280u, OFFSET_Z_SALT = 0x5202D33Eu;
constexpr std::uint32_t TILT_X_SALT = 0xCB51A3FBu, TILT_Z_SALT = 0x44A094B9u, SIDES_SALT = 0xBDEF6576u;
// Stone j of marker n hashes as 8n + j, with j at most 2 for the stack and 7 for the pointer, so
// no two stones share a number: marker 1 uses 8 to 10 and 15, marker 2 starts at 16.
constexpr std::uint32_t STONES_PER_NODE = 8, POINTER_STONE = 7, STONE_SEED = 1000;

constexpr glm::vec3 STONE_TINT{0.21f, 0.24f, 0.23f};
constexpr float STACK_SINK = 0.09f, STONE_SPREAD = 0.3f, STONE_TILT = 0.24f, STONE_JITTER = 0.12f;
constexpr float STONE_STEP = 0.88f, STONE_SHRINK = 0.8f;
constexpr float POINTER_SIZE = 1.15f, POINTER_NUDGE = 0.03f, POINTER_LEAN = 0.1f, POINTER_JITTER = 0.08f;
constexpr LatheScales POINTER_SCALES{1.7f, 0.75f};
constexpr std::uint32_t POINTER_SIDES = 12;

constexpr glm::vec4 STALK_COLOUR{0.06f, 0.045f, 0.03f, 1.0f};
constexpr float STALK_BACK = 0.12f, STALK_FOOT = 0.1f, STALK_REACH = 0.4f, STALK_RISE = 0.88925f;
constexpr std::array<glm::vec2, 2> STALK_BENDS = {{{0.08f, 0.72f}, {0.55f, 1.07f}}};  // (out, up) of P1 and P2
// One radius for each of the stalk's four points; neighbouring tubes share the radius where they
// meet, so the taper has no step.
constexpr std::array<float, 4> STALK_RADII = {0.009f, 0.00765f, 0.0063f, 0.00495f};
constexpr std::uint32_t STALK_SIDES = 5;

// Pairs of distance along the axis and radius: the bulb is widest, 0.085, at 0.08925 and closes to
// a point at 0.187.
constexpr std::array<ProfilePoint, 5> LANTERN_PROFILE = {{{0.0f, 0.0187f}, {0.0425f, 0.0731f}, {0.08925f, 0.085f}, {0.1445f, 0.0595f}, {0.187f, 0.0f}}};
constexpr std::uint32_t LANTERN_SIDES = 6;
constexpr glm::vec4 LANTERN_COLOUR{1.0f, 1.0f, 1.0f, 1.0f};

constexpr forest_trails::FadeOut CAIRN_FADE{84.0f, 100.0f};

// The orthonormal side of a unit axis the stalk's tubes start from.
glm::vec3 basis_side(glm::vec3 a) {
  // Taking the sign of a.z keeps s + a.z at least 1 in size, so the division holds for an axis
  // along either z direction; a straight-up axis (0, 1, 0) gives (0, 0, -1).
  const float s = std::signbit(a.z) ? -1.0f : 1.0f;
  const float q = -1.0f / (s + a.z);
  return {a.x * a.y * q, s + a.y * a.y * q, -a.y};
}

// Stacks the stones from a base 0.09 under the ground, so the lowest one is bedded in; k is the
// current stone's radius and l its height.
void stones(MeshBuffers& cell, std::uint32_t n, glm::vec3 at, glm::vec3 d3) {
  float k = 0.3f + 0.06f * unit_hash(n, SIZE_SALT);
  const std::uint32_t count = 2 + (cairn_hash32(n, COUNT_SALT) & 1u);
  glm::vec3 base{at.x, at.y - STACK_SINK, at.z};
  for (std::uint32_t j = 0; j < count; ++j) {
    const std::uint32_t m = STONES_PER_NODE * n + j;
    const float l = k * (0.42f + 0.14f * unit_hash(m, HEIGHT_SALT));
    const float c = 0.8f + 0.4f * unit_hash(m, TINT_SALT);
    const float ox = STONE_SPREAD * k * (unit_hash(m, OFFSET_X_SALT) - 0.5f);
    const float oz = STONE_SPREAD * k * (unit_hash(m, OFFSET_Z_SALT) - 0.5f);
    const glm::vec3 axis = glm::normalize(glm::vec3(STONE_TILT * (unit_hash(m, TILT_X_SALT) - 0.5f), 1.0f,
                                                    STONE_TILT * (unit_hash(m, TILT_Z_SALT) - 0.5f)));
    const std::uint32_t sides = 10 + cairn_hash32(m, SIDES_SALT) % 3;
    const std::array<ProfilePoint, 5> profile{{{0.0f, 0.55f * k}, {0.3f * l, 0.95f * k}, {0.72f * l, k}, {l, 0.6f * k}, {1.06f * l, 0.0f}}};
    lathe_into(cell, base + glm::vec3(ox, 0.0f, oz), axis, d3, {1.0f, 1.0f}, profile, sides, STONE_JITTER,
               STONE_SEED + STONES_PER_NODE * n + j, forest::moss_by_normal, glm::vec4(STONE_TINT * c, 1.0f));
    // A stone reaches 1.06 l but the next starts at 0.88 l, so each sits sunk into the one below
    // with no gap. Half the sideways offset carries on, letting the stack wander without sliding
    // apart.
    base += glm::vec3(0.5f * ox, STONE_STEP * l, 0.5f * oz);
    k *= STONE_SHRINK;
  }
  // k has already shrunk once past the last stone, so the pointer follows the stack's size: from
  // 0.3, two stones leave 0.192 and hd becomes about 0.221.
  const float hd = POINTER_SIZE * k;
  const float c = 0.95f + 0.3f * unit_hash(STONES_PER_NODE * n + POINTER_STONE, TINT_SALT);
  const std::array<ProfilePoint, 5> pointer{{{0.0f, 0.8f * hd}, {0.02275f, hd}, {0.052f, 0.9f * hd}, {0.065f, 0.45f * hd}, {0.0702f, 0.0f}}};
  // The axis tips away from d3, which lifts the pointer's edge on the side it faces.
  lathe_into(cell, base + POINTER_NUDGE * d3, glm::normalize(glm::vec3(-POINTER_LEAN * d3.x, 1.0f, -POINTER_LEAN * d3.z)), d3,
             POINTER_SCALES, pointer, POINTER_SIDES, POINTER_JITTER, STONE_SEED + STONES_PER_NODE * n + POINTER_STONE,
             forest::moss_by_normal, glm::vec4(STONE_TINT * c, 1.0f));
}

// The stalk's three tubes; returns its hooked top, where the lantern hangs.
glm::vec3 stalk(MeshBuffers& cell, glm::vec3 at, glm::vec3 d3) {
  // The foot stands 0.12 behind the marker. From there the points go 0.032, 0.22 and 0.4 out and
  // about 0.64, 0.95 and 0.89 up: the third is higher than the last, which makes the hook droop.
  const glm::vec3 p0{at.x - STALK_BACK * d3.x, at.y + STALK_FOOT, at.z - STALK_BACK * d3.z};
  const glm::vec3 delta{STALK_REACH * d3.x, STALK_RISE, STALK_REACH * d3.z};
  const std::array<glm::vec3, 4> points{
      p0, p0 + glm::vec3(STALK_BENDS[0].x * delta.x, STALK_BENDS[0].y * delta.y, STALK_BENDS[0].x * delta.z),
      p0 + glm::vec3(STALK_BENDS[1].x * delta.x, STALK_BENDS[1].y * delta.y, STALK_BENDS[1].x * delta.z), p0 + delta};
  for (std::size_t i = 0; i + 1 < points.size(); ++i) {
    const glm::vec3 run = points[i + 1] - points[i];
    const float length = glm::length(run);
    const glm::vec3 a = run / length;
    const std::array<ProfilePoint, 2> tube{{{0.0f, STALK_RADII[i]}, {length, STALK_RADII[i + 1]}}};
    lathe_into(cell, points[i], a, basis_side(a), {1.0f, 1.0f}, tube, STALK_SIDES, 0.0f, 0, forest::fixed_colour, STALK_COLOUR);
  }
  return points[3];
}

}  // namespace

std::uint32_t cairn_hash32(std::uint32_t n, std::uint32_t salt) {
  // Unsigned arithmetic wraps, so large marker numbers are fine; the salt gives one number
  // unrelated values for its separate choices.
  std::uint32_t a = (n * 0x9E3779B1u) ^ salt;
  a ^= a >> 15;
  a *= 0x2C1B3C6Du;
  a ^= a >> 12;
  a *= 0x297A2D39u;
  return a ^ (a >> 15);
}

// n must be a valid index, as only the marker's next is checked. A last marker at (3, 4) with the
// start at (0, 0) faces (-0.6, -0.8).
glm::vec2 cairn_direction(std::span<const TrailMarker> markers, std::size_t n, glm::vec2 start) {
  const TrailMarker& m = markers[n];
  glm::vec2 target = start;
  if (m.next) {
    if (*m.next >= markers.size()) throw std::out_of_range("trail marker's next");
    target = {markers[*m.next].position.x, markers[*m.next].position.z};
  }
  const glm::vec2 d = target - glm::vec2(m.position.x, m.position.z);
  const float length = glm::length(d);
  // Written as a negated comparison so that a not-a-number length is caught along with zero.
  if (!(length > 0.0f) || !std::isfinite(length)) return {1.0f, 0.0f};
  return d / length;
}

CairnCells build_cairns(std::span<const TrailMarker> markers, glm::vec2 start) {
  CairnCells cells;
  for (std::size_t i = 0; i < markers.size(); ++i) {
    const auto n = static_cast<std::uint32_t>(i);
    const float x = markers[i].position.x, z = markers[i].position.z;
    const glm::vec2 d = cairn_direction(markers, i, start);
    // The direction is a pair on the ground, so its y is the world's z.
    const glm::vec3 d3{d.x, 0.0f, d.y};
    const glm::vec3 at{x, forest_life::ground_height(x, z), z};
    // The marker's own position picks the cell for the whole cairn, so stones reaching over a
    // cell's edge stay with the rest.
    MeshBuffers& cell = forest_life::chunk_buffers(cells.stones, x, z);
    stones(cell, n, at, d3);
    const glm::vec3 hook = stalk(cell, at, d3);
    // The axis points down, so the bulb's profile runs from the hook toward the ground.
    forest_life::revolve_into(forest_life::chunk_buffers(cells.lanterns, x, z), hook, {0.0f, -1.0f, 0.0f}, LANTERN_PROFILE,
                              LANTERN_SIDES, false, 0, LANTERN_COLOUR);
  }
  return cells;
}

void spawn_cairns(ecs::Commands& commands, engine::Assets& assets, CairnCells&& cells,
                  render::Handle<render::StandardMaterial> stem, render::Handle<render::StandardMaterial> glow) {
  // Each cell's cairns a part of its material's mesh of parts, at the cell's centre, fading by itself.
  forest_gather::PartMeshes parts;
  const auto spawn = [&](forest_life::ChunkMap& map, render::Handle<render::StandardMaterial> material, bool shadows) {
    for (auto& [key, buffers] : map) {
      const math::Transform at{chunk_centre(static_cast<std::uint32_t>(key.first), static_cast<std::uint32_t>(key.second)),
                               {1, 0, 0, 0}, glm::vec3(1.0f)};
      engine::VisibilityRange range;
      range.fade_out_start = CAIRN_FADE.start;
      range.fade_out_end = CAIRN_FADE.end;
      forest_gather::gather(commands, assets, parts, forest::detailed(forest_life::buffers_into_mesh(std::move(buffers))), material,
                           {at, range, shadows, false, std::nullopt});
    }
  };
  spawn(cells.stones, stem, true);
  spawn(cells.lanterns, glow, false);
  // The parts of both materials are gathered first and spawned together here; without this call
  // the gathered cells would not be handed on.
  forest_gather::spawn_parts(commands, assets, std::move(parts));
}

}  // namespace maps::forest_trails
