/*
 * Builds a textured dome and lets it drive the light of the scene. sky_band chooses the band of
 * the map, takes the picture and its Sky record from decoded_band and spawns both on one entity.
 * follow then works from that record alone, without knowing the map or the band, and copies it
 * into the cameras' fog, the sun and the ambient light. Colours stay sRGB-encoded in the record
 * and become linear only in follow.
 */
#include "client/maps/sky.h"

#include <array>
#include <cmath>
#include <numbers>

#include <glm/gtc/quaternion.hpp>

#include "base/assets/embedded.h"
#include "base/fatal/fatal.h"
#include "client/level_surfaces/textures.h"
#include "client/maps/scene.h"
#include "engine/render/image_decode.h"

namespace maps::sky {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr std::uint32_t kRings = 25;
// 64 steps around plus a repeated first column: both ends of the seam share a position but need
// different u, 0 and 2.
constexpr std::uint32_t kColumns = 65;
// The cell by which the dome is drawn, so a camera draws only the parts in its view.
constexpr float kDomeCell = dome_radius / 4.0f;
constexpr float kBelowHorizon = 0.25f;
constexpr float kBandHeight = 0.62f;  // radians of elevation the band spans

struct Variant {
  render::Color light, ambient;
  float illuminance, pitch, brightness;
};

// Indexed by band, A first; sky_values relies on this order.
constexpr Variant kVariants[] = {
    {{1.0f, 0.84f, 0.62f, 1.0f}, {1.0f, 0.84f, 0.7f, 1.0f}, 16000.0f, -0.62f, 300.0f},
    {{0.96f, 0.95f, 0.92f, 1.0f}, {0.86f, 0.9f, 1.0f, 1.0f}, 13500.0f, -0.95f, 420.0f},
};

// Yaw entries of maps 0..12.
constexpr std::array<float, 13> kYaw = {0.0f, 0.14f, -0.16f, -0.16f, kPi / 2, 0.0f, kPi / 2 + 0.16f,
                                        kPi / 2 - 0.15f, 0.15f, kPi / 2 - 0.14f, kPi / 2 + 0.02f, 0.31f, kPi / 2 + 0.17f};

assets::Bytes band_bytes(Band band) { return band == Band::A ? assets::sky_band_a() : assets::sky_band_b(); }

// Euler X then Y (intrinsic) of (pitch, -0.45, 0), the way the game's sun is turned.
glm::quat sun_rotation(float pitch) { return glm::angleAxis(pitch, glm::vec3(1, 0, 0)) * glm::angleAxis(-0.45f, glm::vec3(0, 1, 0)); }

render::Color as_linear(render::Color srgb) { return render::srgb(srgb.r, srgb.g, srgb.b, srgb.a); }

}  // namespace

std::optional<Band> band_of(MapId map) {
  switch (map) {
    case MapId::Switchyard:
    case MapId::Breakwater:
    case MapId::NightShuttle:
    case MapId::Clerestory:
    case MapId::TheLock:
      return Band::B;
    case MapId::Courtyard:
    case MapId::LanternWilds:
      return std::nullopt;
    default:
      return Band::A;
  }
}

// This is half the angle the dome really turns by, because sky_band puts it into the quaternion
// undivided. Maps beyond the table get 0, no turn.
float dome_yaw_entry(MapId map) {
  const auto i = static_cast<std::size_t>(map);
  return i < kYaw.size() ? kYaw[i] : 0.0f;
}

