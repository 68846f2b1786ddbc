#include <array>
#include <cmath>
#include <cstring>
#include <thread>

#include "base/assets/embedded.h"
#include "base/fatal/fatal.h"
#include "client/forest_look/look.h"
#include "client/level_surfaces/textures.h"
#include "engine/render/image_decode.h"

namespace maps::forest_look {

namespace {

constexpr std::size_t MEAN_STRIDE = 7;  // pixels between two samples of the mean
// The detail material takes nine taps a fragment from the scans: with the chain's 8x anisotropic
// filtering a forest frame costs four times as much on a software rasteriser, for detail that the
// shader fades towards the scan's mean at a distance anyway. Trilinear filtering, repeating.
constexpr float SCAN_ANISOTROPY = 1.0f;

// Kind -> scan and detail parameters; albedo_mix is 1 for every kind.
constexpr std::array<DetailRow, 4> DETAIL_ROWS = {{
    {Scan::Bark, 0.8f, 0.13f, 1.5f, 0.6f, 0.0f},
    {Scan::Rock, 0.55f, 0.09f, 1.3f, 0.6f, 0.0f},
    {Scan::Floor, 0.45f, 0.07f, 1.2f, 0.5f, 0.0f},
    {Scan::Floor, 0.42f, 0.061f, 1.5f, 0.6f, 1.0f},
}};
constexpr float ALBEDO_MIX = 1.0f;

// Linear light of each 8-bit sRGB value.
std::array<float, 256> srgb_table() {
  std::array<float, 256> t{};
  for (int i = 0; i < 256; ++i) {
    const double c = i / 255.0;
    t[i] = static_cast<float>(c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4));
  }
  return t;
}

// As decoded: clamped, linear filtering; the mip chain then gives it repeat and anisotropy.
render::Sampler scan_sampler() {
  return render::Sampler{render::AddressMode::ClampToEdge, render::AddressMode::ClampToEdge,
                         render::AddressMode::ClampToEdge, render::Filter::Linear,
                         render::Filter::Linear, render::Filter::Linear, 1.0f};
}

render::Image decode_or_end(std::span<const std::uint8_t> png, render::ImageEncoding encoding) {
  render::DecodedImage decoded = render::decode_image(png, encoding);
  if (!decoded.image) fatal::end("embedded forest scan", decoded.error);
  decoded.image->sampler = scan_sampler();
  decoded.image->generate_mips = false;
  return std::move(*decoded.image);
}

struct ScanFiles {
  assets::Bytes albedo, normal;
};

std::array<ScanFiles, 3> scan_files() {
  return {{{assets::forest_scan_bark(), assets::forest_scan_bark_normal()},
           {assets::forest_scan_rock(), assets::forest_scan_rock_normal()},
           {assets::forest_scan_floor(), assets::forest_scan_floor_normal()}}};
}

// The three scans in the order bark, rock, forest floor; decoded side by side, added in that order.
std::array<DetailScan, 3> load_scans(render::Store<render::Image>& images) {
  const std::array<ScanFiles, 3> files = scan_files();
  std::array<DecodedScan, 3> decoded;
  std::array<std::thread, 2> workers;
  for (std::size_t i = 0; i < 2; ++i) {
    workers[i] = std::thread([&, i] { decoded[i] = decode_scan(files[i].albedo, files[i].normal); });
  }
  decoded[2] = decode_scan(files[2].albedo, files[2].normal);
  for (auto& worker : workers) worker.join();
  std::array<DetailScan, 3> scans;
  for (std::size_t i = 0; i < 3; ++i) {
    scans[i].albedo = images.add_strong(std::move(decoded[i].albedo));
    scans[i].normal = images.add_strong(std::move(decoded[i].normal));
    scans[i].mean = decoded[i].mean;
  }
  return scans;
}

}  // namespace

DetailRow detail_row(ForestSurface kind) { return DETAIL_ROWS[static_cast<std::size_t>(kind) & 3]; }

std::array<float, 3> scan_mean(std::span<const std::uint8_t> rgba) {
  static const std::array<float, 256> LINEAR = srgb_table();
  const std::size_t pixels = rgba.size() / 4;
  double sum[3] = {0.0, 0.0, 0.0};
  std::size_t taken = 0;
  for (std::size_t p = 0; p < pixels; p += MEAN_STRIDE, ++taken) {
    for (int k = 0; k < 3; ++k) sum[k] += LINEAR[rgba[p * 4 + k]];
  }
  if (taken == 0) return {0.0f, 0.0f, 0.0f};
  const auto n = static_cast<float>(taken);
  return {static_cast<float>(sum[0]) / n, static_cast<float>(sum[1]) / n, static_cast<float>(sum[2]) / n};
}

DecodedScan decode_scan(std::span<const std::uint8_t> albedo_png, std::span<const std::uint8_t> normal_png) {
  DecodedScan scan;
  scan.albedo = decode_or_end(albedo_png, render::ImageEncoding::Srgb);
  scan.mean = scan_mean(scan.albedo.data);
  level_surfaces::mip_texture(scan.albedo, render::Filter::Linear);
  scan.normal = decode_or_end(normal_png, render::ImageEncoding::Linear);
  // Blue is roughness: averaged as data, not renormalised as a vector.
  level_surfaces::mip_linear_texture(scan.normal, render::Filter::Linear);
  scan.albedo.sampler.anisotropy = scan.normal.sampler.anisotropy = SCAN_ANISOTROPY;
  return scan;
}

