#pragma once

#include <glm/glm.hpp>

#include "engine/render/frame.h"

// std140 images of the shaders' uniform blocks (see shaders.cpp). Only vec4 and mat4 members, so
// the C++ layout and the std140 layout agree without padding rules.
namespace render::gl {

struct ViewBlock {
  glm::mat4 view_proj;
  glm::mat4 view;
  glm::mat4 inverse_view;
  glm::mat4 projection;
  glm::mat4 inverse_projection;
  glm::vec4 camera_position;  // w: exposure
  glm::vec4 viewport;
  glm::vec4 fog_color;
  glm::vec4 fog_light_color;
  glm::vec4 fog_params;
  glm::vec4 fog_extinction;
  glm::vec4 fog_inscattering;
  glm::vec4 globals;
  glm::vec4 environment_turn;  // the quaternion (x, y, z, w) from world directions to the environment cubes'
};

struct DirectionalLightBlock {
  glm::vec4 color;
  glm::vec4 direction_to_light;
  glm::vec4 shadow;
  glm::vec4 cascade_far;
  glm::vec4 texel_size;
  glm::mat4 cascade_matrix[kMaxCascades];
};

// The shading reads a light's first three members: its cone fade, clamp(cos * scale + offset), is
// worked out for every light, a point light's fading to exactly 1 (scale 0, offset 1).
struct PointLightBlock {
  glm::vec4 position_cone_scale;  // w: the cone fade's scale (0 for a point light)
  glm::vec4 color_inverse_range_squared;
  glm::vec4 spot_direction;  // xyz towards where the spot shines (0 for a point light); w: the fade's offset
  glm::vec4 spot_params;     // x: scale, y: offset of the cone fade, for a spot light alone (x > 0)
};

struct LightsBlock {
  // First, so a buffer texture over the block's start views them (kUnitLampRecords) whatever the
  // device's offset alignment for buffer textures.
  PointLightBlock points[kMaxPointLights];
  glm::vec4 ambient;
  glm::ivec4 counts;
  DirectionalLightBlock directional[kMaxDirectionalLights];
};

struct MaterialBlock {
  glm::vec4 base_color;
  glm::vec4 emissive;
  glm::vec4 params;
  glm::uvec4 flags;
  glm::vec4 uv_row0;  // w: parallax depth scale
  glm::vec4 uv_row1;  // w: most parallax layers
  glm::vec4 extra;    // x: diffuse transmission
};

static_assert(sizeof(ViewBlock) == 5 * 64 + 9 * 16);
static_assert(sizeof(DirectionalLightBlock) == 5 * 16 + kMaxCascades * 64);
static_assert(sizeof(MaterialBlock) == 7 * 16);

// Texture units shared with the shaders.
enum Unit : unsigned {
  kUnitBaseColor = 0,
  kUnitEmissive = 1,
  kUnitMetallicRoughness = 2,
  kUnitNormal = 3,
  kUnitOcclusion = 4,
  kUnitShadow = 5,
  kUnitLightmap = 6,
  kUnitEnvDiffuse = 7,
  kUnitEnvSpecular = 8,
  kUnitExtension0 = 9,
  kUnitSceneDepth = 13,
  kUnitAmbientOcclusion = 14,
  kUnitLampRecords = 15,  // the lights block's point lights as four RGBA32F texels each
  kUnitLampLists = 16,    // the per-tile lamp lists as R32I texels
  kUnitDepthMap = 17,
};

// One drawn copy of a mesh: its placement and the matrix for its normals.
struct InstanceData {
  glm::mat4 model;
  glm::mat4 normal_matrix;
};

// A mesh's vertex attributes 8 to 14 read its drawn copy's InstanceData from the frame's instance list,
// once per copy (a divisor of one, from the draw's base instance): the model matrix's four columns, then
// the normal matrix's first three. Read as attributes, the placement costs a software vertex stage one
// fetch a copy instead of a storage-buffer gather a vertex.
constexpr unsigned kInstanceBinding = 8;  // the vertex buffer binding they read
constexpr unsigned kInstanceModelLocation = 8, kInstanceNormalLocation = 12;
// Attribute 15 reads the copy's visibility fade from the normal matrix's first column's unused fourth
// float (kInstanceFadeOffset).
constexpr unsigned kInstanceFadeLocation = 15;
constexpr std::size_t kInstanceFadeOffset = sizeof(glm::mat4) + 3 * sizeof(float);

enum Binding : unsigned {
  kBindView = 0,
  kBindLights = 1,
  kBindMaterial = 2,
  kBindExtension = 3,
  kBindJoints = 4,
  kBindLampTiles = 6,
};

// Screen tiles of the per-tile lamp lists: a side of kLampTile pixels, a multiple of the 4 x 4 blocks
// a software rasteriser shades together, so a block's pixels share one list and one loop count.
constexpr unsigned kLampTile = 16;

}  // namespace render::gl