// Expects four bytes per pixel with the full-size picture at the start of the data. The mean is
// taken over the encoded values, so the fog colour is sRGB-encoded like the constants beside it.
Sky sky_values(Band band, const render::Image& image) {
  const Variant& v = kVariants[band == Band::A ? 0 : 1];
  const std::uint32_t w = image.size.x, h = image.size.y;
  double sum[3] = {0, 0, 0};
  std::size_t count = 0;
  // Integer division picks the rows: a height of 10 reads rows 8 and 9. Below a height of 5 no row
  // is read, and the zero count then gives black instead of a division by zero.
  for (std::uint32_t y = h - h / 5; y < h; ++y) {
    for (std::uint32_t x = 0; x < w; ++x) {
      const std::uint8_t* p = &image.data[4 * (static_cast<std::size_t>(y) * w + x)];
      for (int c = 0; c < 3; ++c) sum[c] += p[c] / 255.0;
      ++count;
    }
  }
  const auto mean = [&](int c) { return count ? static_cast<float>(sum[c] / static_cast<double>(count)) : 0.0f; };
  return Sky{{mean(0), mean(1), mean(2), 1.0f}, v.light, v.ambient, v.illuminance, v.pitch, v.brightness};
}

render::Mesh dome_mesh() {
  render::Mesh mesh;
  constexpr float kSpan = 1.8207963f;  // pi / 2 + 0.25
  for (std::uint32_t i = 0; i < kRings; ++i) {
    // Ring 0 lies at -0.25 and ring 24 at 1.8208 - 0.25 = 1.5708, the zenith, where all the
    // columns meet in one point.
    const float a = static_cast<float>(i) * kSpan / 24.0f - kBelowHorizon;
    for (std::uint32_t j = 0; j < kColumns; ++j) {
      const float theta = static_cast<float>(j) * 2.0f * kPi / 64.0f;
      const glm::vec3 d(std::cos(theta) * std::cos(a), std::sin(a), std::sin(theta) * std::cos(a));
      mesh.positions.push_back(d * dome_radius);
      mesh.normals.push_back(-d);
      // v is 1 at the horizon and below it, 0.5 at 0.31 rad, and negative above 0.62 rad: ring 12,
      // at about 0.66 rad, gets -0.065. The sampler's clamp then stretches the picture's top row
      // up to the zenith.
      mesh.uv0.emplace_back(static_cast<float>(j) / 32.0f, 1.0f - std::max(a, 0.0f) / kBandHeight);
    }
  }
  for (std::uint32_t i = 0; i + 1 < kRings; ++i) {
    for (std::uint32_t j = 0; j + 1 < kColumns; ++j) {
      const std::uint32_t b = kColumns * i + j;
      // Wound counter-clockwise seen from outside, so a camera within the dome looks at the back
      // of these triangles.
      mesh.indices.insert(mesh.indices.end(), {b, b + kColumns, b + 1, b + 1, b + kColumns, b + kColumns + 1});
    }
  }
  return mesh;
}

const DecodedBand& decoded_band(Band band) {
  const auto decode = [](Band b) {
    render::DecodedImage decoded = render::decode_image(band_bytes(b), render::ImageEncoding::Srgb);
    if (!decoded.image) fatal::end("sky band must decode", decoded.error);
    DecodedBand out{std::move(*decoded.image), {}};
    // Read from the image after its move into out, since decoded no longer holds it, and before
    // the mip chain is added to the data.
    out.sky = sky_values(b, out.image);
    render::Image& image = out.image;
    level_surfaces::build_mip_chain(image, render::Filter::Linear,
                                    image.format == render::TextureFormat::Rgba8Srgb ? level_surfaces::MipMode::Srgb
                                                                                     : level_surfaces::MipMode::NormalMap);
    render::Sampler sampler;
    // Mirroring runs u from 0 to 1 forwards and from 1 to 2 backwards, so the picture meets itself
    // at each join and needs no matching left and right edges.
    sampler.address_u = render::AddressMode::MirrorRepeat;
    sampler.address_v = sampler.address_w = render::AddressMode::ClampToEdge;
    sampler.mag = sampler.min = sampler.mip = render::Filter::Linear;
    sampler.anisotropy = 1.0f;
    image.sampler = sampler;
    // The chain was built above.
    image.generate_mips = false;
    image = render::share_pixels(std::move(image));  // each build's asset refers to these bytes
    return out;
  };
  static const DecodedBand a = decode(Band::A);  // each band once a run, on first use
  if (band == Band::A) return a;
  static const DecodedBand b = decode(Band::B);
  return b;
}

