/*
 * Builds the GLSL source text of the renderer's programs by joining string constants, with no
 * state kept between calls and no call into GL. The constants are building blocks: uniform blocks,
 * lookup functions and one main() per kind of pass. Each builder at the end of the file picks the
 * blocks one stage needs and puts the version line first, any defines next, then the blocks in an
 * order where each name is declared before it is used. Variants of one program differ through
 * preprocessor symbols in the defines, so the two stages of a program must agree on the symbols
 * that shape their shared interface. The binding numbers, uniform locations and std140 layouts
 * written in the text are the contract with the code that fills buffers and binds textures, and
 * changing one here means changing it there.
 */
#include "engine/render/shaders.h"

#include "engine/render/gl_blocks.h"

namespace render::shaders {
namespace {

// GLSL accepts nothing but comments and blank space before the version directive, so every builder
// joins this piece first and puts the caller's defines right after it. That place also suits an
// extension directive passed among the defines, since those have to come before any ordinary code.
// The text ends with a newline because the next piece may itself start with a directive. Language
// version 4.50 is needed by calls such as dFdxCoarse and textureSamples further down.
constexpr std::string_view kVersion = "#version 450 core\n";

// Binding 0, the per-camera data. The members are 4 x 4 matrices and four-component vectors, so
// std140 adds no padding: the five matrices fill bytes 0 to 319, camera_position starts at 320,
// globals at 432, environment_turn at 448, and the block ends at 464. Inserting a member shifts
// all that follow it, so append or update the filling code with it. Depth is reversed: the passes
// that undo the projection feed 1 for the near plane and 0 for infinitely far. standard_input()
// recognises an orthographic camera by projection[3][3] being 1.
constexpr std::string_view kViewBlock = R"(
layout(std140, binding = 0) uniform View {
  mat4 view_proj;
  mat4 view_matrix;
  mat4 inverse_view;
  mat4 projection;
  mat4 inverse_projection;
  vec4 camera_position;   // w: exposure
  vec4 viewport;          // x, y, width, height in pixels
  vec4 fog_color;
  vec4 fog_light_color;   // rgb scaled by its alpha; a: on when > 0
  vec4 fog_params;        // x: falloff (-1 none), y, z: falloff values, w: light exponent
  vec4 fog_extinction;
  vec4 fog_inscattering;
  vec4 globals;           // x: time, y: environment intensity (0: none), z: specular mip count
  vec4 environment_turn;  // quaternion (xyz, w) from world directions to the environment cubes' (zero: none)
} view;
)";

// Binding 1. A PointLight is four vectors, 64 bytes, so ambient starts at byte 8192 and the
// directional lights at 8224. The points come first so that a buffer texture laid over the block
// finds light i at texel 4 i: light 5 has its position at 20, colour at 21, spot direction at 22.
// apply_lighting() hard-codes that factor of 4. shadow_coords() tests the cascades from last to
// first so that the nearest wins: with three ending at 10, 40 and 120, depth 25 goes from 3 to 2
// to 1, while depth 130 stays at 3, the count, and is lit.
constexpr std::string_view kLightsBlock = R"(
struct DirectionalLight {
  vec4 color;               // rgb: colour x illuminance
  vec4 direction_to_light;  // xyz
  vec4 shadow;              // x: depth bias, y: normal bias, z: cascades, w: first layer (-1: none)
  vec4 cascade_far;
  vec4 texel_size;
  mat4 cascade_matrix[4];
};
struct PointLight {
  vec4 position_cone_scale;          // w: the cone fade's scale (0 for a point light)
  vec4 color_inverse_range_squared;  // rgb: colour x intensity / 4 pi
  vec4 spot_direction;               // w: the cone fade's offset (1 for a point light)
  vec4 spot_params;                  // x: scale, y: offset of the cone fade, for a spot light alone (x > 0)
};
layout(std140, binding = 1) uniform Lights {
  PointLight points[128];
  vec4 ambient;   // rgb: colour x brightness
  ivec4 counts;   // x: directional, y: point
  DirectionalLight directional[4];
} lights;
)";

// Where a point lands in the shadow maps of directional light `index`: xy the map coordinates, z the
// array layer, w the depth to compare. False when the light casts no shadow, or the point lies past its
// last cascade or outside its cascade's map (it is then lit). `biased` first pushes the point off its
// surface (normal N) by the light's depth and normal biases; a point in the air (fog) is taken as is.
constexpr std::string_view kShadowLookup = R"(
bool shadow_coords(int index, vec3 world_position, vec3 N, bool biased, out vec4 coords) {
  coords = vec4(0.0);
  // Members are read one by one: copying the whole light record costs llvmpipe dearly.
  vec4 shadow = lights.directional[index].shadow;
  if (shadow.w < 0.0) return false;
  float depth = -(view.view_matrix * vec4(world_position, 1.0)).z;
  // The nearest cascade whose far bound lies past the point, by one comparison a cascade: a software
  // rasteriser runs a loop over them, indexing the bounds, dearer than these. (Its matrix is read at
  // the pixel's cascade: picking it by selects over the four reads them all, dearer still.)
  vec4 far_bounds = lights.directional[index].cascade_far;
  int cascades = int(shadow.z);
  int cascade = cascades;
  cascade = cascades > 3 && depth < far_bounds.w ? 3 : cascade;
  cascade = cascades > 2 && depth < far_bounds.z ? 2 : cascade;
  cascade = cascades > 1 && depth < far_bounds.y ? 1 : cascade;
  cascade = cascades > 0 && depth < far_bounds.x ? 0 : cascade;
  if (cascade >= cascades) return false;
  vec3 offset = biased ? lights.directional[index].direction_to_light.xyz * shadow.x +
                             N * shadow.y * lights.directional[index].texel_size[cascade]
                       : vec3(0.0);
  vec4 clip = lights.directional[index].cascade_matrix[cascade] * vec4(world_position + offset, 1.0);
  vec3 ndc = clip.xyz / clip.w;
  vec2 uv = ndc.xy * 0.5 + 0.5;
  if (any(lessThan(uv, vec2(0.0))) || any(greaterThan(uv, vec2(1.0))) || ndc.z > 1.0) return false;
  coords = vec4(uv, shadow.w + float(cascade), ndc.z);
  return true;
}
)";

// Binding 2, 112 bytes, for fragment stages: material_tap() needs gl_FragCoord and derivatives.
// flags.z is packed: the FLAG bits at the bottom, relief steps in bits 8 to 15, and from bit 16
// the texture bits again, set where a texture reads the second coordinate set. The normal map (8)
// thus uses bit 19. flags.w holds the clear coat in its low half and the coat's roughness in its
// high half. Each uv row keeps its translation in z. The TEX values are repeated as plain numbers
// in the MATERIAL_TAP calls of kFragmentMain, so change both together. A step of exactly 16
// repeats is not wild.
constexpr std::string_view kMaterialBlock = R"(
layout(std140, binding = 2) uniform Material {
  vec4 base_color;
  vec4 emissive; // rgb, a: exposure weight
  vec4 params;   // perceptual roughness, metallic, reflectance, alpha cutoff
  uvec4 flags;   // x: textures present, y: alpha mode, z: switches, w: clear coat and its roughness (two halves)
  vec4 uv_row0;  // w: parallax depth scale
  vec4 uv_row1;  // w: most parallax layers
  vec4 extra;    // x: diffuse transmission
} material;
const uint TEX_BASE = 1u, TEX_EMISSIVE = 2u, TEX_METALLIC_ROUGHNESS = 4u, TEX_NORMAL = 8u, TEX_OCCLUSION = 16u;
const uint MODE_OPAQUE = 0u, MODE_MASK = 1u, MODE_BLEND = 2u, MODE_PREMULTIPLIED = 3u, MODE_ADD = 4u,
           MODE_MULTIPLY = 5u;
const uint FLAG_UNLIT = 1u, FLAG_DOUBLE_SIDED = 2u, FLAG_FOG = 4u, FLAG_FLIP_NORMAL_Y = 8u;
layout(binding = 0) uniform sampler2D base_color_texture;
layout(binding = 1) uniform sampler2D emissive_texture;
layout(binding = 2) uniform sampler2D metallic_roughness_texture;
layout(binding = 3) uniform sampler2D normal_map_texture;
layout(binding = 4) uniform sampler2D occlusion_texture;
layout(binding = 17) uniform sampler2D depth_map_texture;
vec2 material_uv(vec2 uv) {
  return vec2(dot(material.uv_row0.xyz, vec3(uv, 1.0)), dot(material.uv_row1.xyz, vec3(uv, 1.0)));
}
// Where a surface meets its own horizon, or in the pixels of a 2 x 2 block past a triangle's edge
// (where the interpolation divides by almost nothing), texture coordinates jump by enormous or
// non-finite amounts from one pixel to the next. An anisotropic filter takes its footprint from those
// jumps whatever mip level it picked: a software rasteriser walked millions of texels for one block,
// frames of minutes. Past WILD_UV_STEP repeats a pixel (the most samples any anisotropy takes) the
// filter reaches the last level, the texture's mean: such a block is biased there and reads it at the
// pixel's own position, one repeat a pixel, so the filter's footprint is a texel of that level, also
// where the steps are not finite (exponent bits all set, whatever the compiler makes of NaN). The test
// uses the block's (coarse) derivatives, so the filter stays in uniform flow.
const float WILD_UV_STEP = 16.0;
const float WILD_LEVEL_BIAS = 16.0;  // the least bias a GL allows: past the levels of any texture we make
// Compared as bit patterns with the sign cleared, which order as the magnitudes do: a step that is not
// finite (its exponent bits all set, whatever the compiler makes of NaN) lies above every finite one.
bool wild_steps(vec2 dx, vec2 dy) {
  uvec4 magnitudes = floatBitsToUint(vec4(dx, dy)) & 0x7fffffffu;
  return max(max(magnitudes.x, magnitudes.y), max(magnitudes.z, magnitudes.w)) > floatBitsToUint(WILD_UV_STEP);
}
// Where and at what bias the textures read at one set of coordinates sample: the guard above, worked
// out once for all the taps sharing those coordinates.
struct MaterialTap {
  vec2 uv;
  float bias;
};
MaterialTap material_tap(vec2 uv) {
  bool wild = wild_steps(dFdxCoarse(uv), dFdyCoarse(uv));
  return MaterialTap(wild ? gl_FragCoord.xy : uv, wild ? WILD_LEVEL_BIAS : 0.0);
}
vec4 material_texture(sampler2D t, MaterialTap tap) { return texture(t, tap.uv, tap.bias); }
vec4 material_texture(sampler2D t, vec2 uv) { return material_texture(t, material_tap(uv)); }
// The coordinates the texture of bit `texture` (of material.flags.x) samples: `first` (the material's
// from the first set) or the mesh's second set as it is; and likewise of a tap worked out for each.
vec2 texture_uv(uint texture, vec2 first, vec2 second) {
  return (material.flags.z & (texture << 16)) != 0u ? second : first;
}
MaterialTap texture_tap(uint texture, MaterialTap first, MaterialTap second) {
  return (material.flags.z & (texture << 16)) != 0u ? second : first;
}
)";

// Uniforms set per draw, declared with the same text in the vertex and fragment stages, because a
// uniform shared by two stages must have one type and one location. The rectangle holds its
// minimum corner in xy and its maximum in zw: with (0.25, 0, 0.5, 0.5) the mesh coordinate (0.5,
// 0.5) lands at (0.375, 0.25). u_joint_offset is added to each joint index, so offset 40 and index
// 3 read joints[43]. Locations 6 to 8 belong to kLighting, where the 128 lamp places starting at 8
// run up to 135; that is why the tile uniforms begin at 136.
constexpr std::string_view kDrawUniforms = R"(
layout(location = 2) uniform vec4 u_lightmap_rect;
layout(location = 3) uniform vec4 u_draw;  // x: lightmap exposure (0: none)
layout(location = 4) uniform uint u_joint_offset;
)";

