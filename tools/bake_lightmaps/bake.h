#pragma once

// The lightmap baker: one chart per triangle packed into a square atlas (gutters filled from the
// nearest point of their triangle), indirect light only: the sky where it is not occluded, and one
// bounce of the direct light of suns and lamps and of emissive surfaces. Rays are cosine-weighted
// over each texel's hemisphere, traced against a bounding-volume hierarchy of every surface, with
// seeds fixed per texel, so a bake is the same on every run and machine.

#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

#include "base/math/transform.h"
#include "client/lightmaps/side_file.h"
#include "engine/ecs/ecs.h"
#include "engine/render/mesh.h"

namespace bake {

struct Surface {
  render::Mesh mesh;  // as the game spawns it
  math::Transform at;
  glm::vec3 albedo{0.5f};    // linear
  glm::vec3 emissive{0.0f};  // linear radiance
  bool charted = true;       // gets baked light; false: only occludes and bounces
};

struct Sun {
  glm::vec3 direction{0.0f, -1.0f, 0.0f};  // the way the light travels
  glm::vec3 irradiance{1.0f};              // on a surface facing it
};
struct Lamp {
  glm::vec3 position{0.0f};
  glm::vec3 intensity{1.0f};  // radiant intensity: irradiance at 1 m
  float range = 20.0f;
  // A spot lamp's cone as the renderer fades it: clamp(cos(angle off `direction`) x scale + offset, 0,
  // 1), squared. A point lamp keeps scale 0 and offset 1.
  glm::vec3 direction{0.0f, 0.0f, -1.0f};
  float cone_scale = 0.0f, cone_offset = 1.0f;
};
struct Lights {
  glm::vec3 sky{0.0f};  // radiance of the open sky
  std::vector<Sun> suns;
  std::vector<Lamp> lamps;
};

struct Options {
  std::uint32_t size = 2048;  // atlas side, texels
  std::uint32_t rays = 64;    // per texel at most
  std::uint32_t min_rays = 16;
  std::uint64_t ray_budget = 24'000'000;  // texel rays of the whole bake: fewer per texel when the atlas is full
  std::uint32_t gutter = 2;   // texels around each chart
  float max_density = 10.0f;  // texels per metre at most
  std::uint32_t threads = 4;
};

struct Result {
  std::vector<lightmaps::SideEntry> entries;  // one per charted surface, in surface order
  std::uint32_t size = 0;
  std::vector<glm::vec3> texels;  // size x size, rows of increasing v; what each texel receives (radiance)
  std::uint32_t charted_texels = 0;
  std::uint32_t rays = 0;  // per texel
};

Result bake(const std::vector<Surface>& surfaces, const Lights& lights, const Options& options);

// Shared-exponent packing as the renderer's RGB9E5 reads it (red in the low bits).
std::uint32_t pack_rgb9e5(glm::vec3 rgb);
glm::vec3 unpack_rgb9e5(std::uint32_t packed);

// A KTX2 file of one 2-D level of E5B9G9R9 texels, Zstandard-supercompressed, no key/value data.
std::vector<std::uint8_t> write_ktx2(const std::vector<glm::vec3>& texels, std::uint32_t size);

// The mean linear colour of a texture (1 for a picture the bake cannot read): its last mip level when it
// carries its chain, else the average of its texels. sRGB texels are decoded first.
glm::vec3 mean_colour(const render::Image& image);

// The surfaces of a built scene as the game lights them: top-level map-scene meshes with lit opaque or
// cut-out materials, their colour and emission scaled by the mean of their textures; those inside the
// baked volume are charted, the rest only occlude. Unlit opaque or cut-out glows are not charted and
// reflect nothing but emit (in the scene's units, see emitted_light_scale). Lights of the scene
// (directional, point, spot) join `lights`.
std::vector<Surface> gather_surfaces(ecs::World& world);

// What a unit of a material's emissive colour is in the scene's light units (nits) under the cameras'
// default exposure: the picture shows emissive x mix(1, exposure, weight), light x exposure.
float emitted_light_scale(float exposure_weight);
void gather_lights(ecs::World& world, Lights& lights);

}  // namespace bake
