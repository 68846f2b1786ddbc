/*
 * Builds the night backdrop around a level: a textured dome, a textured moon and a field of small
 * glowing boxes for stars. A map index is looked up as a yaw and a moon height, and dress_sky
 * passes these to the dome's builder and then to the one for moon and stars. Each builder adds
 * images, meshes and materials to the assets and spawns entities that cast no shadows. The two
 * pictures sit in function-local statics, so they outlive a level and can be decoded ahead of the
 * first build.
 */
#include "client/midnight/sky.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <numbers>

#include <glm/gtc/quaternion.hpp>

#include "base/assets/embedded.h"
#include "base/fatal/fatal.h"
#include "client/level_surfaces/textures.h"
#include "client/midnight/batches.h"
#include "client/midnight/materials.h"
#include "engine/render/clusters.h"
#include "engine/render/image_decode.h"
#include "game/world/world_entity.h"

namespace midnight {

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kDomeTurn = 0.75f;
// Turns the moon about its own axis, so it chooses which side of the picture faces the level; its
// place comes from moon_center alone.
constexpr float kMoonTurn = 1.2f;
// Must stay below night_sky_radius (310), or the dome would cover the stars.
constexpr float kStarDistance = 245.0f;
// Only x and z are read: moon_center puts the map's moon height in y.
constexpr glm::vec3 kMoonPlace{252.0f, 0.0f, -14.0f};
constexpr glm::vec3 kSkyTint{0.72f, 0.78f, 0.88f};
constexpr glm::vec3 kStarColour{0.24f, 0.4f, 0.7f};
// The dome and the star field surround every view, so they are drawn by cells of these sides (metres): a
// view draws the part of the sky in front of it. The moon, which often stands at a view's edge, is drawn
// by blocks of its grid (moon_mesh).
constexpr float kDomeCell = 64.0f;
constexpr float kStarCell = 32.0f;

// Yaw and moon height by map index; the yaws of the layout maps are -pi/2 plus a small turn of their own.
constexpr std::array<Backdrop, 14> kBackdrops = {{
    {0.0f, 77.0f},
    {-1.730796f, 80.0f},
    {-1.790796f, 82.0f},
    {-1.530796f, 78.0f},
    {-1.710796f, 82.0f},
    {-1.690796f, 62.0f},
    {-1.370796f, 86.0f},
    {-1.710796f, 88.0f},
    {-1.350796f, 82.0f},
    {-1.570796f, 82.0f},
    {-1.620796f, 78.0f},
    {-1.650796f, 80.0f},
    {-1.790796f, 56.0f},
    {0.0f, 77.0f},
}};

// Mixes the bits with wrapping 32-bit arithmetic, then folds the upper half onto the lower, which
// leaves 0 to 65535. Dividing by 65535 gives a value from 0 to 1, both ends included.
float star_hash(std::uint32_t h) {
  h = (h ^ (h >> 13)) * 0x4BF19F61u;
  return static_cast<float>((h & 0xFFFFu) ^ (h >> 16)) / 65535.0f;
}

glm::quat about_y(float angle) { return glm::angleAxis(angle, glm::vec3(0.0f, 1.0f, 0.0f)); }

// The mesh is taken by value, so clearing its shadow flag leaves the caller's copy as it was. The
// global transform is filled in here from the same placement.
void spawn_unshadowed(ecs::Commands& commands, engine::Mesh3d drawn, const math::Transform& at) {
  drawn.item.casts_shadows = false;
  commands.spawn(world::WorldEntity{}, drawn, at, ecs::GlobalTransform{math::to_matrix(at)});
}

render::Image decode_backdrop(assets::Bytes bytes, const char* failure) {
  render::DecodedImage decoded = render::decode_image(bytes, render::ImageEncoding::Srgb);
  // The dereference below relies on fatal::end not returning.
  if (!decoded.image) fatal::end(failure, decoded.error);
  return std::move(*decoded.image);
}

// The moon's picture with its mip chain and the clamping sampler, decoded once a run.
const render::Image& lunar_image() {
  static const render::Image image = [] {
    render::Image out = decode_backdrop(assets::lunar_surface(), "the embedded lunar surface texture must decode");
    render::Sampler sampler;
    sampler.address_u = sampler.address_v = sampler.address_w = render::AddressMode::ClampToEdge;
    // Only these two 8-bit formats get a mip chain; a picture in another format keeps its decoded
    // levels and the plain clamping sampler.
    if (out.format == render::TextureFormat::Rgba8Srgb || out.format == render::TextureFormat::Rgba8Unorm) {
      level_surfaces::build_mip_chain(out, render::Filter::Linear,
                                      out.format == render::TextureFormat::Rgba8Srgb ? level_surfaces::MipMode::Srgb
                                                                                     : level_surfaces::MipMode::NormalMap);
      sampler.anisotropy = out.sampler.anisotropy;  // the chain's own sampler, clamped instead of repeating
    }
    out.sampler = sampler;
    return render::share_pixels(std::move(out));  // each build's asset refers to these bytes
  }();
  return image;
}

// The night sky's panorama, decoded once a run.
const render::Image& night_sky_image() {
  static const render::Image image = [] {
    render::Image out = decode_backdrop(assets::night_sky(), "the embedded night sky must decode");
    render::Sampler sampler;
    // The dome's u runs from 0 to 2, so mirroring makes equal picture edges meet at u = 1 and
    // again where the sphere closes. The panorama's left and right edges therefore need not match.
    sampler.address_u = render::AddressMode::MirrorRepeat;
    sampler.address_v = sampler.address_w = render::AddressMode::ClampToEdge;
    out.sampler = sampler;
    return render::share_pixels(std::move(out));  // each build's asset refers to these bytes
  }();
  return image;
}

// The sphere's grid quads of stacks [r0, r1) and sectors [j0, j1) taken `step` grid lines at a time, on its
// own vertices and wound as render::uv_sphere winds its own (a single triangle at either pole).
void append_moon_quads(std::vector<std::uint32_t>& out, std::uint32_t r0, std::uint32_t r1, std::uint32_t j0, std::uint32_t j1,
                       std::uint32_t step) {
  // A row has one vertex more than it has sectors, as the closing column repeats the first with
  // its own UVs. With 97 a row, r = 1, j = 2 and step = 2 give a = 99 and b = 99 + 194 = 293.
  const std::uint32_t row = moon_sectors + 1;
  for (std::uint32_t r = r0; r < r1; r += step) {
    for (std::uint32_t j = j0; j < j1; j += step) {
      const std::uint32_t a = r * row + j, b = a + step * row;
      // At the top pole a and a + step share one position, and at the bottom pole b and b + step
      // do, so the triangle left out in either case would have no area.
      if (r != 0) out.insert(out.end(), {a, b, a + step});
      if (r + step != moon_stacks) out.insert(out.end(), {a + step, b, b + step});
    }
  }
}

}  // namespace