// Only the members of the VsOut block: the builders wrap them in an out block for the vertex stage
// and an in block for the fragment stage. Both must list the same members or the program does not
// link, so VERTEX_COLORS and VISIBILITY_FADE have to be defined for both stages or for neither.
// The fade is flat, which hands every pixel of a triangle the exact value of its copy.
// visibility_dither() compares 16 times the fade with the pixel's rank plus a half: at 0.5 ranks 0
// to 7 stay and 8 to 15 go, at 1 all stay, at 0 none does.
constexpr std::string_view kVaryings = R"(
  vec3 world_position;
  vec3 world_normal;
  vec4 world_tangent;
  vec2 uv0;
  vec2 uv1;  // the mesh's second set as it is (a lightmap maps it into its rectangle per pixel)
#ifdef VERTEX_COLORS
  vec4 color;
#endif
#ifdef VISIBILITY_FADE
  flat float fade;
#endif
)";

// Leaves out the pixels past the copy's visibility fade in a 4x4 ordered pattern (at 0.5 every other
// pixel); the same pixels in every pass, so a prepass's depth and the shading agree.
constexpr std::string_view kVisibilityDither = R"(
#ifdef VISIBILITY_FADE
void visibility_dither() {
  const float rank[16] = float[16](0.0, 8.0, 2.0, 10.0, 12.0, 4.0, 14.0, 6.0, 3.0, 11.0, 1.0, 9.0, 15.0, 7.0, 13.0, 5.0);
  ivec2 p = ivec2(gl_FragCoord.xy) & 3;
  if (v.fade * 16.0 <= rank[p.y * 4 + p.x] + 0.5) discard;
}
#else
void visibility_dither() {}
#endif
)";

// The vertex colour at the pixel. A mesh without colours is white, and its programs hand the pixel what
// a software rasteriser's interpolation of a constant white gives: that plane is the pixel's 1 / w plane
// itself, divided by 1 / w again, which is 1 to within the last bit. So the picture is the one the
// interpolated white drew, without the colour's set-up for every triangle.
constexpr std::string_view kVertexColor = R"(
#ifdef VERTEX_COLORS
vec4 vertex_color() { return v.color; }
#else
vec4 vertex_color() {
  float w = gl_FragCoord.w;
  return vec4(w * (1.0 / w));
}
#endif
)";

// A matrix attribute takes one location per column: a_model fills 8 to 11, a_normal_matrix 12 to
// 14, and a_fade gets 15. Sixteen is the number of attributes GL guarantees, so a further
// per-vertex or per-copy input has no location left within it and would have to come from a buffer
// or be packed into an existing one. The joint matrices come from a storage buffer of open length
// at binding 4 in the storage-buffer numbering, which is separate from the uniform-block and
// texture numberings.
constexpr std::string_view kVertexInputs = R"(
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec2 a_uv0;
layout(location = 3) in vec2 a_uv1;
layout(location = 4) in vec4 a_tangent;
layout(location = 5) in vec4 a_color;
layout(location = 6) in uvec4 a_joints;
layout(location = 7) in vec4 a_weights;
// The drawn copy's placement, one entry of the frame's instance list a copy.
layout(location = 8) in mat4 a_model;
layout(location = 12) in mat3 a_normal_matrix;
#ifdef VISIBILITY_FADE
layout(location = 15) in float a_fade;
#endif
#ifdef SKINNED
layout(std430, binding = 4) readonly buffer Joints { mat4 joints[]; };
#endif
)";

// A skinned vertex ignores a_model: the weighted joint matrices replace it, so they must lead all
// the way to world space. The weights have to sum to 1, since world_position takes xyz without
// dividing by w. The normal matrix is then rebuilt as an inverse transpose, because the blend may
// scale unevenly, while the tangent follows the surface and uses the model matrix itself. Normals
// leave here unnormalised; standard_input() normalises them per pixel. extend_vertex() runs after
// the varyings are written, and gl_Position is then computed from the varying so that it follows a
// moved vertex.
constexpr std::string_view kVertexMain = R"(
// The depth prepass and the main pass must agree on every depth to the last bit.
invariant gl_Position;
void main() {
  mat4 model = a_model;
  mat3 normal_matrix = a_normal_matrix;
#ifdef SKINNED
  model = a_weights.x * joints[u_joint_offset + a_joints.x] + a_weights.y * joints[u_joint_offset + a_joints.y] +
          a_weights.z * joints[u_joint_offset + a_joints.z] + a_weights.w * joints[u_joint_offset + a_joints.w];
  normal_matrix = transpose(inverse(mat3(model)));
#endif
  vec4 world = model * vec4(a_position, 1.0);
  v.world_position = world.xyz;
  v.world_normal = normal_matrix * a_normal;
  v.world_tangent = vec4(mat3(model) * a_tangent.xyz, a_tangent.w);
  v.uv0 = a_uv0;
  v.uv1 = a_uv1;
#ifdef VERTEX_COLORS
  v.color = a_color;
#endif
#ifdef VISIBILITY_FADE
  v.fade = a_fade;
#endif
#ifdef VERTEX_EXTENSION
  extend_vertex(model, v.world_position, v.world_normal);
  gl_Position = view.view_proj * vec4(v.world_position, 1.0);
#else
  gl_Position = view.view_proj * world;
#endif
}
)";

// The record handed through the fragment stage: standard_input() fills it, extend_material() may
// change it in place, apply_lighting() works on its own copy, and extend_output() sees it last. It
// is declared ahead of the extension code because both hook signatures name it. Roughness here is
// the perceptual value; apply_lighting() clamps it to at least 0.089 and squares it, which keeps
// highlights from shrinking to nothing. Reflectance becomes the mirror reflection of a non-metal
// as 0.16 r r, so 0.5 gives 0.04. Directional shadows take their normal bias along
// geometric_normal, so a normal map does not move the lookup.
constexpr std::string_view kPbrInput = R"(
struct PbrInput {
  vec4 base_color;
  vec3 emissive;
  float emissive_exposure;   // weight: 1 scales the emissive by the exposure like light, 0 takes it as is
  float perceptual_roughness;
  float metallic;
  float reflectance;
  float clearcoat;
  float clearcoat_perceptual_roughness;
  float diffuse_transmission;  // share of the diffuse light let through from behind the surface
  float occlusion;
  vec3 N;                    // shading normal (normal map applied)
  vec3 geometric_normal;
  vec3 V;                    // towards the eye
  vec3 world_position;
  vec2 uv;                   // material texture coordinates (UV transform applied)
  vec2 uv1;                  // lightmap coordinates
  bool unlit;
  bool fog;
  bool front_facing;
};
)";

constexpr std::string_view kExtensionTextures = R"(
layout(binding = 9) uniform sampler2D ext_texture0;
layout(binding = 10) uniform sampler2D ext_texture1;
layout(binding = 11) uniform sampler2D ext_texture2;
layout(binding = 12) uniform sampler2D ext_texture3;
// The depth of the opaque scene behind this fragment; valid for blended materials whose code names it
// (soft edges where a surface meets the scene). Reversed: 1 at the near plane, 0 infinitely far.
layout(binding = 13) uniform sampler2D scene_depth;
float scene_depth_raw() { return texelFetch(scene_depth, ivec2(gl_FragCoord.xy), 0).r; }
// Distance along the view axis of a reversed depth value, in world units.
float view_distance(float raw_depth) {
  vec4 p = view.inverse_projection * vec4(0.0, 0.0, raw_depth, 1.0);
  return -p.z / p.w;
}
)";

constexpr std::string_view kNoExtension = R"(
void extend_material(inout PbrInput pbr) {}
vec4 extend_output(PbrInput pbr, vec4 lit) { return lit; }
)";

// Physically based lighting: GGX distribution, height-correlated Smith visibility, Schlick
// Fresnel and Burley diffuse; ambient light through the analytic split-sum approximation.
constexpr std::string_view kLighting = R"(
layout(binding = 5) uniform sampler2DArrayShadow shadow_maps;
layout(binding = 6) uniform sampler2D lightmap_texture;
layout(binding = 7) uniform samplerCube environment_diffuse;
layout(binding = 8) uniform samplerCube environment_specular;
const float PI = 3.141592653589793;
// A world direction turned into the environment cubes' frame by the view's quaternion; an environment
// that stands unturned reads the direction as it is (the turn's exact result there).
vec3 environment_direction(vec3 d) {
#ifdef ENVIRONMENT_TURN
  vec3 u = view.environment_turn.xyz;
  return d + 2.0 * cross(u, cross(u, d) + view.environment_turn.w * d);
#else
  return d;
#endif
}
#ifdef ONE_SUN
#define SUN_COUNT 1
#else
#define SUN_COUNT lights.counts.x
#endif

float D_GGX(float roughness, float NoH) {
  float oneMinusNoHSquared = 1.0 - NoH * NoH;
  float a = NoH * roughness;
  float k = roughness / (oneMinusNoHSquared + a * a);
  return k * k * (1.0 / PI);
}
float V_SmithGGXCorrelated(float roughness, float NoV, float NoL) {
  float a2 = roughness * roughness;
  float lambdaV = NoL * sqrt((NoV - a2 * NoV) * NoV + a2);
  float lambdaL = NoV * sqrt((NoL - a2 * NoL) * NoL + a2);
  return 0.5 / (lambdaV + lambdaL);
}
// x^5 by multiplying: a software rasteriser's pow is an exp2 of a log2, both approximated at length.
float pow5(float x) {
  float x2 = x * x;
  return x2 * x2 * x;
}
vec3 F_Schlick3(vec3 f0, float f90, float VoH) { return f0 + (f90 - f0) * pow5(1.0 - VoH); }
float F_Schlick(float f0, float f90, float VoH) { return f0 + (f90 - f0) * pow5(1.0 - VoH); }
float Fd_Burley(float roughness, float NoV, float NoL, float LoH) {
  float f90 = 0.5 + 2.0 * roughness * LoH * LoH;
  return F_Schlick(1.0, f90, NoL) * F_Schlick(1.0, f90, NoV) * (1.0 / PI);
}
vec2 F_AB(float perceptual_roughness, float NoV) {
  const vec4 c0 = vec4(-1.0, -0.0275, -0.572, 0.022);
  const vec4 c1 = vec4(1.0, 0.0425, 1.04, -0.04);
  vec4 r = perceptual_roughness * c0 + c1;
  float a004 = min(r.x * r.x, exp2(-9.28 * NoV)) * r.x + r.y;
  return vec2(-1.04, 1.04) * a004 + r.zw;
}
vec3 EnvBRDFApprox(vec3 f0, vec2 f_ab) { return f0 * f_ab.x + f_ab.y; }

struct Surface {
  vec3 diffuse_color;
  vec3 f0;
  float f90;
  float roughness;
  float NoV;
  float clearcoat;
  float clearcoat_roughness;
  float transmission;
};

float V_Kelemen(float LoH) { return 0.25 / max(LoH * LoH, 1e-5); }

