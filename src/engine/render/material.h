#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include <glm/mat3x3.hpp>

#include "engine/render/assets.h"
#include "engine/render/color.h"
#include "engine/render/image.h"

namespace render {

// Opaque and Mask write depth and draw first; the others draw afterwards, far to near (see
// MaterialExtensionDesc::batch_depth), without writing depth. Mask keeps fragments whose alpha is at least `alpha_cutoff`.
enum class AlphaMode : std::uint8_t { Opaque, Mask, Blend, Premultiplied, Add, Multiply };
enum class Cull : std::uint8_t { None, Front, Back };

// How the texture coordinates follow a depth map: Occlusion marches the view ray through layers of
// depth and interpolates between the last two; Relief then refines the hit by halving that step.
enum class ParallaxMethod : std::uint8_t { Occlusion, Relief };

// Identifies shader code registered with the renderer (material extensions, full-screen passes).
struct ExtensionId {
  std::uint32_t value = 0;
  bool operator==(const ExtensionId&) const = default;
};

inline constexpr std::size_t extension_texture_slots = 4;

// The per-material data of a material extension: the bytes of its uniform block (std140 layout,
// as its GLSL declares it) and up to four textures of its own.
struct ExtensionData {
  ExtensionId id;
  std::vector<std::byte> uniforms;
  std::array<std::optional<Handle<Image>>, extension_texture_slots> textures;
  // False: this material's values keep its code from reading the opaque depth (its soft edges off), so
  // a frame that draws it needs no copy of that depth for it.
  bool reads_scene_depth = true;
};

// The texture coordinates a material texture samples: the mesh's first set (`Mesh::uv0`, through the
// material's `uv_transform`) or its second (`Mesh::uv1`, as it is; a lightmap reads it too).
enum class UvSet : std::uint8_t { First, Second };
struct TextureUvSets {
  UvSet base_color = UvSet::First;
  UvSet emissive = UvSet::First;
  UvSet metallic_roughness = UvSet::First;
  UvSet normal_map = UvSet::First;
  UvSet occlusion = UvSet::First;
  bool operator==(const TextureUvSets&) const = default;
};

// The physically based surface every lit mesh uses. Colours are linear; roughness is perceptual
// (squared in the lighting); reflectance 0.5 is a 4 % reflection at normal incidence.
struct StandardMaterial {
  Color base_color = kWhite;
  std::optional<Handle<Image>> base_color_texture;
  Color emissive = kBlack;  // linear HDR; its alpha is not read
  // How far the emitted light follows the camera exposure: the picture takes emissive x
  // mix(1, exposure, weight), so 0 shows it as is and 1 scales it like light.
  float emissive_exposure_weight = 0.0f;
  std::optional<Handle<Image>> emissive_texture;
  float perceptual_roughness = 0.5f;
  float metallic = 0.0f;
  float reflectance = 0.5f;
  std::optional<Handle<Image>> metallic_roughness_texture;  // green roughness, blue metallic
  std::optional<Handle<Image>> normal_map_texture;
  bool flip_normal_map_y = false;
  std::optional<Handle<Image>> occlusion_texture;  // red channel
  // Parallax: the red channel's depth below the surface (0 on it, 1 deepest, `parallax_depth_scale` in
  // texture units) shifts each pixel's texture coordinates to where the view ray meets it. The mesh
  // needs tangents (or texture coordinates for a frame from derivatives).
  std::optional<Handle<Image>> depth_map;
  float parallax_depth_scale = 0.1f;
  ParallaxMethod parallax_mapping_method = ParallaxMethod::Occlusion;
  std::uint32_t max_relief_mapping_search_steps = 5;  // Relief only
  float max_parallax_layer_count = 16.0f;  // at grazing views; head-on a quarter of them
  // A clear coat over the surface: a second, colourless specular lobe (4 % at normal incidence) of its
  // own roughness, taking from the layer below what it reflects. 0: none.
  float clearcoat = 0.0f;
  float clearcoat_perceptual_roughness = 0.5f;
  // The share (0..1) of the diffuse light that passes through a thin surface: lit from behind, its seen
  // side shows that share of what the back receives, and its front reflects that much less.
  float diffuse_transmission = 0.0f;
  AlphaMode alpha_mode = AlphaMode::Opaque;
  float alpha_cutoff = 0.5f;
  bool unlit = false;
  bool double_sided = false;  // lights back faces with the flipped normal
  Cull cull = Cull::Back;
  bool fog_enabled = true;
  float depth_bias = 0.0f;
  glm::mat3 uv_transform{1.0f};  // applied to the first texture coordinates
  TextureUvSets texture_uvs;     // which coordinates each of the five textures above samples
  std::optional<ExtensionData> extension;
};

// Calls visit(handle) for every image the material draws with.
template <class Visit>
void for_each_image(const StandardMaterial& m, Visit&& visit) {
  for (const auto* slot : {&m.base_color_texture, &m.emissive_texture, &m.metallic_roughness_texture,
                           &m.normal_map_texture, &m.occlusion_texture, &m.depth_map})
    if (*slot) visit(**slot);
  if (m.extension)
    for (const auto& texture : m.extension->textures)
      if (texture) visit(*texture);
}

}  // namespace render