DetailScan load_scan(render::Store<render::Image>& images, std::span<const std::uint8_t> albedo_png,
                     std::span<const std::uint8_t> normal_png) {
  DecodedScan decoded = decode_scan(albedo_png, normal_png);
  DetailScan scan;
  scan.albedo = images.add_strong(std::move(decoded.albedo));
  scan.normal = images.add_strong(std::move(decoded.normal));
  scan.mean = decoded.mean;
  return scan;
}

Projection piece_projection(ForestSurface kind, NormalSpread spread, const glm::mat4& placement) {
  if (detail_row(kind).planar > 0.5f) return Projection::FromAbove;
  // Column-major: [column][row]. Zero off-vertical terms in the vertical row and column keep them zero
  // in the normal matrix (the inverse's cofactors of a block-diagonal matrix), so its normals too.
  const bool upright = placement[0][1] == 0.0f && placement[2][1] == 0.0f && placement[1][0] == 0.0f &&
                       placement[1][2] == 0.0f && placement[1][1] > 0.0f;
  if (!upright) return Projection::ThreePlanes;
  switch (spread) {
    case NormalSpread::Up: return Projection::FromAbove;
    case NormalSpread::Level: return Projection::Sides;
    case NormalSpread::Mixed: break;
  }
  return Projection::ThreePlanes;
}

render::StandardMaterial detail_material(const render::StandardMaterial& base, ForestSurface kind, const DetailScan& scan,
                                         const ForestDetailShader& shaders) {
  return detail_material(base, kind, scan, shaders,
                         detail_row(kind).planar > 0.5f ? Projection::FromAbove : Projection::ThreePlanes);
}

render::StandardMaterial detail_material(const render::StandardMaterial& base, ForestSurface kind, const DetailScan& scan,
                                         const ForestDetailShader& shaders, Projection projection) {
  const DetailRow row = detail_row(kind);
  ForestDetail detail;
  detail.mean = {scan.mean[0], scan.mean[1], scan.mean[2], 1.0f};
  detail.scale = row.scale;
  detail.macro_scale = row.macro_scale;
  detail.albedo_mix = ALBEDO_MIX;
  detail.normal_strength = row.normal_strength;
  detail.rough_mix = row.rough_mix;
  // From above, the three planes' program (where the planar program is missing) blends from above only.
  detail.planar = projection == Projection::FromAbove ? 1.0f : 0.0f;
  render::StandardMaterial m = base;
  render::ExtensionData ext;
  const render::ExtensionId own = projection == Projection::FromAbove ? shaders.planar
                                  : projection == Projection::Sides   ? shaders.sides
                                                                      : shaders.id;
  ext.id = own.value != 0 ? own : shaders.id;
  ext.uniforms.resize(sizeof(ForestDetail));
  std::memcpy(ext.uniforms.data(), &detail, sizeof(ForestDetail));
  ext.textures[0] = scan.albedo.id();
  ext.textures[1] = scan.normal.id();
  m.extension = std::move(ext);
  return m;
}

void dress(ecs::Commands commands,
           ecs::Query<ecs::Entity, engine::Mesh3d, const ForestSurface, ecs::Without<ForestDressed>> meshes,
           ecs::Query<const ecs::GlobalTransform> placements, ecs::Query<const NormalSpread> spreads,
           ecs::ResMut<engine::Assets> assets, ecs::OptRes<ForestDetailShader> shader, ecs::Local<DressState> state) {
  bool any = false;
  meshes.each([&](ecs::Entity, ecs::Mut<engine::Mesh3d>, const ForestSurface&) { any = true; });
  if (any && !state->scans) state->scans = load_scans(assets.write().images);
  const ForestDetailShader shaders = shader ? *shader : ForestDetailShader{};
  if (any) {
    engine::Assets& store = assets.bypass();
    meshes.each([&](ecs::Entity e, ecs::Mut<engine::Mesh3d> mesh, const ForestSurface& kind) {
      const render::Handle<render::StandardMaterial> base = mesh.get().item.material;
      const render::StandardMaterial* material = store.materials.get(base);
      if (!material) return;  // not loaded yet: tried again next frame
      const auto spread = spreads.get(e);
      const auto placement = placements.get(e);
      const Projection projection = piece_projection(kind, spread ? std::get<0>(*spread) : NormalSpread::Mixed,
                                                     placement ? std::get<0>(*placement).matrix : glm::mat4(0.0f));
      const auto key = std::pair(std::pair(base.index, base.generation), projection);
      auto found = state->cache.find(key);
      if (found == state->cache.end()) {
        const DetailScan& scan = (*state->scans)[static_cast<std::size_t>(detail_row(kind).scan)];
        found = state->cache.emplace(key, store.materials.add_strong(detail_material(*material, kind, scan, shaders, projection)))
                    .first;
        assets.set_changed();
      }
      mesh.write().item.material = found->second.id();
      commands.entity(e).insert(ForestDressed{});
    });
  }
  // A detail material goes with its base material.
  std::erase_if(state->cache, [&](const auto& entry) {
    const auto& [index, generation] = entry.first.first;
    return !assets.get().materials.contains(render::Handle<render::StandardMaterial>{index, generation});
  });
}

}  // namespace maps::forest_look