vec3 light_contribution(Surface s, vec3 N, vec3 V, vec3 L, vec3 light_color) {
  vec3 H = normalize(L + V);
  float NoL = clamp(dot(N, L), 0.0, 1.0);
  float NoH = clamp(dot(N, H), 0.0, 1.0);
  float LoH = clamp(dot(L, H), 0.0, 1.0);
  vec3 specular = D_GGX(s.roughness, NoH) * V_SmithGGXCorrelated(s.roughness, s.NoV, NoL) *
                  F_Schlick3(s.f0, s.f90, LoH);
#ifdef DIFFUSE_TRANSMISSION
  vec3 diffuse = s.diffuse_color * Fd_Burley(s.roughness, s.NoV, NoL, LoH) * (1.0 - s.transmission);
#else
  vec3 diffuse = s.diffuse_color * Fd_Burley(s.roughness, s.NoV, NoL, LoH);
#endif
  vec3 lit = diffuse + specular;
#ifdef CLEARCOAT
  if (s.clearcoat > 0.0) {
    float coat_fresnel = F_Schlick(0.04, 1.0, LoH) * s.clearcoat;
    float coat = D_GGX(s.clearcoat_roughness, NoH) * V_Kelemen(LoH) * coat_fresnel;
    lit = lit * (1.0 - coat_fresnel) + coat;
  }
#endif
#ifdef DIFFUSE_TRANSMISSION
  // A thin translucent surface (a leaf) lets its transmitted share of diffuse light through from a light
  // behind it, spread evenly (Lambert) on the side seen.
  vec3 through = s.diffuse_color * (s.transmission / PI) * clamp(dot(-N, L), 0.0, 1.0);
  return (lit * NoL + through) * light_color;
#else
  return lit * NoL * light_color;
#endif
}

float distance_attenuation(float distance_squared, float inverse_range_squared) {
  float factor = distance_squared * inverse_range_squared;
  float smooth_factor = clamp(1.0 - factor * factor, 0.0, 1.0);
  return smooth_factor * smooth_factor / max(distance_squared, 0.0001);
}

float directional_shadow(int index, vec3 world_position, vec3 N) {
  vec4 at;
  if (!shadow_coords(index, world_position, N, true, at)) return 1.0;
#ifdef SHADOW_ONE_TAP
  return texture(shadow_maps, at);  // one bilinear comparison: a 2 x 2 texel footprint
#endif
  // Four bilinear comparisons a texel apart: a 3 x 3 texel footprint with soft weights.
  vec2 texel = 1.0 / vec2(textureSize(shadow_maps, 0).xy);
  float sum = texture(shadow_maps, vec4(at.xy + vec2(-0.5, -0.5) * texel, at.zw)) +
              texture(shadow_maps, vec4(at.xy + vec2(0.5, -0.5) * texel, at.zw)) +
              texture(shadow_maps, vec4(at.xy + vec2(-0.5, 0.5) * texel, at.zw)) +
              texture(shadow_maps, vec4(at.xy + vec2(0.5, 0.5) * texel, at.zw));
  return sum * 0.25;
}

#ifdef AMBIENT_OCCLUSION
layout(binding = 14) uniform sampler2D ambient_occlusion;
layout(location = 6) uniform vec2 u_target_size;
#endif
#ifdef POINT_LIGHTS
// The lamp records and tile lists are read as buffer textures: indexed by a value that differs between
// pixels, a block or storage-buffer read costs a software rasteriser a load per component and pixel,
// a texel fetch one load per pixel. Four texels a light: lights.points[i]'s members in order, of which
// the first three are read.
layout(binding = 15) uniform samplerBuffer lamp_records;
#ifdef LAMP_TILES
// The point and spot lights that may reach the pixel: its screen tile's list (see kLampTiles).
layout(binding = 16) uniform isamplerBuffer lamp_lists;
int lamp_tiles(int at) { return texelFetch(lamp_lists, at).r; }
layout(location = 136) uniform ivec4 u_lamp_tiles;  // xy: viewport origin, z: tiles across, w: entries per tile
layout(location = 137) uniform int u_lamp_tiles_start;  // 0: the opaque lists, else where the front lists start
#ifdef TESTED_COVERAGE
// The samples' depth tests run before shading, and gl_SampleMaskIn holds the samples that passed.
layout(early_fragment_tests) in;
layout(post_depth_coverage) in;
#endif
#endif
#if !defined(LAMP_TILES) || defined(LAMP_TILE_BOUNDS)
// The point and spot lights that may reach the draw, as places in the lights block.
layout(location = 7) uniform int u_point_count;
layout(location = 8) uniform int u_point_lights[128];
#endif
#endif

// The ambient and environment light of the last apply_lighting, in the picture's units: the share of
// the light that occlusion hides where it applies (direct, lightmapped and emitted light stay).
vec3 occludable_light = vec3(0.0);

vec4 apply_lighting(PbrInput pbr, float lightmap_exposure) {
#ifdef AMBIENT_OCCLUSION
  pbr.occlusion *= texture(ambient_occlusion, gl_FragCoord.xy / u_target_size).r;
#endif
  float perceptual_roughness = clamp(pbr.perceptual_roughness, 0.089, 1.0);
  Surface s;
  s.roughness = perceptual_roughness * perceptual_roughness;
  s.NoV = max(dot(pbr.N, pbr.V), 0.0001);
  s.diffuse_color = pbr.base_color.rgb * (1.0 - pbr.metallic);
  s.f0 = 0.16 * pbr.reflectance * pbr.reflectance * (1.0 - pbr.metallic) + pbr.base_color.rgb * pbr.metallic;
  s.f90 = clamp(dot(s.f0, vec3(50.0 * 0.33)), 0.0, 1.0);
  float coat_perceptual_roughness = clamp(pbr.clearcoat_perceptual_roughness, 0.089, 1.0);
  s.clearcoat = pbr.clearcoat;
  s.clearcoat_roughness = coat_perceptual_roughness * coat_perceptual_roughness;
  s.transmission = clamp(pbr.diffuse_transmission, 0.0, 1.0);

  vec3 direct = vec3(0.0);
  for (int i = 0; i < SUN_COUNT; ++i) {
#ifdef SHADOWS
    float shadow = directional_shadow(i, pbr.world_position, pbr.geometric_normal);
#else
    float shadow = 1.0;
#endif
    direct += light_contribution(s, pbr.N, pbr.V, lights.directional[i].direction_to_light.xyz,
                                 lights.directional[i].color.rgb) * shadow;
  }
#ifdef POINT_LIGHTS
#ifdef LAMP_TILES
  ivec2 lamp_tile = (ivec2(gl_FragCoord.xy) - u_lamp_tiles.xy) / LAMP_TILE;
  int lamp_list = u_lamp_tiles_start + (lamp_tile.y * u_lamp_tiles.z + lamp_tile.x) * u_lamp_tiles.w;
  // A list holds at most the frame's lamps: the bound keeps the loop finite whatever the memory holds.
  int lamp_count = clamp(lamp_tiles(lamp_list), 0, lights.counts.y);
#ifdef LAMP_TILE_BOUNDS
  // A multisampled pixel is shaded once, at a point of its surface that may lie off the depths its
  // samples hold (past the surface's edge, along a steep slope): the tile's list is sure to hold every
  // lamp reaching that point only within the list's view-depth bounds. Outside them, or where the
  // draw's own list is the shorter, the draw's list serves. A pixel the surface does not show (hidden,
  // or outside it in a block a software rasteriser shades whole, where its point lies anywhere) keeps
  // the tile's list: its colour is dropped, and the block's loop is not lengthened for it.
  float lamp_view_z = (view.view_matrix * vec4(pbr.world_position, 1.0)).z;
#ifdef TESTED_COVERAGE
  bool lamp_shown = gl_SampleMaskIn[0] != 0;
#else
  const bool lamp_shown = true;
#endif
  bool tile_lamps = !lamp_shown || (lamp_view_z >= intBitsToFloat(lamp_tiles(lamp_list + 1)) &&
                                    lamp_view_z <= intBitsToFloat(lamp_tiles(lamp_list + 2)) &&
                                    lamp_count <= u_point_count);
  lamp_count = tile_lamps ? lamp_count : u_point_count;
#define LAMP(k) (tile_lamps ? lamp_tiles(lamp_list + 3 + (k)) : u_point_lights[k])
#else
#define LAMP(k) lamp_tiles(lamp_list + 1 + (k))
#endif
#else
  int lamp_count = u_point_count;
#define LAMP(k) u_point_lights[k]
#endif
  for (int k = 0; k < lamp_count; ++k) {
    int record = LAMP(k) * 4;
    vec4 position_cone_scale = texelFetch(lamp_records, record);
    vec3 to_light = position_cone_scale.xyz - pbr.world_position;
    float d2 = dot(to_light, to_light);
    vec4 color_inverse_range_squared = texelFetch(lamp_records, record + 1);
    float inverse_range_squared = color_inverse_range_squared.w;
    // Past its range a light adds exactly nothing: skip its shading.
    if (d2 * inverse_range_squared >= 1.0) continue;
    float attenuation = distance_attenuation(d2, inverse_range_squared);
    vec3 L = to_light * inversesqrt(max(d2, 1e-8));
    // Every light's cone fade, a point light's exactly 1: cheaper than a branch, whose sides a software
    // rasteriser runs both, and a fourth fetch.
    vec4 spot = texelFetch(lamp_records, record + 2);
    float cone = clamp(dot(-L, spot.xyz) * position_cone_scale.w + spot.w, 0.0, 1.0);
    attenuation *= cone * cone;
    direct += light_contribution(s, pbr.N, pbr.V, L, color_inverse_range_squared.rgb) * attenuation;
  }
#endif

  vec3 diffuse_ambient = EnvBRDFApprox(s.diffuse_color, F_AB(1.0, s.NoV));
  vec3 specular_ambient = EnvBRDFApprox(s.f0, F_AB(perceptual_roughness, s.NoV));
  vec3 occludable = (diffuse_ambient + specular_ambient) * lights.ambient.rgb * pbr.occlusion;
#ifdef ENVIRONMENT
  {
    vec3 R = environment_direction(reflect(-pbr.V, pbr.N));
    // The diffuse cube holds the irradiance of each direction, already as smooth as it gets: it is read
    // at its first level, without the footprint a cube's derivatives would cost for every pixel.
    vec3 turned_N = environment_direction(pbr.N);
    vec3 irradiance = textureLod(environment_diffuse, turned_N, 0.0).rgb;
#ifdef DIFFUSE_TRANSMISSION
    // The turn is linear and negating is exact: the back's direction is the front's negated, to the bit.
    if (s.transmission > 0.0) irradiance = mix(irradiance, textureLod(environment_diffuse, -turned_N, 0.0).rgb, s.transmission);
#endif
    vec3 radiance = textureLod(environment_specular, R, perceptual_roughness * max(view.globals.z - 1.0, 0.0)).rgb;
    occludable += (diffuse_ambient * irradiance + specular_ambient * radiance) * view.globals.y * pbr.occlusion;
  }
#endif
  vec3 indirect = occludable;
#ifdef LIGHTMAP
  indirect += texture(lightmap_texture, pbr.uv1).rgb * lightmap_exposure * s.diffuse_color;
#endif
#ifdef CLEARCOAT
  if (s.clearcoat > 0.0) {
    // The coat reflects the surroundings at its own roughness and dims what lies below by as much.
    float coat_fresnel = F_Schlick(0.04, 1.0, s.NoV) * s.clearcoat;
    vec3 coat_ambient = EnvBRDFApprox(vec3(0.04), F_AB(coat_perceptual_roughness, s.NoV)) * s.clearcoat;
    vec3 coat = coat_ambient * lights.ambient.rgb * pbr.occlusion;
#ifdef ENVIRONMENT
    vec3 coat_radiance = textureLod(environment_specular, environment_direction(reflect(-pbr.V, pbr.N)),
                                    coat_perceptual_roughness * max(view.globals.z - 1.0, 0.0)).rgb;
    coat += coat_ambient * coat_radiance * view.globals.y * pbr.occlusion;
#endif
    indirect = indirect * (1.0 - coat_fresnel) + coat;
    occludable = occludable * (1.0 - coat_fresnel) + coat;
  }
#endif
  float exposure = view.camera_position.w;
  occludable_light = occludable * exposure;
  vec3 emissive = pbr.emissive * mix(1.0, exposure, pbr.emissive_exposure);
  return vec4((direct + indirect) * exposure + emissive, pbr.base_color.a);
}