// Blocks must tile the grid exactly, and a step of two must land on each block's edge; otherwise
// the coarse form would run past its block and neighbours would not share vertices.
static_assert(moon_stacks % moon_block == 0 && moon_sectors % moon_block == 0 && moon_block % 2 == 0);

// Fine and coarse indices are gathered in two lists and joined at the end. The grid gives 8 x 12 =
// 96 clusters; one away from the poles has 128 fine triangles and 32 coarse ones, one at a pole
// 120 and 28.
render::Mesh moon_mesh() {
  render::Mesh sphere = render::uv_sphere(moon_radius, moon_sectors, moon_stacks);
  render::ClusteredMesh made;
  std::vector<std::uint32_t> coarse;
  for (std::uint32_t r = 0; r < moon_stacks; r += moon_block) {
    for (std::uint32_t j = 0; j < moon_sectors; j += moon_block) {
      render::Cluster cluster;
      const auto first = static_cast<std::uint32_t>(made.indices.size());
      append_moon_quads(made.indices, r, r + moon_block, j, j + moon_block, 1);
      cluster.triangles = {first, static_cast<std::uint32_t>(made.indices.size()) - first};
      const auto coarse_first = static_cast<std::uint32_t>(coarse.size());
      append_moon_quads(coarse, r, r + moon_block, j, j + moon_block, 2);
      cluster.coarser[0] = {coarse_first, static_cast<std::uint32_t>(coarse.size()) - coarse_first};
      cluster.coarser_count = 1;
      // The box starts inside out, at the sphere's own limits, so the first vertices pull both
      // corners into place.
      glm::vec3 low(moon_radius), high(-moon_radius);
      for (std::uint32_t k = first; k < first + cluster.triangles.count; ++k) {
        low = glm::min(low, sphere.positions[made.indices[k]]);
        high = glm::max(high, sphere.positions[made.indices[k]]);
      }
      // The bounding sphere is centred on the box and reaches the farthest fine vertex. It holds
      // the coarse form too, whose corners are all among the fine ones.
      cluster.centre = 0.5f * (low + high);
      for (std::uint32_t k = first; k < first + cluster.triangles.count; ++k)
        cluster.radius = std::max(cluster.radius, glm::length(sphere.positions[made.indices[k]] - cluster.centre));
      made.clusters.push_back(cluster);
    }
  }
  // Taken before the coarse list is appended, since it is the offset of that list. The fine
  // indices number 36288, so the second cluster's coarse range, which began at 84, begins at
  // 36372.
  const auto own = static_cast<std::uint32_t>(made.indices.size());
  for (render::Cluster& cluster : made.clusters) cluster.coarser[0].first += own;
  made.indices.insert(made.indices.end(), coarse.begin(), coarse.end());
  // One distance for the one coarser form each cluster carries.
  sphere.lod_distances = {moon_coarse_from};
  sphere.made_clusters = std::make_shared<const render::ClusteredMesh>(std::move(made));
  return sphere;
}