void sky_band(ecs::Commands& commands, engine::Assets& assets, MapId map, bool classic) {
  if (!classic) return;
  const std::optional<Band> band = band_of(map);
  if (!band) return;
  const DecodedBand& decoded = decoded_band(*band);
  const Sky sky = decoded.sky;
  render::StandardMaterial material;
  // The picture already holds its final colours; lighting it, or fogging it at 300 units, would
  // change them.
  material.unlit = true;
  material.fog_enabled = false;
  material.base_color = render::kWhite;
  material.base_color_texture = engine::add_scene_asset(assets.images, decoded.image);
  // The eye is inside the dome, where culling back faces could remove it entirely.
  material.cull = render::Cull::None;
  render::Mesh dome = dome_mesh();
  dome.cluster_cell = kDomeCell;  // the half behind the camera is left out
  engine::Mesh3d drawn = engine::held_mesh3d(assets, engine::add_scene_asset(assets.meshes, std::move(dome)), engine::add_scene_asset(assets.materials, material));
  // A shell around the whole map would otherwise stand between the sun and the ground.
  drawn.item.casts_shadows = false;
  drawn.item.receives_shadows = false;
  const float y = dome_yaw_entry(map);
  // The components are w, x, y, z, and cos y with sin y makes a turn of 2y: the entry 0.14 turns
  // the dome by 0.28 rad, and pi / 2 gives a half turn.
  const math::Transform at{glm::vec3(0.0f), glm::quat(std::cos(y), 0.0f, std::sin(y), 0.0f), glm::vec3(1.0f)};
  commands.spawn(MapScene{}, sky, drawn, at, ecs::GlobalTransform{math::to_matrix(at)});
}

// The Without filters keep the dome and light queries apart, as both write a Transform.
void follow(ecs::Query<engine::Camera, const ecs::GlobalTransform> cameras,
            ecs::Query<const Sky, math::Transform, ecs::Without<engine::DirectionalLight>> domes,
            ecs::Query<engine::DirectionalLight, math::Transform, ecs::With<SceneLight>, ecs::Without<Sky>> lights,
            ecs::ResMut<engine::AmbientLight> ambient) {
  std::optional<glm::vec3> eye;
  cameras.each([&](const ecs::Mut<engine::Camera>& camera, const ecs::GlobalTransform& global) {
    // The first camera of order 0 wins; the fourth column of its matrix is its position in the
    // world.
    if (!eye && camera->camera.order == 0) eye = glm::vec3(global.matrix[3]);
  });
  // Without such a camera nothing is pushed, neither fog nor light.
  if (!eye) return;
  domes.each([&](const Sky& sky, const ecs::Mut<math::Transform>& transform) {
    transform.write().translation = *eye;
    const render::Color fog = as_linear(sky.fog);
    // Every camera that has fog is recoloured, not just the one the dome follows.
    cameras.each([&](const ecs::Mut<engine::Camera>& camera, const ecs::GlobalTransform&) {
      if (camera->camera.fog && camera->camera.fog->color != fog) camera.write().camera.fog->color = fog;
    });
    const render::Color light = as_linear(sky.light);
    const glm::quat turn = sun_rotation(sky.pitch);
    lights.each([&](const ecs::Mut<engine::DirectionalLight>& sun, const ecs::Mut<math::Transform>& at) {
      // Exact comparison is enough here and below: the same record gives the same numbers each
      // frame, so the values settle after one write.
      if (sun->light.color != light || sun->light.illuminance != sky.illuminance) {
        sun.write().light.color = light;
        sun.write().light.illuminance = sky.illuminance;
      }
      if (at->rotation != turn) at.write().rotation = turn;
    });
    const render::Color lit = as_linear(sky.ambient);
    if (ambient->color != lit || ambient->brightness != sky.brightness) {
      ambient->color = lit;
      ambient->brightness = sky.brightness;
    }
  });
}

}  // namespace maps::sky