// Compiled only with FOG, which the camera's fog turns on; its falloff and sunlit scattering are
// chosen when compiling (FOG_EXPONENTIAL, FOG_EXPONENTIAL_SQUARED, FOG_ATMOSPHERIC, FOG_LIGHT).
vec4 apply_fog(vec4 color, vec3 world_position) {
  vec3 to_fragment = world_position - view.camera_position.xyz;
  float distance = length(to_fragment);
  vec3 fog_color = view.fog_color.rgb;
#ifdef FOG_LIGHT
  vec3 dir = to_fragment / max(distance, 1e-6);
  vec3 scattering = vec3(0.0);
  for (int i = 0; i < SUN_COUNT; ++i) {
    scattering += pow(max(dot(dir, lights.directional[i].direction_to_light.xyz), 0.0), view.fog_params.w) *
                  lights.directional[i].color.rgb * view.camera_position.w;
  }
  fog_color += scattering * view.fog_light_color.rgb;
#endif
#if defined(FOG_ATMOSPHERIC)
  vec3 extinction = exp(-distance * view.fog_extinction.rgb);
  vec3 inscattering = exp(-distance * view.fog_inscattering.rgb);
  return vec4(color.rgb * extinction + fog_color * (1.0 - inscattering) * view.fog_color.a, color.a);
#else
#if defined(FOG_EXPONENTIAL)
  float intensity = 1.0 - 1.0 / exp(distance * view.fog_params.y);
#elif defined(FOG_EXPONENTIAL_SQUARED)
  float d = distance * view.fog_params.y;
  float intensity = 1.0 - 1.0 / exp(d * d);
#else
  float intensity = 1.0 - clamp((view.fog_params.z - distance) / (view.fog_params.z - view.fog_params.y), 0.0, 1.0);
#endif
  return vec4(mix(color.rgb, fog_color, intensity * view.fog_color.a), color.a);
#endif
}
)";

// The order inside matters. A back face flips its normal before the tangent frame is built, and
// parallax moves pbr.uv before any tap is worked out from it. The occludable share is fogged
// before lit is overwritten, since it is the difference of two fogged values. Alpha is tested
// first and only then forced to 1 for opaque and masked surfaces. Blending gets colour already
// multiplied by alpha: (0.8, 0.4, 0.2, 0.5) leaves as (0.4, 0.2, 0.1, 0.5) in blend mode and with
// alpha 0 in add mode, while premultiplied colour passes unchanged.
constexpr std::string_view kFragmentMain = R"(
layout(location = 0) out vec4 out_color;
#ifdef SURFACE_NORMALS
// The opaque pass's second target: the surface as the screen-space passes after it read it.
layout(location = 1) out vec4 out_surface;
#endif
#ifdef OCCLUDABLE_LIGHT
// Its third: the share of out_color the ambient occlusion, computed after this pass, darkens.
layout(location = 2) out vec4 out_occludable;
#endif

// Tangent frame from screen-space derivatives, for meshes without tangents.
mat3 derivative_frame(vec3 N, vec3 p, vec2 uv) {
  vec3 dp1 = dFdx(p), dp2 = dFdy(p);
  vec2 duv1 = dFdx(uv), duv2 = dFdy(uv);
  vec3 dp2perp = cross(dp2, N), dp1perp = cross(N, dp1);
  vec3 T = dp2perp * duv1.x + dp1perp * duv2.x;
  vec3 B = dp2perp * duv1.y + dp1perp * duv2.y;
  float invmax = inversesqrt(max(dot(T, T), dot(B, B)));
  return mat3(T * invmax, B * invmax, N);
}

#ifdef PARALLAX
// The texture coordinates where the view ray through `uv` meets the depth map. Vt: towards the eye in
// the tangent frame. The ray steps down through layers of equal depth (more the more grazing the view)
// until it passes below the map; Occlusion then interpolates between the last two layers, Relief
// halves the last step `steps` times. Sampled with the pixel's own gradients, so the loop may branch.
vec2 parallax_uv(vec2 uv, vec3 Vt) {
  if (Vt.z <= 0.0) return uv;
  float layers = max(ceil(mix(material.uv_row1.w, material.uv_row1.w * 0.25, Vt.z)), 1.0);
  float layer_depth = 1.0 / layers;
  vec2 step_uv = Vt.xy / max(Vt.z, 0.05) * material.uv_row0.w * layer_depth;
  vec2 dx = dFdx(uv), dy = dFdy(uv);
  vec2 at = uv;
  float ray = 0.0;
  float depth = textureGrad(depth_map_texture, at, dx, dy).r;
  for (int i = 0; i < int(layers) && ray < depth; ++i) {
    at -= step_uv;
    ray += layer_depth;
    depth = textureGrad(depth_map_texture, at, dx, dy).r;
  }
  if (ray == 0.0) return uv;  // the map's top lies on the surface here
  int steps = int((material.flags.z >> 8) & 255u);  // relief steps; 0: occlusion
  vec2 above_uv = at + step_uv;
  float above_ray = ray - layer_depth;
  if (steps == 0) {
    float below_gap = depth - ray;  // not above 0: the ray has passed below the map
    float above_gap = textureGrad(depth_map_texture, above_uv, dx, dy).r - above_ray;
    float w = below_gap / min(below_gap - above_gap, -1e-6);
    return mix(at, above_uv, clamp(w, 0.0, 1.0));
  }
  for (int k = 0; k < steps; ++k) {
    vec2 mid_uv = (at + above_uv) * 0.5;
    float mid_ray = (ray + above_ray) * 0.5;
    if (textureGrad(depth_map_texture, mid_uv, dx, dy).r > mid_ray) {
      above_uv = mid_uv;
      above_ray = mid_ray;
    } else {
      at = mid_uv;
      ray = mid_ray;
    }
  }
  return (at + above_uv) * 0.5;
}
#endif

PbrInput standard_input() {
  PbrInput pbr;
  uint textures = material.flags.x;
  uint switches = material.flags.z;
  pbr.uv = material_uv(v.uv0);
  pbr.uv1 = u_lightmap_rect.xy + v.uv1 * (u_lightmap_rect.zw - u_lightmap_rect.xy);
  pbr.front_facing = gl_FrontFacing;
  pbr.world_position = v.world_position;
  pbr.V = normalize(view.camera_position.xyz - v.world_position);
  if (view.projection[3][3] == 1.0) pbr.V = normalize(view.inverse_view[2].xyz);  // orthographic
  vec3 N = normalize(v.world_normal);
#ifdef DOUBLE_SIDED
  if (!gl_FrontFacing) N = -N;
#endif
  pbr.geometric_normal = N;
#if defined(NORMAL_MAP) || defined(PARALLAX)
#ifdef MESH_TANGENTS
  vec3 T = normalize(v.world_tangent.xyz - N * dot(N, v.world_tangent.xyz));
  vec3 B = cross(N, T) * v.world_tangent.w;
#ifdef DOUBLE_SIDED
  if (!gl_FrontFacing) { T = -T; B = -B; }
#endif
  mat3 tbn = mat3(T, B, N);
#else
  mat3 tbn = derivative_frame(N, v.world_position, v.uv0);
#endif
#endif
#ifdef PARALLAX
  pbr.uv = parallax_uv(pbr.uv, pbr.V * tbn);
#endif
#if defined(FIRST_COORDINATES)
  // Every tap reads the first set: the guard once for them all.
  MaterialTap first_tap = material_tap(pbr.uv);
#define MATERIAL_TAP(bit) first_tap
#elif defined(BASE_TEXTURE) + defined(EMISSIVE_TEXTURE) + defined(METALLIC_ROUGHNESS_TEXTURE) + defined(NORMAL_MAP) + \
        (defined(OCCLUSION_TEXTURE) && !(defined(OCCLUSION_IN_METALLIC_ROUGHNESS) && defined(METALLIC_ROUGHNESS_TEXTURE))) >= 3
  // Three taps or more: the guard once for each set of coordinates rather than once a tap.
  MaterialTap first_tap = material_tap(pbr.uv), second_tap = material_tap(v.uv1);
#define MATERIAL_TAP(bit) texture_tap(bit, first_tap, second_tap)
#else
  // Fewer taps, some at the second set: a guard for each tap costs no more than one for each set.
#define MATERIAL_TAP(bit) texture_uv(bit, pbr.uv, v.uv1)
#endif
  pbr.base_color = material.base_color * vertex_color();
#ifdef BASE_TEXTURE
  pbr.base_color *= material_texture(base_color_texture, MATERIAL_TAP(1u));
#endif
  pbr.emissive = material.emissive.rgb;
  pbr.emissive_exposure = material.emissive.a;
#ifdef EMISSIVE_TEXTURE
  pbr.emissive *= material_texture(emissive_texture, MATERIAL_TAP(2u)).rgb;
#endif
  pbr.perceptual_roughness = material.params.x;
  pbr.metallic = material.params.y;
  pbr.reflectance = material.params.z;
  vec2 clearcoat = unpackHalf2x16(material.flags.w);
  pbr.clearcoat = clearcoat.x;
  pbr.clearcoat_perceptual_roughness = clearcoat.y;
  pbr.diffuse_transmission = material.extra.x;
#ifdef METALLIC_ROUGHNESS_TEXTURE
  vec4 mr = material_texture(metallic_roughness_texture, MATERIAL_TAP(4u));
  pbr.perceptual_roughness *= mr.g;
  pbr.metallic *= mr.b;
#endif
#if defined(OCCLUSION_IN_METALLIC_ROUGHNESS) && defined(METALLIC_ROUGHNESS_TEXTURE)
  pbr.occlusion = mr.r;  // one picture, one fetch
#elif defined(OCCLUSION_TEXTURE)
  pbr.occlusion = material_texture(occlusion_texture, MATERIAL_TAP(16u)).r;
#else
  pbr.occlusion = 1.0;
#endif
#ifdef NORMAL_MAP
  vec3 Nt = material_texture(normal_map_texture, MATERIAL_TAP(8u)).rgb * 2.0 - 1.0;
#ifdef TWO_CHANNEL_NORMAL_MAP
  Nt.z = sqrt(max(1.0 - dot(Nt.xy, Nt.xy), 0.0));
#endif
  if ((switches & FLAG_FLIP_NORMAL_Y) != 0u) Nt.y = -Nt.y;
  N = normalize(tbn * Nt);
#endif
  pbr.N = N;
#ifdef UNLIT
  pbr.unlit = true;
#else
  pbr.unlit = false;
#endif
#ifdef FOG
  pbr.fog = true;
#else
  pbr.fog = false;
#endif
  return pbr;
}

