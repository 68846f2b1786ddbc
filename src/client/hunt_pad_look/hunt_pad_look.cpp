/*
 * Generates the extract pad's meshes and materials, spawns them under one entity and drives their
 * glow. build collects vertices in MeshParts, turns each set into a PadPart and keeps the handles
 * of the materials that glow; spawn places the parts, and animate edits those materials in place.
 * Vertices are relative to the pad's point with the terrain height worked in, so build and spawn
 * must get the same point. PadLook also remembers the last banked total, the flash start and the
 * last written glow, which spawn resets for each new pad.
 */
#include "client/hunt_pad_look/hunt_pad_look.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <glm/geometric.hpp>
#include <glm/gtc/constants.hpp>

#include "game/maps/forest_ground.h"

namespace hunt_pad_look {

namespace {

// The ring of slabs.
constexpr float SLAB_ANGLE = 0.2617994f;  // 15°
constexpr float SLAB_INNER = 2.75f;
// Full width of the variation: inner radii run from 2.71 to 2.79 m.
constexpr float SLAB_INNER_SPREAD = 0.08f;
constexpr float SLAB_OUTER = 3.5f;
constexpr float SLAB_TOP_OUTER = 3.48f;
constexpr float SLAB_BEVEL = 0.02f;
constexpr float SLAB_FOOT = 0.003f;
constexpr float SLAB_TOP = 0.025f;
// Lengths of arc, divided by the radius to get an angle, so the gap between two slabs is 2 x
// 0.0175 = 0.035 m at the inner and the outer edge alike.
constexpr float SLAB_END_FOOT = 0.0175f;  // m of arc from a slab's end to its foot vertex
constexpr float SLAB_END_TOP = 0.0375f;   // and to its top
// Must match what ring_slabs and arc_row push: an inner foot row, seven top rows and an outer foot
// row, each with a foot vertex, nine arc vertices and another foot vertex.
constexpr std::uint32_t SLAB_ROWS = 9;
constexpr std::uint32_t SLAB_COLUMNS = 11;
// One key per property, so that a slab's radius, shade and tint vary independently of each other.
constexpr std::uint32_t RADIUS_KEY = 0x85EBCA6Bu, SHADE_KEY = 0x0BD794D6u, TINT_KEY = 0x91C35F41u;

// The diamonds.
constexpr float DIAMOND_INNER = 2.885f, DIAMOND_OUTER = 3.365f, DIAMOND_SIDE = 3.125f, DIAMOND_HALF_ANGLE = 0.0448f;
// 1 cm above SLAB_TOP, which keeps the diamonds from sinking into the slabs they lie on.
constexpr float DIAMOND_HEIGHT = 0.035f;
constexpr std::uint32_t DIAMOND_GRID = 6;

// The marker stones.
constexpr float STONE_RADIUS = 3.12f;
struct StoneRow {
  float body_rotation, tip_rotation;
  float shade;  // body colour (v, 1.2 v, 1.2 v, 1)
};
// Each tip is turned about 0.5236 rad (30°) further than its body, half a hexagon side, so its
// corners stand over the middles of the body's faces.
constexpr std::array<StoneRow, STONES> STONE_ROWS{{{-0.5302112f, -0.00661236f, 0.06810325f},
                                                   {1.013096f, 1.536695f, 0.08327109f},
                                                   {2.566f, 3.089599f, 0.07555919f},
                                                   {4.205051f, 4.728650f, 0.08129939f}}};
constexpr float STONE_TINT = 1.2f;
// (height above the stone's centre, radius), bottom to top.
constexpr std::array<glm::vec2, 6> BODY_PROFILE{{{-0.15f, 0.13f}, {0.0f, 0.13f}, {0.22f, 0.112f}, {0.27f, 0.098f}, {0.3f, 0.07f}, {0.305f, 0.0f}}};
// Starts and ends at radius 0.1, inside the body, so the open ends are hidden; the outer edge
// stands about 5 mm proud of the body.
constexpr std::array<glm::vec2, 4> COLLAR_PROFILE{{{0.14f, 0.1f}, {0.14f, 0.124f}, {0.18f, 0.121f}, {0.18f, 0.1f}}};
// Begins below the body's top and inside it, which hides the open base.
constexpr std::array<glm::vec2, 3> TIP_PROFILE{{{0.28f, 0.05f}, {0.33f, 0.045f}, {0.37f, 0.0f}}};
constexpr float MIN_CROSS_SQUARED = 1e-12f;

// The light column: (height, vertex alpha) of its rings.
constexpr std::array<glm::vec2, 6> COLUMN_RINGS{{{2.5f, 0.0f}, {3.3f, 0.5f}, {4.7f, 1.0f}, {16.5f, 0.85f}, {38.5f, 0.5f}, {60.0f, 0.0f}}};
constexpr float CORE_RADIUS = 0.07f;
constexpr std::uint32_t CORE_SIDES = 10;
// The shells share one mesh and one faint material, so their translucent walls add up towards the
// column's axis.
constexpr std::array<float, 3> SHELL_RADII{0.22f, 0.42f, 0.65f};
constexpr std::uint32_t SHELL_SIDES = 16;

// The glow: the emissive hue that glow g scales, and how progress and a flash raise it.
constexpr glm::vec3 GLOW_HUE{0.05f, 0.4f, 0.36f};
constexpr float DIAMOND_REST = 1.0f, DIAMOND_FILL = 5.0f, DIAMOND_PROGRESS = 2.0f;
constexpr float COLLAR_REST = 1.5f, COLLAR_PROGRESS = 3.0f;
// More than the 8 a diamond reaches at full progress (1 + 5 + 2), so a flash stands out even then.
constexpr float FLASH_GLOW = 12.0f;

constexpr glm::vec4 WHITE{1.0f, 1.0f, 1.0f, 1.0f};
constexpr glm::vec3 UP{0.0f, 1.0f, 0.0f};

// The second component is the pad's z, not a height.
glm::vec2 polar(float radius, float angle) { return glm::vec2(radius * std::cos(angle), radius * std::sin(angle)); }

render::Color emissive(float glow) { return render::Color{GLOW_HUE.x * glow, GLOW_HUE.y * glow, GLOW_HUE.z * glow, glow}; }

render::StandardMaterial surface(render::Color base, render::Color glow, float roughness, float reflectance) {
  render::StandardMaterial m;
  m.base_color = base;
  m.emissive = glow;
  m.perceptual_roughness = roughness;
  m.metallic = 0.0f;
  m.reflectance = reflectance;
  return m;
}
// Culling is off so that the far wall of a column is drawn through the near one.
render::StandardMaterial light_layer(render::Color base) {
  render::StandardMaterial m = surface(base, render::kBlack, 0.5f, 0.5f);
  m.alpha_mode = render::AlphaMode::Blend;
  m.unlit = true;
  m.cull = render::Cull::None;
  return m;
}
const render::Color PAD_GREEN = render::srgb(0.1f, 0.34f, 0.32f);

void ring_slabs(MeshParts& parts, glm::vec3 pad, Ground ground) {
  std::vector<glm::vec2> xz;
  std::vector<float> heights;
  for (std::uint32_t i = 0; i < SLABS; ++i) {
    const float a0 = static_cast<float>(i) * SLAB_ANGLE, a1 = static_cast<float>(i + 1) * SLAB_ANGLE;
    // The top starts one bevel outside the inner foot. With an inner radius of 2.75 the seven top
    // rows run from 2.77 to 3.48 in steps of about 0.118 m.
    const float inner = slab_inner_radius(i), q = inner + SLAB_BEVEL;
    // The buffers are reused, and grid_surface reads from their start, so a slab left in them
    // would be drawn again in place of the new one.
    xz.clear();
    heights.clear();
    arc_row(xz, heights, a0, a1, inner, SLAB_FOOT);
    for (int k = 0; k <= 6; ++k) arc_row(xz, heights, a0, a1, q + static_cast<float>(k) * (SLAB_TOP_OUTER - q) / 6.0f, SLAB_TOP);
    arc_row(xz, heights, a0, a1, SLAB_OUTER, SLAB_FOOT);
    grid_surface(parts, pad, xz, heights, SLAB_ROWS, SLAB_COLUMNS, slab_color(i), ground);
  }
}

void marker_stones(MeshParts& bodies, MeshParts& collars, glm::vec3 pad, Ground ground) {
  for (std::uint32_t k = 0; k < STONES; ++k) {
    const glm::vec2 at = polar(STONE_RADIUS, glm::half_pi<float>() * static_cast<float>(k));
    // A stone takes the ground height at its centre only and stands upright, while slabs follow
    // the terrain at each vertex. The body profile reaches 0.15 m below this centre, which covers
    // the foot on a slope.
    const glm::vec3 centre(at.x, ground(pad.x + at.x, pad.z + at.y) - pad.y, at.y);
    const StoneRow& row = STONE_ROWS[k];
    const glm::vec4 body(row.shade, STONE_TINT * row.shade, STONE_TINT * row.shade, 1.0f);
    hex_lathe(bodies, centre, BODY_PROFILE.data(), BODY_PROFILE.size(), row.body_rotation, body);
    // White leaves the colour to the material; the bodies do the reverse, with a white material
    // and the colour in their vertices.
    hex_lathe(collars, centre, COLLAR_PROFILE.data(), COLLAR_PROFILE.size(), row.body_rotation, WHITE);
    hex_lathe(collars, centre, TIP_PROFILE.data(), TIP_PROFILE.size(), row.tip_rotation, WHITE);
  }
}

}  // namespace

render::Mesh mesh_from_parts(MeshParts&& parts) {
  render::Mesh mesh;
  mesh.positions = std::move(parts.positions);
  mesh.normals = std::move(parts.normals);
  mesh.colors = std::move(parts.colors);
  mesh.indices = std::move(parts.indices);
  return mesh;
}

// Converts a height above the ground into one relative to the pad: 0.025 over ground at 12.3 with
// the pad at 12.0 gives 0.325.
float laid_y(glm::vec3 pad, float x, float z, float height, Ground ground) { return height + ground(pad.x + x, pad.z + z) - pad.y; }

// A repeatable hash of index and key into 0 up to but not including 1; the multiplications wrap on
// purpose of unsigned arithmetic. The last step leaves a 24-bit number, which a float holds
// exactly, so the largest result is 16777215 / 16777216.
float h01(std::uint32_t i, std::uint32_t key) {
  std::uint32_t x = (i * 0x9E3779B9u) ^ key;
  x ^= x >> 15;
  x *= 0x2C1B3C6Du;
  x ^= x >> 12;
  x *= 0x297A2D39u;
  return static_cast<float>((x >> 8) ^ (x >> 23)) * (1.0f / 16777216.0f);
}

float slab_inner_radius(std::uint32_t slab) { return SLAB_INNER + (h01(slab, RADIUS_KEY) - 0.5f) * SLAB_INNER_SPREAD; }

glm::vec4 slab_color(std::uint32_t slab) {
  const float k = 0.8f + 0.34f * h01(slab, SHADE_KEY);
  // The tint is at most 0.0125 and is added to red and taken from blue, making a slab slightly
  // warmer or cooler without touching green.
  const float j = (h01(slab, TINT_KEY) - 0.5f) * 0.025f;
  return glm::vec4(0.17f * k + j, 0.19f * k, 0.19f * k - j, 1.0f);
}

// Appends 11 vertices and clears nothing. The two end vertices stay at foot height whatever
// `height` is, which slopes the slab's ends. For the arc 0 to 0.2618 at radius 3.5, the foot is at
// 0.005 rad and the raised part runs from 0.0107 to 0.2511.
void arc_row(std::vector<glm::vec2>& row_xz, std::vector<float>& row_h, float a0, float a1, float radius, float height) {
  row_xz.push_back(polar(radius, a0 + SLAB_END_FOOT / radius));
  row_h.push_back(SLAB_FOOT);
  const float from = a0 + SLAB_END_TOP / radius, to = a1 - SLAB_END_TOP / radius;
  for (int k = 0; k <= 8; ++k) {
    row_xz.push_back(polar(radius, from + (to - from) * static_cast<float>(k) / 8.0f));
    row_h.push_back(height);
  }
  row_xz.push_back(polar(radius, a1 - SLAB_END_FOOT / radius));
  row_h.push_back(SLAB_FOOT);
}

// One row of a bilinear patch over the diamond's four corners: u = 0 runs from the inner point a
// to the side b, u = 1 from the side c to the outer point d, and v moves along the row. The added
// half centres diamond k in its share of the circle.
void diamond_row(std::vector<glm::vec2>& out, float u, std::uint32_t k) {
  const float theta = (static_cast<float>(k) + 0.5f) * glm::two_pi<float>() / DIAMONDS;
  const glm::vec2 a = polar(DIAMOND_INNER, theta), d = polar(DIAMOND_OUTER, theta);
  const glm::vec2 b = polar(DIAMOND_SIDE, theta - DIAMOND_HALF_ANGLE), c = polar(DIAMOND_SIDE, theta + DIAMOND_HALF_ANGLE);
  for (std::uint32_t j = 0; j < DIAMOND_GRID; ++j) {
    const float v = static_cast<float>(j) / (DIAMOND_GRID - 1);
    out.push_back(u * (d * v + c * (1.0f - v)) + (1.0f - u) * (b * v + a * (1.0f - v)));
  }
}

// 36 points, row after row, the order in which grid_surface reads them.
std::vector<glm::vec2> diamond_rows(std::uint32_t k) {
  std::vector<glm::vec2> out;
  for (std::uint32_t i = 0; i < DIAMOND_GRID; ++i) diamond_row(out, static_cast<float>(i) / (DIAMOND_GRID - 1), k);
  return out;
}

// Appends a smooth-shaded height grid. `xz` and `heights` must hold at least rows x columns
// entries, row by row. Indices are offset by the vertices already in `parts`, so several surfaces
// can share one mesh, as the slabs do.
void grid_surface(MeshParts& parts, glm::vec3 pad, const std::vector<glm::vec2>& xz, const std::vector<float>& heights,
                  std::uint32_t rows, std::uint32_t columns, glm::vec4 color, Ground ground) {
  const auto base = static_cast<std::uint32_t>(parts.positions.size());
  std::vector<glm::vec3> sums(static_cast<std::size_t>(rows) * columns, glm::vec3(0.0f));
  for (std::size_t v = 0; v < sums.size(); ++v) {
    parts.positions.emplace_back(xz[v].x, laid_y(pad, xz[v].x, xz[v].y, heights[v], ground), xz[v].y);
    parts.colors.push_back(color);
  }
  const auto triangle = [&](std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    const glm::vec3 pa = parts.positions[base + a], pb = parts.positions[base + b], pc = parts.positions[base + c];
    glm::vec3 n = glm::cross(pb - pa, pc - pa);
    // Swapping two corners turns a downward triangle over, so callers may list rows and columns in
    // either direction.
    if (n.y < 0.0f) {
      std::swap(b, c);
      n = -n;
    }
    for (const std::uint32_t i : {a, b, c}) {
      parts.indices.push_back(base + i);
      // The cross product is not normalised, so larger triangles weigh more in a vertex's normal.
      sums[i] += n;
    }
  };
  for (std::uint32_t r = 0; r + 1 < rows; ++r)
    for (std::uint32_t c = 0; c + 1 < columns; ++c) {
      const std::uint32_t here = r * columns + c, below = here + columns;
      triangle(here, below, below + 1);
      triangle(here, below + 1, here + 1);
    }
  for (const glm::vec3& s : sums) {
    const float length = glm::length(s);
    // A zero or non-finite sum cannot be normalised, so that vertex points straight up.
    parts.normals.push_back(length > 0.0f && std::isfinite(length) ? s / length : UP);
  }
}

// Sweeps a (height, radius) profile round six flat sides. Points must run from bottom to top for
// the normals to face outwards. No caps are added, so an end with a radius above 0 stays open and
// has to be hidden by other geometry.
void hex_lathe(MeshParts& parts, glm::vec3 centre, const glm::vec2* profile, std::uint32_t points, float rotation, glm::vec4 color) {
  const float side = glm::pi<float>() / 3.0f;
  const auto at = [&](float r, float a, float y) { return centre + glm::vec3(r * std::cos(a), y, r * std::sin(a)); };
  const auto triangle = [&](glm::vec3 a, glm::vec3 b, glm::vec3 c) {
    const glm::vec3 n = glm::cross(b - a, c - a);
    // Where a profile closes at radius 0, one triangle of each side collapses to a line;
    // normalising its cross product would give NaN.
    if (glm::dot(n, n) < MIN_CROSS_SQUARED) return;
    const glm::vec3 unit = glm::normalize(n);
    for (const glm::vec3& p : {a, b, c}) {
      // Vertices are not shared between triangles, so each keeps its own face normal and the edges
      // look sharp.
      parts.indices.push_back(static_cast<std::uint32_t>(parts.positions.size()));
      parts.positions.push_back(p);
      parts.normals.push_back(unit);
      parts.colors.push_back(color);
    }
  };
  for (std::uint32_t band = 0; band + 1 < points; ++band) {
    const float y0 = profile[band].x, r0 = profile[band].y, y1 = profile[band + 1].x, r1 = profile[band + 1].y;
    for (int f = 0; f < 6; ++f) {
      const float af = rotation + static_cast<float>(f) * side, an = rotation + static_cast<float>(f + 1) * side;
      triangle(at(r0, af, y0), at(r1, an, y1), at(r0, an, y0));
      triangle(at(r0, af, y0), at(r1, af, y1), at(r1, an, y1));
    }
  }
}

void column_layer(MeshParts& parts, float radius, std::uint32_t sides) {
  const auto base = static_cast<std::uint32_t>(parts.positions.size());
  for (const glm::vec2 ring : COLUMN_RINGS)
    for (std::uint32_t j = 0; j <= sides; ++j) {
      const float a = static_cast<float>(j) * glm::two_pi<float>() / static_cast<float>(sides);
      parts.positions.emplace_back(radius * std::cos(a), ring.x, radius * std::sin(a));
      parts.normals.emplace_back(std::cos(a), 0.0f, std::sin(a));
      parts.colors.emplace_back(1.0f, 1.0f, 1.0f, ring.y);
    }
  for (std::uint32_t m = 0; m + 1 < COLUMN_RINGS.size(); ++m)
    for (std::uint32_t j = 0; j < sides; ++j) {
      const std::uint32_t v = base + m * (sides + 1) + j, w = v + sides + 1;
      for (const std::uint32_t i : {v, w + 1, v + 1, v, w, w + 1}) parts.indices.push_back(i);
    }
}

PadLook build(glm::vec3 pad, render::Store<render::Mesh>& meshes, render::Store<render::StandardMaterial>& materials,
              Ground ground) {
  PadLook look;
  // Returns the material's handle, so the caller can keep those that animate will edit.
  const auto add = [&](MeshParts&& parts, const render::StandardMaterial& material, bool casts_shadow) {
    const render::Handle<render::StandardMaterial> m = materials.add(material);
    look.parts.push_back(PadPart{meshes.add(mesh_from_parts(std::move(parts))), m, casts_shadow});
    return m;
  };
  MeshParts ring;
  ring_slabs(ring, pad, ground);
  add(std::move(ring), surface(render::kWhite, render::kBlack, 0.9f, 0.3f), false);
  for (std::uint32_t k = 0; k < DIAMONDS; ++k) {
    MeshParts diamond;
    const std::vector<float> heights(DIAMOND_GRID * DIAMOND_GRID, DIAMOND_HEIGHT);
    grid_surface(diamond, pad, diamond_rows(k), heights, DIAMOND_GRID, DIAMOND_GRID, WHITE, ground);
    // Each diamond has a material of its own, because animate lights them one by one. They are
    // pushed in the order of k, which must stay the order of glow_values.
    look.segment_materials.push_back(add(std::move(diamond), surface(PAD_GREEN, emissive(DIAMOND_REST), 0.45f, 0.5f), false));
  }
  MeshParts bodies, collars;
  marker_stones(bodies, collars, pad, ground);
  add(std::move(bodies), surface(render::kWhite, render::kBlack, 0.8f, 0.35f), true);
  look.collar_material = add(std::move(collars), surface(PAD_GREEN, emissive(COLLAR_REST), 0.4f, 0.5f), false);
  MeshParts core;
  column_layer(core, CORE_RADIUS, CORE_SIDES);
  add(std::move(core), light_layer(render::Color{0.1f, 0.8f, 0.72f, 0.9f}), false);
  MeshParts shells;
  for (const float r : SHELL_RADII) column_layer(shells, r, SHELL_SIDES);
  add(std::move(shells), light_layer(render::Color{0.05f, 0.62f, 0.57f, 0.07f}), false);
  return look;
}

PadLook build(glm::vec3 pad, render::Store<render::Mesh>& meshes, render::Store<render::StandardMaterial>& materials) {
  return build(pad, meshes, materials, maps::forest::terrain_height);
}

void pad_children(const PadLook& look, ecs::ChildBuilder& children) {
  for (const PadPart& part : look.parts) {
    engine::Mesh3d drawn = engine::mesh3d(part.mesh, part.material);
    drawn.item.casts_shadows = part.casts_shadow;
    // An identity transform is enough, as the vertices are already relative to the parent at the
    // pad's point.
    children.spawn(drawn, math::Transform{}, ecs::GlobalTransform{});
  }
}

ecs::Entity spawn(PadLook& look, ecs::Commands& commands, glm::vec3 pad) {
  // Without a remembered total, the first animate call only records the banked value, so a hunt
  // that starts with loot banked does not flash.
  look.last_banked.reset();
  look.flash_start.reset();
  // Forces the next animate call to write, since the materials are reused and may still hold the
  // glow of the previous hunt.
  look.last_glow.clear();
  math::Transform at;
  at.translation = pad;
  return commands.spawn(at, ecs::GlobalTransform{}, engine::Visibility::Inherited, ecs::Name{"hunt extract pad"})
      .with_children([&](ecs::ChildBuilder& children) { pad_children(look, children); })
      .id();
}

// Diamonds fill one after another. At p = 0.5 without a flash, a filled one glows at 1 + 5 + 1 =
// 7, an unfilled one at 1 + 1 = 2 and the collars at 1.5 + 1.5 = 3. A full flash adds 12 to each
// value; the collars' value sits at index DIAMONDS.
std::array<float, GLOW_VALUES> glow_values(float p, float flash) {
  std::array<float, GLOW_VALUES> g{};
  const float bank = FLASH_GLOW * std::min(flash, 1.0f);
  for (std::uint32_t k = 0; k < DIAMONDS; ++k)
    g[k] = DIAMOND_REST + DIAMOND_FILL * std::clamp(DIAMONDS * p - static_cast<float>(k), 0.0f, 1.0f) + DIAMOND_PROGRESS * p + bank;
  g[DIAMONDS] = COLLAR_REST + COLLAR_PROGRESS * p + bank;
  return g;
}

void animate(PadLook& look, const network_deathmatch::HuntMe& me, float now, render::Store<render::StandardMaterial>& materials,
             std::optional<float> forced) {
  // Compared before the total is overwritten below; a further rise during a flash starts it again.
  if (look.last_banked && me.banked > *look.last_banked) look.flash_start = now;
  look.last_banked = me.banked;
  float flash = 0.0f;
  if (look.flash_start) {
    const float since = now - *look.flash_start;
    // Fades with the square of the time left: halfway through, flash is 0.25 and adds 3 to the
    // glow.
    if (since >= 0.0f && since < FLASH_SECONDS) flash = (1.0f - since / FLASH_SECONDS) * (1.0f - since / FLASH_SECONDS);
  }
  // A forced value replaces the extraction progress only; the flash still follows the banked
  // total.
  const float shown = forced ? *forced : me.extracting;
  const float p = std::isfinite(shown) ? std::clamp(shown, 0.0f, 1.0f) : 0.0f;
  const std::array<float, GLOW_VALUES> g = glow_values(p, flash);
  // Skips the material edits while every value is within GLOW_STEP of the last written one.
  // last_glow is not updated on a skip, so slow changes add up until they are written. The size
  // test comes first because last_glow is empty after spawn.
  if (look.last_glow.size() == GLOW_VALUES &&
      std::equal(g.begin(), g.end(), look.last_glow.begin(), [](float a, float b) { return std::abs(a - b) < GLOW_STEP; }))
    return;
  for (std::size_t k = 0; k < GLOW_VALUES && k < look.segment_materials.size(); ++k)
    if (render::StandardMaterial* m = materials.edit(look.segment_materials[k])) m->emissive = emissive(g[k]);
  if (render::StandardMaterial* m = materials.edit(look.collar_material)) m->emissive = emissive(g[DIAMONDS]);
  look.last_glow.assign(g.begin(), g.end());
}

}  // namespace hunt_pad_look