Backdrop backdrop_of(std::uint8_t map) { return map < kBackdrops.size() ? kBackdrops[map] : kBackdrops[0]; }

// Turns the place in the same sense as about_y. For map 9, with a yaw of about -pi/2 and a height
// of 82, the result is about (14, 82, 252).
glm::vec3 moon_center(float yaw, float height) {
  const float c = std::cos(yaw), s = std::sin(yaw);
  return {kMoonPlace.x * c + kMoonPlace.z * s, height, -kMoonPlace.x * s + kMoonPlace.z * c};
}

Star star(std::uint32_t i, float yaw) {
  // The product wraps, which is harmless for a hash input. The three offsets below give each star
  // separate draws for direction, elevation and size, so the same index yields the same star on
  // every run.
  const std::uint32_t s = i * 0x165667B1u;
  const float u1 = star_hash(s + 0x0C0D3A09u), u2 = star_hash(s + 0x33E22538u), u3 = star_hash(s + 0x5BB71067u);
  const float theta = 2.0f * kPi * u1 + yaw;
  // Elevation runs from 0.16 to 1.51 radians, which puts the stars between about 39 m and 244.5 m
  // up. The yaw enters theta only, so it changes neither heights nor sizes.
  const float phi = 0.16f + 1.35f * u2;
  return {glm::vec3(kStarDistance * std::cos(theta) * std::cos(phi), kStarDistance * std::sin(phi),
                    kStarDistance * std::sin(theta) * std::cos(phi)),
          0.04f + 0.13f * u3};
}

void lunar_surface(ecs::Commands& commands, engine::Assets& assets, float yaw, float height) {
  render::StandardMaterial moon;
  moon.base_color = render::kWhite;
  moon.base_color_texture = engine::add_scene_asset(assets.images, lunar_image());
  moon.unlit = true;
  moon.fog_enabled = false;
  const engine::Mesh3d drawn =
      engine::held_mesh3d(assets, engine::add_scene_asset(assets.meshes, moon_mesh()), engine::add_scene_asset(assets.materials, moon));
  // The radius is already in the mesh, so the scale stays at one.
  spawn_unshadowed(commands, drawn, math::Transform{moon_center(yaw, height), about_y(yaw + kMoonTurn), glm::vec3(1.0f)});

  const auto star_material = glow_material(assets.materials, kStarColour, 1.0f);
  // All the stars go into one batch with one material, which is handed over whole once the loop
  // has filled it.
  SurfaceBatch stars;
  for (std::uint32_t i = 0; i < star_count; ++i) {
    const Star s = star(i, yaw);
    push_aligned_box(stars, s.center, glm::vec3(s.edge));
  }
  finish_shadowless_batch(std::move(stars), commands, assets, star_material, kStarCell);
}

// The returned references are dropped: the calls matter for filling the statics, so that a later
// build finds both pictures ready.
void decode_backdrop_pictures() {
  lunar_image();
  night_sky_image();
}

// Map 5, for example, gets a yaw of -1.690796 and a moon height of 62, while map 20 falls back to
// entry 0 with 0 and 77.
void dress_sky(ecs::Commands& commands, engine::Assets& assets, std::uint8_t map) {
  const Backdrop b = backdrop_of(map);
  sky::night_sky(commands, assets, b.yaw);
  lunar_surface(commands, assets, b.yaw, b.moon_height);
}

}  // namespace midnight

namespace midnight::sky {

void night_sky(ecs::Commands& commands, engine::Assets& assets, float yaw) {
  render::StandardMaterial dome;
  dome.base_color = render::srgb(kSkyTint.r, kSkyTint.g, kSkyTint.b);
  dome.base_color_texture = engine::add_scene_asset(assets.images, night_sky_image());
  dome.uv_transform = glm::mat3(1.0f);
  // Scales u alone; v still spans the picture once from pole to pole.
  dome.uv_transform[0][0] = 2.0f;  // the panorama twice around the dome
  dome.unlit = true;
  dome.fog_enabled = false;
  // The dome is seen from inside, so its inward side must not be culled.
  dome.cull = render::Cull::None;
  render::Mesh sphere = render::uv_sphere(night_sky_radius, 96, 48);
  sphere.cluster_cell = kDomeCell;
  engine::Mesh3d drawn =
      engine::held_mesh3d(assets, engine::add_scene_asset(assets.meshes, std::move(sphere)), engine::add_scene_asset(assets.materials, dome));
  // Set here rather than through spawn_unshadowed, because this entity also carries a name.
  drawn.item.casts_shadows = false;
  const math::Transform at{glm::vec3(0.0f), about_y(yaw + kDomeTurn), glm::vec3(1.0f)};
  commands.spawn(world::WorldEntity{}, std::move(drawn), at, ecs::GlobalTransform{math::to_matrix(at)},
                 ecs::Name{std::string(NIGHT_SKY_NAME)});
}

}  // namespace midnight::sky