void main() {
  visibility_dither();
  PbrInput pbr = standard_input();
  extend_material(pbr);
  uint alpha_mode = material.flags.y;
#ifdef ALPHA_MASK
  if (pbr.base_color.a < material.params.w) discard;
#endif
  if (alpha_mode == MODE_MASK || alpha_mode == MODE_OPAQUE) pbr.base_color.a = 1.0;
#ifdef UNLIT
  vec4 lit = pbr.base_color;
#else
  vec4 lit = apply_lighting(pbr, u_draw.x);
#endif
#ifdef OCCLUDABLE_LIGHT
  vec3 occludable = occludable_light;
#endif
#ifdef FOG
#ifdef OCCLUDABLE_LIGHT
  // The fog is affine in the light it covers: what it leaves of the occludable share is the difference.
  occludable = apply_fog(lit, pbr.world_position).rgb - apply_fog(vec4(lit.rgb - occludable, lit.a), pbr.world_position).rgb;
#endif
  lit = apply_fog(lit, pbr.world_position);
#endif
  lit = extend_output(pbr, lit);
  if (alpha_mode == MODE_BLEND || alpha_mode == MODE_MULTIPLY) {
    lit.rgb *= lit.a;
  } else if (alpha_mode == MODE_ADD) {
    lit = vec4(lit.rgb * lit.a, 0.0);
  }
  out_color = lit;
#ifdef SURFACE_NORMALS
  out_surface = packed_surface(pbr.geometric_normal);
#endif
#ifdef OCCLUDABLE_LIGHT
  out_occludable = vec4(occludable, 0.0);
#endif
}
)";

// One invocation per tile of kLampTile x kLampTile pixels of the camera's viewport, after the opaque
// depth is laid. Two lists per tile, each in the lights block's order (entry 0: the count): the
// opaque list, of the point and spot lights reaching the box its drawn depths bound (where the
// prepass's surfaces are shaded), and after all the opaque lists the front list, for surfaces drawn
// over that depth (masked and blended ones), of those reaching the box from the near plane to its
// farthest drawn depth (every light where the tile shows the clear colour anywhere). A light left out
// adds exactly nothing to any such pixel (it is past its range there, or a spot light's cone misses
// the box): the picture is the draw lists'.
// Multisampled (MULTISAMPLED), the depths are every sample's, and entries 1 and 2 of a list hold the
// view-space depths (z) its box spans: the shading programs check their shading point against them.
constexpr std::string_view kLampTiles = R"(
layout(local_size_x = 8) in;  // eight tiles of a row side by side
#ifdef MULTISAMPLED
layout(binding = 0) uniform sampler2DMS depth_texture;
#define LIST_HEAD 3
#else
layout(binding = 0) uniform sampler2D depth_texture;
#define LIST_HEAD 1
#endif
layout(std430, binding = 6) writeonly buffer LampTiles { int lamp_tiles[]; };
layout(location = 0) uniform ivec4 u_tiles;  // xy: viewport origin in pixels, z: tiles across, w: entries per tile
layout(location = 1) uniform ivec3 u_size;   // xy: the viewport's size in pixels, z: where the front lists start

void set_bounds(int list, float low_z, float high_z) {
#ifdef MULTISAMPLED
  lamp_tiles[list + 1] = floatBitsToInt(low_z);
  lamp_tiles[list + 2] = floatBitsToInt(high_z);
#endif
}

// Whether a spot light's cone (apex and world direction of its axis, its fade's scale and offset) meets a
// view-space sphere. The fade is 0 where the cosine of the angle off the axis is at most cos_outer =
// -offset / scale: a spot light adds exactly nothing there. The sphere misses the cone when it lies
// wholly behind the apex or farther off the cone's side than its radius (the distance to the side's
// line never exceeds the distance to the cone). Cones of a half-angle of 90 degrees and more meet all.
bool cone_meets(vec3 apex, vec3 direction, vec2 fade, vec3 middle, float radius) {
  float cos_outer = -fade.y / fade.x;
  if (cos_outer <= 0.0) return true;
  vec3 axis = normalize(mat3(view.view_matrix) * direction);
  vec3 to_middle = middle - apex;
  float along = dot(to_middle, axis);
  float across = sqrt(max(dot(to_middle, to_middle) - along * along, 0.0));
  float sin_outer = sqrt(max(1.0 - cos_outer * cos_outer, 0.0));
  return along >= -radius && across * cos_outer - along * sin_outer <= radius;
}

// Lists at `list` the lights reaching the view-space box of the tile between two depths (a spot light
// only where its cone meets the box's sphere).
void list_lamps(int list, ivec2 corner, ivec2 end, float near_depth, float far_depth) {
#ifdef MULTISAMPLED
  // A little deeper than the samples' depths: a shading point inside them, where they lie on one
  // plane, is rounded a little differently from the depths.
  near_depth *= 1.0 + 1e-4;
  far_depth *= 1.0 - 1e-4;
#endif
  vec2 low_ndc = vec2(corner) / vec2(u_size.xy) * 2.0 - 1.0;
  vec2 high_ndc = vec2(end) / vec2(u_size.xy) * 2.0 - 1.0;
  vec3 low = vec3(1e30), high = vec3(-1e30);
  vec3 corners[8];
  for (int k = 0; k < 8; ++k) {
    vec4 ndc = vec4((k & 1) != 0 ? high_ndc.x : low_ndc.x, (k & 2) != 0 ? high_ndc.y : low_ndc.y,
                    (k & 4) != 0 ? near_depth : far_depth, 1.0);
    vec4 p = view.inverse_projection * ndc;
    corners[k] = p.xyz / p.w;
    low = min(low, corners[k]);
    high = max(high, corners[k]);
  }
  // The sphere about the box's middle through the farthest of the tile's eight corners, for the cones.
  vec3 middle = (low + high) * 0.5;
  float bound = 0.0;
  for (int k = 0; k < 8; ++k) bound = max(bound, distance(corners[k], middle));
  // As much more as the reach is given below.
  bound = bound * 1.01 + 0.01;
  int count = 0;
  for (int i = 0; i < lights.counts.y; ++i) {
    vec3 centre = (view.view_matrix * vec4(lights.points[i].position_cone_scale.xyz, 1.0)).xyz;
    // A little more than the reach: the box comes from depths, the shading from interpolated positions.
    float reach = inversesqrt(lights.points[i].color_inverse_range_squared.w) * 1.01 + 0.01;
    vec3 outside = max(max(low - centre, centre - high), vec3(0.0));
    bool reached = dot(outside, outside) < reach * reach;
    vec4 spot = lights.points[i].spot_params;
    if (reached && spot.x > 0.0) reached = cone_meets(centre, lights.points[i].spot_direction.xyz, spot.xy, middle, bound);
    if (reached) {
      lamp_tiles[list + LIST_HEAD + count] = i;
      ++count;
    }
  }
  lamp_tiles[list] = count;
  set_bounds(list, low.z, high.z);
}

void main() {
  ivec2 tile = ivec2(gl_GlobalInvocationID.xy);
  if (tile.x >= u_tiles.z) return;
  ivec2 corner = tile * LAMP_TILE;
  ivec2 end = min(corner + LAMP_TILE, u_size.xy);
  // Reversed depth: larger is nearer, 0 where nothing was drawn.
  float near_depth = 0.0, far_depth = 1.0, cleared = 0.0;
#ifdef MULTISAMPLED
  int samples = textureSamples(depth_texture);
#else
  const int samples = 1;
#endif
  for (int y = corner.y; y < end.y; ++y) {
    for (int x = corner.x; x < end.x; ++x) {
      for (int k = 0; k < samples; ++k) {
#ifdef MULTISAMPLED
        float d = texelFetch(depth_texture, u_tiles.xy + ivec2(x, y), k).r;
#else
        float d = texelFetch(depth_texture, u_tiles.xy + ivec2(x, y), 0).r;
#endif
        near_depth = max(near_depth, d);
        far_depth = min(far_depth, d > 0.0 ? d : 1.0);
        cleared = d > 0.0 ? cleared : 1.0;
      }
    }
  }
  int list = (tile.y * u_tiles.z + tile.x) * u_tiles.w;
  if (near_depth > 0.0) {
    list_lamps(list, corner, end, near_depth, far_depth);
  } else {
    lamp_tiles[list] = 0;
    set_bounds(list, 3e38, -3e38);  // nothing laid: no shading point is inside
  }
  int front = u_size.z + list;
  if (cleared > 0.0) {
    for (int i = 0; i < lights.counts.y; ++i) lamp_tiles[front + LIST_HEAD + i] = i;
    lamp_tiles[front] = lights.counts.y;
    set_bounds(front, -3e38, 3e38);
  } else {
    list_lamps(front, corner, end, 1.0, far_depth);
  }
}
)";

// Writes no colour: the pass exists for the depth the rasteriser stores, and the shader's one
// effect is to discard. Without ALPHA_MASK and VISIBILITY_FADE nothing is discarded and main()
// does no work. The masked test multiplies the same factors as standard_input() and uses the same
// strict comparison: material alpha 0.8, vertex alpha 1 and texture alpha 0.5 make 0.4, dropped at
// a cutoff of 0.5, whereas a product equal to the cutoff stays. The texture is read through
// material_texture(), so the guard against wild coordinate steps holds here too.
constexpr std::string_view kShadowMain = R"(
void main() {
  visibility_dither();
#ifdef ALPHA_MASK
  float alpha = material.base_color.a * vertex_color().a;
#if defined(BASE_TEXTURE) && defined(FIRST_COORDINATES)
  alpha *= material_texture(base_color_texture, material_uv(v.uv0)).a;
#elif defined(BASE_TEXTURE)
  alpha *= material_texture(base_color_texture, texture_uv(1u, material_uv(v.uv0), v.uv1)).a;
#endif
  if (alpha < material.params.w) discard;
#endif
}
)";

// What the screen-space passes read of an opaque surface: its view-space normal (the geometric one)
// and, in alpha, its perceptual roughness r (0 .. 0.999; 1 for unlit surfaces, which never reflect)
// plus twice its metallic in thirds, r + 2 * round(3 m).
constexpr std::string_view kSurfacePacking = R"(
vec4 packed_surface(vec3 world_normal) {
  float roughness = (material.flags.z & FLAG_UNLIT) != 0u ? 1.0 : clamp(material.params.x, 0.0, 0.999);
  return vec4(normalize(mat3(view.view_matrix) * world_normal),
              roughness + 2.0 * round(clamp(material.params.y, 0.0, 1.0) * 3.0));
}
)";

// Screen-space ambient occlusion at half size: samples in the hemisphere around each surface point,
// each counted as occluded when the scene's depth there lies in front of it by less than the
// assumed thickness of objects.
constexpr std::string_view kAmbientOcclusion = R"(
in vec2 uv;
layout(location = 0) out vec4 out_ao;
layout(binding = 0) uniform sampler2D scene_depth;
layout(binding = 1) uniform sampler2D scene_normals;
layout(location = 0) uniform vec2 u_target_size;
layout(location = 1) uniform vec4 u_settings;  // radius, intensity, thickness, samples

vec3 view_position(vec2 pixel, float depth) {
  vec2 ndc = (pixel - view.viewport.xy) / view.viewport.zw * 2.0 - 1.0;
  vec4 p = view.inverse_projection * vec4(ndc, depth, 1.0);
  return p.xyz / p.w;
}

void main() {
  // Positions are rebuilt at the centres of the depth texels they were read from.
  vec2 pixel = floor(uv * u_target_size) + 0.5;
  float depth = texelFetch(scene_depth, ivec2(pixel), 0).r;
  if (depth <= 0.0) { out_ao = vec4(1.0); return; }  // the sky: nothing to occlude
  vec3 P = view_position(pixel, depth);
  vec3 N = normalize(texelFetch(scene_normals, ivec2(pixel), 0).xyz);
  vec3 T = normalize(abs(N.y) < 0.99 ? cross(N, vec3(0.0, 1.0, 0.0)) : cross(N, vec3(1.0, 0.0, 0.0)));
  vec3 B = cross(N, T);
  float noise = fract(52.9829189 * fract(dot(pixel, vec2(0.06711056, 0.00583715))));
  int samples = int(u_settings.w);
  float occluded = 0.0;
  for (int i = 0; i < samples; ++i) {
    float t = (float(i) + 0.5) / float(samples);
    float phi = float(i) * 2.39996323 + noise * 6.2831853;
    float cos_theta = 1.0 - t;
    float sin_theta = sqrt(1.0 - cos_theta * cos_theta);
    float scale = mix(0.1, 1.0, t * t);
    vec3 k = vec3(cos(phi) * sin_theta, sin(phi) * sin_theta, cos_theta) * scale * u_settings.x;
    vec3 S = P + T * k.x + B * k.y + N * k.z;
    vec4 clip = view.projection * vec4(S, 1.0);
    vec2 sample_pixel = floor((clip.xy / clip.w * 0.5 + 0.5) * view.viewport.zw + view.viewport.xy) + 0.5;
    if (any(lessThan(sample_pixel, vec2(0.0))) || any(greaterThanEqual(sample_pixel, u_target_size))) continue;
    float scene = texelFetch(scene_depth, ivec2(sample_pixel), 0).r;
    float scene_z = view_position(sample_pixel, scene).z;
    float in_front = scene_z - S.z;  // how far the scene's surface lies in front of the sample
    if (in_front > 0.02 * u_settings.x && in_front < u_settings.z + u_settings.x) occluded += 1.0;
  }
  out_ao = vec4(vec3(clamp(1.0 - u_settings.y * occluded / float(max(samples, 1)), 0.0, 1.0)), 1.0);
}
)";

// A 4 x 4 box blur that hides the noise of the occlusion samples.
constexpr std::string_view kAmbientOcclusionBlur = R"(
in vec2 uv;
layout(location = 0) out vec4 out_ao;
layout(binding = 0) uniform sampler2D source;
void main() {
  vec2 texel = 1.0 / vec2(textureSize(source, 0));
  float sum = 0.0;
  for (int y = -2; y < 2; ++y) {
    for (int x = -2; x < 2; ++x) sum += texture(source, uv + (vec2(x, y) + 0.5) * texel).r;
  }
  out_ao = vec4(vec3(sum / 16.0), 1.0);
}
)";

// The occlusion taken from the opaque surfaces' ambient and environment light: drawn with
// reverse-subtract blending over the picture, it removes the share the occlusion hides.
constexpr std::string_view kOccludedLight = R"(
layout(location = 0) out vec4 out_color;
layout(binding = 0) uniform sampler2D occlusion;
layout(binding = 1) uniform sampler2D occludable;
layout(location = 0) uniform vec2 u_target_size;
void main() {
  float kept = texture(occlusion, gl_FragCoord.xy / u_target_size).r;
  out_color = vec4(texelFetch(occludable, ivec2(gl_FragCoord.xy), 0).rgb * (1.0 - kept), 0.0);
}
)";

// Draws one oversized triangle from the vertex index alone, with no vertex attributes: indices 0,
// 1 and 2 give p = (0, 0), (2, 0) and (0, 2), which land at (-1, -1), (3, -1) and (-1, 3) in clip
// space. The part inside the viewport is exactly the full picture, with uv running from 0 to 1
// across it. One triangle rather than two leaves no diagonal along which pixel blocks would be
// shaded twice. The draw call must ask for three vertices starting at index 0.
constexpr std::string_view kFullscreenVertex = R"(
out vec2 uv;
void main() {
  vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
  uv = p;
  gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
)";

// The tonemapping and grading pass. A software rasteriser runs both sides of every branch and pays
// for every operation in every pixel, so each operator, the tonal sections, the hue turn, a
// post-saturation other than 1 and the bloom are compiled in only where used (OPERATOR, SECTIONS with
// SECTION_STEPS, HUE, SATURATION, BLOOM), and the exposure and white balance come as one factor per
// channel; the source is read texel for texel.
constexpr std::string_view kTonemap = R"(
layout(location = 0) out vec4 out_color;
layout(binding = 0) uniform sampler2D source;
layout(binding = 1) uniform sampler3D tonemap_lut;
layout(location = 1) uniform vec4 u_global;        // unused, post-saturation, unused, lut size
layout(location = 2) uniform vec3 u_scale;          // 2^exposure x the white balance's channel factors
#ifdef HUE
layout(location = 3) uniform mat3 u_hue;            // turn about the grey axis
#endif
#ifdef SECTIONS
layout(location = 4) uniform vec2 u_midtones;       // luminance range of the midtones
layout(location = 5) uniform vec4 u_sections[3];    // shadows, midtones, highlights: saturation, contrast, gamma, gain
layout(location = 8) uniform vec3 u_lift;           // lift of the three sections
#endif
#ifdef BLOOM
layout(binding = 2) uniform sampler2D bloom_light;  // the blurred light, weighed by its share
layout(location = 9) uniform float u_keep;          // the picture's share: 1 - the blurred light's
layout(location = 10) uniform vec4 u_bloom_place;   // pixel centre to the level in its texture: scale, offset
#endif

float luminance(vec3 c) { return dot(c, vec3(0.2126, 0.7152, 0.0722)); }

#if OPERATOR == 3
vec3 aces_fitted(vec3 color) {
  const mat3 input_matrix = mat3(0.59719, 0.07600, 0.02840, 0.35458, 0.90834, 0.13383, 0.04823, 0.01566, 0.83777);
  const mat3 output_matrix = mat3(1.60475, -0.10208, -0.00327, -0.53108, 1.10813, -0.07276, -0.07367, -0.00605, 1.07602);
  vec3 v = input_matrix * color;
  vec3 a = v * (v + 0.0245786) - 0.000090537;
  vec3 b = v * (0.983729 * v + 0.4329510) + 0.238081;
  return clamp(output_matrix * (a / b), 0.0, 1.0);
}
#endif

#if OPERATOR == 4
vec3 agx(vec3 color) {
  const mat3 inset = mat3(0.842479062253094, 0.0423282422610123, 0.0423756549057051, 0.0784335999999992,
                          0.878468636469772, 0.0784336, 0.0792237451477643, 0.0791661274605434, 0.879142973793104);
  const mat3 outset = mat3(1.19687900512017, -0.0528968517574562, -0.0529716355144438, -0.0980208811401368,
                           1.15190312990417, -0.0980434501171241, -0.0990297440797205, -0.0989611768448433,
                           1.15107367264116);
  const float min_ev = -12.47393, max_ev = 4.026069;
  vec3 x = clamp(log2(max(inset * color, vec3(1e-10))), min_ev, max_ev);
  x = (x - min_ev) / (max_ev - min_ev);
  vec3 x2 = x * x, x4 = x2 * x2;
  x = 15.5 * x4 * x2 - 40.14 * x4 * x + 31.96 * x4 - 6.868 * x2 * x + 0.4298 * x2 + 0.1191 * x - 0.00232;
  return pow(clamp(outset * x, 0.0, 1.0), vec3(2.2));
}
#endif

#if OPERATOR == 5
// The volume is indexed by x / (x + 1) of each channel, texel centres at the ends.
vec3 lut_lookup(vec3 color) {
  float n = u_global.w;
  vec3 u = color / (1.0 + color);
  return texture(tonemap_lut, u * ((n - 1.0) / n) + 0.5 / n).rgb;
}
#endif

#ifdef SECTIONS
// A section's steps are compiled in only where its values differ from doing nothing (SECTION_STEPS:
// saturation, contrast, gamma, gain with lift, for the shadows, midtones and highlights in turn).
const bool section_steps[12] = bool[](SECTION_STEPS);
vec3 grade_section(vec3 c, vec4 p, float lift, int section) {
  if (section_steps[section * 4]) c = max(mix(vec3(luminance(c)), c, p.x), vec3(0.0));
  if (section_steps[section * 4 + 1]) c = 0.18 * pow(c / 0.18, vec3(p.y));
  if (section_steps[section * 4 + 3]) c = max(c * p.w + lift, vec3(0.0));
  if (section_steps[section * 4 + 2]) c = pow(c, vec3(1.0 / max(p.z, 1e-3)));
  return c;
}
#endif

void main() {
  vec4 hdr = texelFetch(source, ivec2(gl_FragCoord.xy), 0);
#ifdef BLOOM
  hdr.rgb = hdr.rgb * u_keep + texture(bloom_light, gl_FragCoord.xy * u_bloom_place.xy + u_bloom_place.zw).rgb;
#endif
  vec3 c = max(hdr.rgb, vec3(0.0)) * u_scale;
#ifdef HUE
  c = max(u_hue * c, vec3(0.0));
#endif
#ifdef SECTIONS
  {
    float l = luminance(c);
    float shadows = 1.0 - smoothstep(u_midtones.x - 0.1, u_midtones.x + 0.1, l);
    float highlights = smoothstep(u_midtones.y - 0.1, u_midtones.y + 0.1, l);
    float midtones = max(1.0 - shadows - highlights, 0.0);
    c = grade_section(c, u_sections[0], u_lift.x, 0) * shadows + grade_section(c, u_sections[1], u_lift.y, 1) * midtones +
        grade_section(c, u_sections[2], u_lift.z, 2) * highlights;
  }
#endif
#if OPERATOR == 1
  c = c / (1.0 + c);
#elif OPERATOR == 2
  {
    float l = luminance(c);
    c = l > 0.0 ? c * (1.0 / (1.0 + l)) : c;
  }
#elif OPERATOR == 3
  c = aces_fitted(c);
#elif OPERATOR == 4
  c = agx(c);
#elif OPERATOR == 5
  c = lut_lookup(c);
#endif
#ifdef SATURATION
  c = mix(vec3(luminance(c)), c, u_global.y);
#endif
  out_color = vec4(clamp(c, 0.0, 1.0), 1.0);
}
)";

// Bloom: an eighth-size picture, each texel the mean of the 8 x 8 block of the picture under it (sixteen
// bilinear taps, each the mean of a 2 x 2 block), keeping only light above the threshold, weighed by the
// intensity. It is drawn with a ring of one texel around it, copies of its edge texels, so the
// tonemapping pass reads it with one bilinear tap and no clamping: that pass spreads it over the
// picture, each pixel taking the blocks within about twelve pixels of it.
constexpr std::string_view kBloom = R"(
layout(location = 0) out vec4 out_color;
layout(binding = 0) uniform sampler2D source;
layout(location = 1) uniform vec4 u_texel;      // of the source, then of the level (share of its side)
layout(location = 2) uniform ivec4 u_level;     // the level's first texel in its texture, its last texel
layout(location = 3) uniform vec2 u_weights;    // threshold, intensity

void main() {
  ivec2 texel = clamp(ivec2(gl_FragCoord.xy) - u_level.xy, ivec2(0), u_level.zw);
  vec2 uv = (vec2(texel) + 0.5) * u_texel.zw;
  vec3 c = vec3(0.0);
  for (int y = -3; y <= 3; y += 2) {
    for (int x = -3; x <= 3; x += 2) c += texture(source, uv + vec2(x, y) * u_texel.xy).rgb;
  }
  c *= 1.0 / 16.0;
  // Non-finite light (a broken normal, a division by zero upstream) would spread over the whole
  // blur: it counts as none.
  if (any(isnan(c)) || any(isinf(c))) c = vec3(0.0);
  if (u_weights.x > 0.0) {
    float brightness = max(c.r, max(c.g, c.b));
    c *= max(brightness - u_weights.x, 0.0) / max(brightness, 1e-5);
  }
  out_color = vec4(c * u_weights.y, 1.0);
}
)";

// Fast approximate anti-aliasing on the tonemapped picture in display encoding (read and written as
// stored bytes): blur along the local edge direction when the result stays inside the neighbourhood's
// brightness range. The pixel and its diagonal neighbours are read texel for texel (edges clamped).
// STEP 0 marks the edges in the depth (1: an edge) and writes no colour (the picture was copied as it
// is), STEP 1 filters the marked pixels: a rasteriser skips the shading of a block its depth test
// rejects, and a software one would otherwise pay the four filtered reads of every pixel, edge or not.
// STEP 2 marks the edges as STEP 0 does and writes the pixel's own colour beside its mark: the copy
// into a target that cannot be copied into as memory (the window's back buffer).
constexpr std::string_view kFxaa = R"(
layout(location = 0) out vec4 out_color;
layout(binding = 0) uniform sampler2D source;
layout(location = 0) uniform vec2 u_texel;
#if STEP != 1
layout(location = 1) uniform vec2 u_edge;  // contrast share of the brightest for an edge, its floor
#endif
float luma(vec3 c) { return dot(c, vec3(0.299, 0.587, 0.114)); }
vec3 at(vec2 p) { return texture(source, p).rgb; }
vec3 texel_at(ivec2 p) { return texelFetch(source, clamp(p, ivec2(0), textureSize(source, 0) - 1), 0).rgb; }
void main() {
  ivec2 here = ivec2(gl_FragCoord.xy);
  vec3 nw = texel_at(here + ivec2(-1, -1)), ne = texel_at(here + ivec2(1, -1));
  vec3 sw = texel_at(here + ivec2(-1, 1)), se = texel_at(here + ivec2(1, 1));
  vec3 m = texelFetch(source, here, 0).rgb;
  float lnw = luma(nw), lne = luma(ne), lsw = luma(sw), lse = luma(se), lm = luma(m);
  float lmin = min(lm, min(min(lnw, lne), min(lsw, lse)));
  float lmax = max(lm, max(max(lnw, lne), max(lsw, lse)));
#if STEP != 1
  gl_FragDepth = lmax - lmin >= max(lmax * u_edge.x, u_edge.y) ? 1.0 : 0.0;
#if STEP == 2
  out_color = vec4(m, 1.0);
#endif
#else
  vec2 dir = vec2(-((lnw + lne) - (lsw + lse)), (lnw + lsw) - (lne + lse));
  float reduce = max((lnw + lne + lsw + lse) * (0.25 / 8.0), 1.0 / 128.0);
  float rcp_min = 1.0 / (min(abs(dir.x), abs(dir.y)) + reduce);
  dir = clamp(dir * rcp_min, vec2(-8.0), vec2(8.0)) * u_texel;
  // The pixel's centre from its window position, not from an interpolated coordinate: the same numbers
  // in every target (a window's back buffer may be rasterised upside down, which moves an
  // interpolated coordinate by its last bits and a filtered read with it).
  vec2 uv = gl_FragCoord.xy * u_texel;
  vec3 a = 0.5 * (at(uv + dir * (1.0 / 3.0 - 0.5)) + at(uv + dir * (2.0 / 3.0 - 0.5)));
  vec3 b = a * 0.5 + 0.25 * (at(uv - dir * 0.5) + at(uv + dir * 0.5));
  float lb = luma(b);
  out_color = vec4((lb < lmin || lb > lmax) ? a : b, 1.0);
#endif
}
)";

// The sky box: drawn at the far plane, so depth testing leaves it only where nothing was drawn.
constexpr std::string_view kSkyboxVertex = R"(
out vec3 direction;
void main() {
  vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
  vec4 far_point = view.inverse_view * (view.inverse_projection * vec4(p, 1.0, 1.0));
  direction = far_point.xyz / far_point.w - view.camera_position.xyz;
  gl_Position = vec4(p, 0.0, 1.0);
}
)";

// Normalises per pixel, not per vertex: the direction varies linearly across the triangle because
// its ends lie on one plane, and normalising the ends first would bend the directions between
// them. The brightness is multiplied by the exposure in camera_position.w, the same factor
// apply_lighting() puts on reflected light, so sky and lit surfaces react alike when exposure
// changes. The result is still linear light, not limited to 1.
constexpr std::string_view kSkyboxFragment = R"(
in vec3 direction;
layout(location = 0) out vec4 out_color;
layout(binding = 0) uniform samplerCube sky;
layout(location = 0) uniform float u_brightness;
void main() {
  out_color = vec4(texture(sky, normalize(direction)).rgb * u_brightness * view.camera_position.w, 1.0);
}
)";

// Full-screen passes see the picture, the last camera's view and lights (with its shadow maps), and
// the scene depth of the picture (reversed: 1 near, 0 at infinity).
constexpr std::string_view kPassHeader = R"(
in vec2 uv;
layout(location = 0) out vec4 out_color;
layout(binding = 0) uniform sampler2D source;
layout(binding = 5) uniform sampler2DArrayShadow shadow_maps;
layout(binding = 13) uniform sampler2D scene_depth;
float view_distance(float raw_depth) {
  vec4 p = view.inverse_projection * vec4(0.0, 0.0, raw_depth, 1.0);
  return -p.z / p.w;
}
)";

// A blur of 8 gives a pad of 12 on each side, so a shadow box 100 pixels wide is drawn 124 wide.
// half_size keeps the size before growing, while local spans the grown quad, because the fragment
// stage measures distance from the original box. Rectangles count y downwards from the top, hence
// the negated y at the end; in that frame the rotation matrix carries right to down for a quarter
// turn, which is clockwise. The clip rectangle is passed on unturned and tested against window
// pixels. For shadow quads, a_border and a_border_color carry the caster's box and corner radius
// instead of a border.
constexpr std::string_view kSpriteVertex = R"(
// One instance per quad; its six corners (two triangles) come from the vertex index. A shadow quad
// is drawn grown by 1.5 x its blur (three deviations) so its falloff fits.
layout(location = 0) in vec4 a_rect;          // xy: top-left corner, zw: size, in target pixels
layout(location = 1) in vec4 a_uv_rect;       // min u, min v, max u, max v
layout(location = 2) in vec4 a_color;
layout(location = 3) in vec4 a_clip;
layout(location = 4) in vec4 a_border_color;
layout(location = 5) in vec4 a_border;        // left, top, right, bottom widths
layout(location = 6) in vec3 a_shape;         // x: corner radius, y: shadow blur, z: rotation (clockwise)
layout(location = 0) uniform vec2 u_target_size;
out vec2 uv;
out vec4 color;
out vec2 local;
flat out vec4 clip;
flat out vec2 half_size;
flat out vec4 border_color;
flat out vec4 border;
flat out vec2 shape;
const vec2 kCorners[6] = vec2[](vec2(0, 0), vec2(0, 1), vec2(1, 1), vec2(0, 0), vec2(1, 1), vec2(1, 0));
void main() {
  vec2 corner = kCorners[gl_VertexID];
  float pad = a_shape.y > 0.0 ? 1.5 * a_shape.y : 0.0;
  vec2 size = a_rect.zw + 2.0 * pad;
  uv = mix(a_uv_rect.xy, a_uv_rect.zw, corner);
  color = a_color;
  clip = a_clip;
  half_size = a_rect.zw * 0.5;
  local = (corner - 0.5) * size;
  border_color = a_border_color;
  border = a_border;
  shape = a_shape.xy;
  // Turned about the quad's centre; `local` stays in the quad's own frame for the shape tests.
  float c = cos(a_shape.z), s = sin(a_shape.z);
  vec2 centre = a_rect.xy + 0.5 * a_rect.zw;
  vec2 ndc = (centre + mat2(c, s, -s, c) * local) / u_target_size * 2.0 - 1.0;
  gl_Position = vec4(ndc.x, -ndc.y, 0.0, 1.0);
}
)";

// Quads may round their corners and draw a border of its own width on each side inside their edge;
// both are cut with a signed distance to the rounded box, antialiased over one pixel. A shadow quad
// is the box blurred by a Gaussian: a blurred edge falls off as erfc of the distance over the
// deviation, so the falloff is continuous (no rings of stacked layers); it is left out over its caster.
constexpr std::string_view kSpriteFragment = R"(
in vec2 uv;
in vec4 color;
in vec2 local;
flat in vec4 clip;
flat in vec2 half_size;
flat in vec4 border_color;
flat in vec4 border;
flat in vec2 shape;
layout(location = 0) out vec4 out_color;
layout(binding = 0) uniform sampler2D sprite_texture;
layout(location = 0) uniform vec2 u_target_size;
float rounded_box(vec2 p, vec2 half_extent, float radius) {
  vec2 q = abs(p) - half_extent + radius;
  return length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - radius;
}
// Smooth and monotone, within 0.0002 of erf.
float erf_approx(float x) {
  float x2 = x * x;
  return sign(x) * sqrt(1.0 - exp(-x2 * (1.2732395 + 0.147 * x2) / (1.0 + 0.147 * x2)));
}
void main() {
  vec2 p = vec2(gl_FragCoord.x, u_target_size.y - gl_FragCoord.y);
  if (clip.z >= 0.0 && (p.x < clip.x || p.y < clip.y || p.x > clip.x + clip.z || p.y > clip.y + clip.w)) discard;
  if (shape.y > 0.0) {
    float d = rounded_box(local, half_size, min(shape.x, min(half_size.x, half_size.y)));
    float deviation = 0.5 * shape.y;
    float strength = 0.5 - 0.5 * erf_approx(d / (deviation * 1.4142136));
    // The caster's own box (border: x, y, width, height; border colour x: its radius) stays clear.
    if (border.z > 0.0 && border.w > 0.0) {
      vec2 caster_half = 0.5 * border.zw;
      float r = min(border_color.x, min(caster_half.x, caster_half.y));
      strength *= clamp(0.5 + rounded_box(p - border.xy - caster_half, caster_half, r), 0.0, 1.0);
    }
    out_color = vec4(color.rgb, color.a * strength);
    return;
  }
  vec4 fill = texture(sprite_texture, uv) * color;
  bool bordered = any(greaterThan(border, vec4(0.0)));
  if (shape.x <= 0.0 && !bordered) {
    out_color = fill;
    return;
  }
  float radius = min(shape.x, min(half_size.x, half_size.y));
  float outer = rounded_box(local, half_size, radius);
  float coverage = clamp(0.5 - outer, 0.0, 1.0);
  if (bordered) {
    // The inner edge: the box less each side's width (y runs down: xy are left and top).
    vec2 inner_centre = 0.5 * (border.xy - border.zw);
    vec2 inner_half = max(half_size - 0.5 * (border.xy + border.zw), vec2(0.0));
    float widest = max(max(border.x, border.y), max(border.z, border.w));
    float inner = rounded_box(local - inner_centre, inner_half, max(radius - widest, 0.0));
    // The border lies over the fill, as a quad of its own would.
    float over = border_color.a * clamp(0.5 + inner, 0.0, 1.0);
    float alpha = over + fill.a * (1.0 - over);
    vec3 rgb = border_color.rgb * over + fill.rgb * fill.a * (1.0 - over);
    fill = vec4(alpha > 0.0 ? rgb / alpha : border_color.rgb, alpha);
  }
  out_color = vec4(fill.rgb, fill.a * coverage);
}
)";

// Concatenates the pieces in the order given and inserts nothing between them. A piece that starts
// with a preprocessor directive therefore relies on the one before it ending in a newline. The
// raw-string blocks begin and end with a newline and so fit anywhere; text supplied by callers
// does not have to. The views may point into temporaries built in the argument list, such as the
// result of lamp_tile_define(): those live until the whole call expression is finished, and by
// then their characters are in the returned string.
std::string join(std::initializer_list<std::string_view> parts) {
  std::string out;
  // An empty view adds nothing, so builders can pass empty defines, or an empty string for a
  // switch that is off, without a special case.
  for (std::string_view p : parts) out += p;
  return out;
}

// Brings the C++ tile size into GLSL as a plain number. Both the compute pass that writes the lamp
// lists and the fragment program that reads them get it from here, because each divides pixels
// into tiles by this value, and a mismatch would make a pixel read another tile's list. With a
// size of 16, for example, the pixel at (40, 20) from the viewport's corner belongs to tile (2,
// 1). The text opens with a directive, so whatever is joined before it must end in a newline.
std::string lamp_tile_define() { return "#define LAMP_TILE " + std::to_string(gl::kLampTile) + "\n"; }

}  // namespace

// Source of the vertex stage for meshes. The extension, if there is one, must define
// extend_vertex(), which receives the model matrix, the world position and the world normal after
// standard placement and skinning, and may rewrite the last two. The defines should be those given
// to the fragment builder, as far as they shape VsOut. With an extension they must also end in a
// newline, because the next piece joined is a directive.
std::string pbr_vertex(std::string_view defines, std::string_view extension) {
  // The choice also decides how gl_Position is computed: straight from the transformed vertex
  // here, or again from the world_position varying when an extension is present. The two
  // expressions can round differently in the last bits, and the invariant qualifier only helps
  // where the same expression is used. Passes that compare depths of one mesh for equality should
  // therefore take the same branch, with the same extension text.
  if (extension.empty()) {
    // The VsOut block is pieced together on the spot from its opening, the shared member list and
    // its instance name v, through which kVertexMain writes. kDrawUniforms has to be present for
    // u_joint_offset, which skinned variants add to each joint index.
    return join({kVersion, defines, kViewBlock, kDrawUniforms, "out VsOut {", kVaryings, "} v;\n", kVertexInputs,
                 kVertexMain});
  }
  // Each line directive restarts the count at 1 and names a source string number, so a compiler
  // message about the extension gives a line within the extension's own text, under number 3, and
  // one about kVertexMain appears under number 4. The fragment builder uses 1 and 2, which tells
  // the four apart in a log. The newline before the second directive covers an extension that ends
  // without one or in a line comment. VERTEX_EXTENSION is defined ahead of the blocks so that
  // kVertexMain compiles its call to extend_vertex().
  return join({kVersion, defines, "#define VERTEX_EXTENSION\n", kViewBlock, kDrawUniforms, "out VsOut {", kVaryings,
               "} v;\n", kVertexInputs, "#line 1 3\n", extension, "\n#line 1 4\n", kVertexMain});
}

// Source of the fragment stage for shaded meshes, lit or unlit. The extension sits after PbrInput,
// the material functions, shadow_coords() and the extension textures, so it can use all of them;
// it comes before kLighting, so apply_lighting() and apply_fog() are not yet declared at that
// point. The defines choose which lights, textures and outputs are compiled. They must end in a
// newline, since the tile-size directive follows them directly. If they select LAMP_TILES,
// LAMP_TILE_BOUNDS has to match whether the lists were written by the multisampled compute
// variant, because that shifts where the lamp entries begin.
std::string pbr_fragment(std::string_view defines, std::string_view extension) {
  // Order follows use: the shadow lookup reads both the view and lights blocks, the dither and
  // vertex colour read v, and kFragmentMain calls functions from all the pieces above it. The
  // empty extension is replaced by kNoExtension so that the two hooks exist. Messages from the
  // extension are numbered as source string 1, and everything after it counts on as string 2, so a
  // line reported there runs through kLighting, kSurfacePacking and kFragmentMain in turn. The
  // newline before the second directive again guards against extension text that does not end its
  // last line.
  return join({kVersion, defines, lamp_tile_define(), kViewBlock, kLightsBlock, kShadowLookup, kMaterialBlock, kDrawUniforms, "in VsOut {", kVaryings, "} v;\n",
               kVisibilityDither, kVertexColor, kPbrInput, kExtensionTextures, "#line 1 1\n", extension.empty() ? kNoExtension : extension,
               "\n#line 1 2\n", kLighting, kSurfacePacking, kFragmentMain});
}

// Fragment stage for passes that lay only depth. It declares the same VsOut members as the shading
// program, so it links with a stage from pbr_vertex() built with the same VERTEX_COLORS and
// VISIBILITY_FADE settings. Cut-out holes need ALPHA_MASK here as well, and BASE_TEXTURE where the
// holes come from the picture; without them a masked leaf would lay the depth of its whole card.
std::string shadow_fragment(std::string_view defines) {
  // The lights and draw uniforms are left out because nothing in this main() reads them. The view
  // block is kept, and the dither and colour pieces come after VsOut since both read v.
  return join({kVersion, defines, kViewBlock, kMaterialBlock, "in VsOut {", kVaryings, "} v;\n", kVisibilityDither, kVertexColor, kShadowMain});
}

// Source of the compute pass that fills the per-tile lamp lists. A list starts at (row x tiles
// across + column) x entries per tile: with 10 tiles across and 131 entries, tile (2, 1) starts at
// 1572. Multisampled, that entry is the count, 1573 and 1574 are the depth bounds, and lamps begin
// at 1575; otherwise they begin at 1573. Entries per tile must cover the header plus every point
// and spot light in the frame, 3 + 128 = 131 at most, because a tile showing clear colour lists
// them all. The front lists repeat the layout from u_size.z on.
std::string lamp_tiles_compute(bool multisampled) {
  // The multisample switch precedes the body, which picks its sampler type and header length from
  // it. The lights come from the uniform block, whose index here is a plain loop counter. Work
  // groups are eight tiles wide, so 30 tiles across take four groups a row, and the two surplus
  // invocations return at once. The depth must be complete before the dispatch, and the written
  // lists need a memory barrier before a fragment program fetches them. A lamp with an inverse
  // squared range of 0.01 is tested with a reach of 10 x 1.01 + 0.01 = 10.11.
  return join({kVersion, multisampled ? "#define MULTISAMPLED\n" : "", lamp_tile_define(), kViewBlock, kLightsBlock,
               kLampTiles});
}
// Pairs with fullscreen_vertex() for uv, and needs the view block to go from depth to view-space
// position and back to pixels. The normals it reads must be in view space, as packed_surface()
// writes them. The output is openness, not darkness: with intensity 1 and 3 of 8 samples hidden it
// writes 1 - 3 / 8 = 0.625, and 1 where nothing was drawn. A sample counts as hidden only if the
// scene lies in front of it by more than 2 percent of the radius, which keeps a flat surface from
// shading itself. Zero samples give 1 instead of dividing by zero.
std::string ambient_occlusion_fragment() { return join({kVersion, kViewBlock, kAmbientOcclusion}); }
// Needs neither the camera nor any uniform: the step comes from the size of the source itself. The
// sixteen taps sit at -1.5, -0.5, 0.5 and 1.5 texels on each axis, so the blur is centred on the
// pixel and does not shift the occlusion sideways. It takes uv from fullscreen_vertex().
std::string ambient_occlusion_blur_fragment() { return join({kVersion, kAmbientOcclusionBlur}); }
// Outputs the light to take away, not the light that remains: openness 0.75 over an occludable
// share of 0.4 writes 0.1, which the blend then subtracts. Alpha is written as 0 so that the
// subtraction leaves the picture's alpha alone. The occlusion is read by relative position and may
// be smaller than the target, but the occludable light is fetched texel for texel and must have
// the target's size. The latter is what the shading pass writes under OCCLUDABLE_LIGHT.
std::string occluded_light_fragment() { return join({kVersion, kOccludedLight}); }
// For passes that need the camera and nothing else from here. The body has to bring its own
// inputs, outputs, samplers and main(), and must not carry a version line or declare the View
// block again. No line directive is added, so compiler messages count from the version line and
// not from the start of the body.
std::string view_fragment(std::string_view body) { return join({kVersion, kViewBlock, body}); }

// The partner of the full-screen fragment stages. Those that read uv find it by that name, so
// renaming the output breaks the occlusion, blur and general pass programs at link time. The
// tonemapping, bloom, edge-smoothing and occluded-light stages work from gl_FragCoord and simply
// leave it unread, which GL allows.
std::string fullscreen_vertex() { return join({kVersion, kFullscreenVertex}); }
// The operator number selects one curve at compile time: 1 divides each channel by one plus
// itself, so 3 becomes 0.75; 2 scales the whole colour by its luminance instead, which keeps the
// ratios between channels; 5 reads the lookup volume. A number outside 1 to 5 compiles no curve
// and leaves just the final clamp. For a volume 32 texels wide, black reads at 0.5 / 32, the first
// texel's centre, and very bright light nears 31.5 / 32. If the defines turn on SECTIONS they must
// also give SECTION_STEPS as twelve comma-separated booleans, or the program does not compile.
std::string tonemap_fragment(int tone_operator, std::string_view defines) {
  // OPERATOR has to be defined even when no curve is wanted, because GLSL, unlike C, does not take
  // an undefined name in a preprocessor condition as 0. The string built for it is a temporary
  // that outlives the call to join(), which copies it.
  return join({kVersion, "#define OPERATOR " + std::to_string(tone_operator) + "\n", defines, kTonemap});
}
// Wraps a full-screen effect. The body supplies main() and any uniforms of its own, and finds
// ready uv, source, scene_depth, out_color, view_distance(), the view and lights blocks, and
// shadow_coords(). It must not declare those names again, and its own samplers should stay off
// bindings 0, 5 and 13. For a point in the air, call shadow_coords() with biased set to false, and
// treat a false return as lit. The vertex stage has to provide uv, as fullscreen_vertex() does.
std::string fullscreen_pass_fragment(std::string_view body) {
  // kShadowLookup follows both uniform blocks because it reads them. kPassHeader ends in a
  // newline, so the line directive stands on its own line, and messages about the body then carry
  // the body's own line numbers under source string 1.
  return join({kVersion, kViewBlock, kLightsBlock, kShadowLookup, kPassHeader, "#line 1 1\n", body});
}
// Unprojects the corners at depth 1, the near plane under reversed depth, because depth 0 lies
// infinitely far away and has no finite point to subtract the camera from. Any point along the ray
// gives the same direction, so the near one serves. The position is then written with z = 0, the
// far end, which lets the depth test keep the sky behind everything already drawn. Three vertices
// are enough, as in fullscreen_vertex().
std::string skybox_vertex() { return join({kVersion, kViewBlock, kSkyboxVertex}); }
// Declares the view block with the same text as skybox_vertex(): a uniform block used by two
// stages of one program must match in both or linking fails. The cube sits at texture binding 0,
// which other programs use for other textures, so it has to be bound for this draw.
std::string skybox_fragment() { return join({kVersion, kViewBlock, kSkyboxFragment}); }
std::string fxaa_fragment(int step) { return join({kVersion, "#define STEP " + std::to_string(step) + "\n", kFxaa}); }
std::string bloom_fragment() { return join({kVersion, kBloom}); }
// Takes no view block: positions are in target pixels and u_target_size alone maps them to clip
// space. The draw must be instanced with six vertices per quad starting at index 0, because
// gl_VertexID indexes the corner table directly. The seven attributes advance once per instance.
std::string sprite_vertex() { return join({kVersion, kSpriteVertex}); }
// Writes colour not multiplied by alpha, so the blend has to do that. The radius is held to the
// smaller half extent: a box of 100 x 40 with radius 30 gets 20. Distances are negative inside, so
// a pixel centre on the edge is half covered and one half a pixel outside is empty. Border widths
// of 2, 2, 6 and 2 for left, top, right and bottom move the inner box's centre by (-2, 0) and
// shrink its half size by (4, 2). A blur above 0 takes the shadow path, which never samples the
// texture. A negative clip width turns clipping off.
std::string sprite_fragment() { return join({kVersion, kSpriteFragment}); }

}  // namespace render::shaders
