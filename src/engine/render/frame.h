#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <variant>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/render/assets.h"
#include "engine/render/color.h"
#include "engine/render/image.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"

// The plain description of one frame: the caller (the scene's extraction systems) fills it every
// frame and the renderer draws it. Nothing here refers to entities or the world.
namespace render {

// Bit i set: the item (or camera) is on layer i. Cameras draw the items that share a layer.
using RenderLayers = std::uint32_t;
inline constexpr RenderLayers kDefaultLayers = 1;

struct Perspective {
  float fov_y = 0.7853982f;  // radians
  float near = 0.1f;
  float far = 1000.0f;       // culling and shadow range; the depth range itself is unbounded
};

struct Orthographic {
  float near = 0.0f;
  float far = 1000.0f;
  float height = 2.0f;  // world units shown from the bottom to the top of the viewport
};

using Projection = std::variant<Perspective, Orthographic>;

// Pixels of the target, origin at the top left.
struct Viewport {
  glm::uvec2 position{0, 0};
  glm::uvec2 size{0, 0};
};

enum class ClearMode : std::uint8_t { Default, Custom, None };

// TonyMcMapface looks the colour up in the renderer's tonemapping volume (set_tonemap_lut); without
// one it falls back to ReinhardLuminance.
enum class Tonemapping : std::uint8_t { None, Reinhard, ReinhardLuminance, AcesFitted, AgX, TonyMcMapface };

enum class FogFalloff : std::uint8_t { Linear, Exponential, ExponentialSquared, Atmospheric };

struct DistanceFog {
  Color color{1.0f, 1.0f, 1.0f, 1.0f};                   // alpha: how much the fog covers
  Color directional_light_color{0.0f, 0.0f, 0.0f, 0.0f};  // in-scattered sun; alpha 0 turns it off
  float directional_light_exponent = 8.0f;
  FogFalloff falloff = FogFalloff::Linear;
  float start = 0.0f;    // Linear
  float end = 100.0f;    // Linear
  float density = 0.1f;  // Exponential, ExponentialSquared
  glm::vec3 extinction{0.0f};    // Atmospheric, per channel per metre
  glm::vec3 inscattering{0.0f};  // Atmospheric
};

// Image-based lighting: a diffuse (irradiance) cube, read at its first level only, and a specular cube
// with roughness in its mips.
struct EnvironmentMap {
  Handle<Image> diffuse;
  Handle<Image> specular;
  float intensity = 1.0f;
  // How the cubes stand in the world: a world direction d reads the cubes at inverse(rotation) d.
  glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
};

// One tonal range of the grading. Applied before tonemapping to linear light: saturation about
// the luminance, contrast about middle grey (0.18) in stops, then gain, lift and gamma.
struct GradingSection {
  float saturation = 1.0f;
  float contrast = 1.0f;
  float gamma = 1.0f;
  float gain = 1.0f;
  float lift = 0.0f;
  bool operator==(const GradingSection&) const = default;
};

// The global part: exposure in stops, white balance (temperature warm > 0 > cool, tint magenta > 0 >
// green, each -1..1 in use), a hue turn in radians, saturation after tonemapping, and the luminance
// range (after exposure) counted as midtones; below it shadows, above it highlights, blended softly.
struct GradingGlobal {
  float exposure = 0.0f;
  float temperature = 0.0f;
  float tint = 0.0f;
  float hue = 0.0f;
  float post_saturation = 1.0f;
  float midtones_low = 0.2f;
  float midtones_high = 0.7f;
  bool operator==(const GradingGlobal&) const = default;
};

// The camera's colour grading, 22 numbers; the defaults change nothing.
struct ColorGrading {
  GradingGlobal global;
  GradingSection shadows;
  GradingSection midtones;
  GradingSection highlights;
  bool operator==(const ColorGrading&) const = default;
};

// Screen-space ambient occlusion: darkens ambient and image-based light in creases and corners.
// Objects are taken to be `thickness` deep behind their visible surface. Needs one sample a pixel
// (no multisampling on the cameras).
struct AmbientOcclusion {
  float radius = 0.5f;  // world units around each point
  float intensity = 1.0f;
  float thickness = 0.25f;
  std::uint32_t samples = 16;
};

// A cube picture shown wherever the camera sees no surface; brightness in nits like the lights.
struct Skybox {
  Handle<Image> image;
  float brightness = 1000.0f;
};

struct Bloom {
  float intensity = 0.15f;
  float threshold = 0.0f;
  bool operator==(const Bloom&) const = default;
};

// How readily FXAA takes a pixel for an edge: one is filtered only where the local contrast (its
// brightest minus its darkest of itself and its four diagonal neighbours, in display encoding) reaches
// the step's share of the brightest, and in dark areas at least half that share (fxaa_edge_threshold).
enum class FxaaSensitivity : std::uint8_t { Low, Medium, High, Ultra, Extreme };
inline constexpr float fxaa_edge_threshold(FxaaSensitivity sensitivity) {
  constexpr float kShares[] = {0.25f, 0.166f, 0.125f, 0.063f, 0.031f};
  return kShares[static_cast<std::size_t>(sensitivity)];
}

// Screen-space reflections of the opaque surfaces smoother than the roughness threshold: each pixel's
// reflected ray marches the depth buffer in `linear_steps` steps (spaced by the exponent; 1 is even),
// a hit is a step that lands behind the depth by less than `thickness` (view metres), refined by
// bisection and, with `use_secant`, a last secant step. Needs one sample a pixel.
struct ScreenSpaceReflections {
  float perceptual_roughness_threshold = 0.1f;
  float thickness = 0.25f;
  std::uint32_t linear_steps = 16;
  float linear_march_exponent = 1.0f;
  std::uint32_t bisection_steps = 4;
  bool use_secant = true;
  bool operator==(const ScreenSpaceReflections&) const = default;
};

// Temporal anti-aliasing: the camera's projection is moved by a sub-pixel step each frame and its
// picture blended with the last frames' (reprojected through the depth, clamped to the neighbourhood).
// `reset` drops the history: the next frame starts afresh.
struct TemporalAntiAliasing {
  bool reset = false;
  bool operator==(const TemporalAntiAliasing&) const = default;
};

// Light scattered in the air between the camera and the scene, ray-marched in `step_count` steps
// (at a quarter of the picture's size): ambient light of `ambient_color` x `ambient_intensity` x the
// sky's ambient brightness, and the sun through its shadow map for lights marked volumetric. `jitter`
// (0..1) moves each pixel's first step by a per-frame noise, which temporal anti-aliasing then smooths.
// In a frame without fog volumes the air up to `max_distance` is one medium: `density` (per metre),
// the share of it that scatters and that absorbs, and the forward bias of the scattering (-1..1). In a
// frame with fog volumes only their boxes hold fog, each with its own medium (see FogVolume), and the
// march spans the stretch of the ray inside them, up to the scene.
struct VolumetricFog {
  Color ambient_color = kWhite;
  float ambient_intensity = 0.1f;
  float jitter = 0.0f;
  std::uint32_t step_count = 64;
  float max_distance = 64.0f;
  float density = 0.02f;
  float scattering = 0.3f;
  float absorption = 0.3f;
  float asymmetry = 0.7f;
  bool operator==(const VolumetricFog&) const = default;
};

// The passes a camera asks to have before its main pass (the renderer draws forward and makes the
// depth and normals it needs itself; the flags record what a look asked for).
struct Prepasses {
  bool depth = false;
  bool normal = false;
  bool motion_vectors = false;
  bool deferred = false;  // the look's deferred lighting path; drawn forward all the same
  bool operator==(const Prepasses&) const = default;
};

enum class CameraOutput : std::uint8_t { Write, Skip };

struct Camera {
  glm::mat4 world{1.0f};  // camera to world; the camera looks along its -Z axis
  Projection projection = Perspective{};
  std::int32_t order = 0;  // lower orders draw first into the shared target
  RenderLayers layers = kDefaultLayers;
  std::optional<Viewport> viewport;  // none: the whole target
  ClearMode clear = ClearMode::Default;
  Color clear_color = kBlack;  // for ClearMode::Custom
  // The last camera (highest order) tonemaps and grades the shared picture.
  Tonemapping tonemapping = Tonemapping::TonyMcMapface;
  ColorGrading grading;
  bool fxaa = false;  // taken from the last camera too, like the tonemapping
  FxaaSensitivity fxaa_sensitivity = FxaaSensitivity::High;
  // Samples per pixel of the shared picture (the largest any active camera asks for).
  std::uint32_t msaa_samples = 1;
  float exposure_ev100 = 9.7f;  // light values are scaled by 1 / (1.2 * 2^ev100)
  std::optional<DistanceFog> fog;
  std::optional<EnvironmentMap> environment;
  std::optional<Skybox> skybox;
  std::optional<AmbientOcclusion> ambient_occlusion;
  std::optional<Bloom> bloom;
  std::optional<ScreenSpaceReflections> reflections;
  std::optional<TemporalAntiAliasing> taa;  // taken with one sample a pixel only
  std::optional<VolumetricFog> volumetric_fog;
  Prepasses prepasses;
  bool active = true;
  // Every camera draws into the one HDR picture; these record what a camera asks of it for systems
  // that arrange several cameras (a skipped output hands the picture on for a later camera).
  bool hdr = true;
  CameraOutput output = CameraOutput::Write;
  // Draws into this image (sRGB RGBA8, one level) instead of the shared picture: a pass of its own over
  // targets of the image's size, tonemapped and graded by this camera alone (no bloom, passes or FXAA).
  std::optional<Handle<Image>> target;
};

struct CascadeConfig {
  std::uint32_t count = 1;  // at most kMaxCascades
  float minimum_distance = 0.1f;
  float first_far = 5.0f;       // far bound of the first cascade when there are several
  float maximum_distance = 100.0f;
  float overlap = 0.2f;         // share of the previous cascade the next one also covers
};

inline constexpr std::uint32_t kMaxCascades = 4;
inline constexpr std::size_t kMaxDirectionalLights = 4;
inline constexpr std::size_t kMaxPointLights = 128;  // point and spot lights together

struct DirectionalLight {
  Color color = kWhite;
  float illuminance = 10000.0f;  // lux
  glm::vec3 direction{0.0f, -1.0f, 0.0f};  // the way the light travels
  RenderLayers layers = kDefaultLayers;  // lights only the cameras that share a layer with it
  bool shadows = false;
  float shadow_depth_bias = 0.02f;
  float shadow_normal_bias = 1.8f;
  CascadeConfig cascades;
  bool volumetric = false;  // lights the volumetric fog of the cameras that have it (needs shadows)
};

struct PointLight {
  Color color = kWhite;
  float intensity = 1000000.0f;  // lumens
  float range = 20.0f;
  float radius = 0.0f;
  glm::vec3 position{0.0f};
  RenderLayers layers = kDefaultLayers;
};

// A point light whose light is limited to a cone around `direction`, fading between the inner and the
// outer half-angle (radians).
struct SpotLight {
  Color color = kWhite;
  float intensity = 1000000.0f;  // lumens
  float range = 20.0f;
  float radius = 0.0f;
  glm::vec3 position{0.0f};
  glm::vec3 direction{0.0f, 0.0f, -1.0f};
  float inner_angle = 0.0f;
  float outer_angle = 0.7853982f;
  RenderLayers layers = kDefaultLayers;
};

// A box of fog in the world: the unit cube about the origin of `world` (the box's placement, rotation and
// size), drawn by the cameras that have a VolumetricFog. Its medium: `density_factor` per metre, of which
// the share `scattering` scatters light and `absorption` absorbs it; `scattering_asymmetry` (-1..1) is
// the forward bias of the scattering. The ambient light it scatters takes `fog_color`; the light of the
// volumetric suns it scatters takes `light_tint` x `light_intensity`. A density texture is not read:
// the density is the same all through the box.
struct FogVolume {
  Color fog_color = kWhite;
  float density_factor = 0.1f;
  std::optional<Handle<Image>> density_texture;
  glm::vec3 density_texture_offset{0.0f};
  float absorption = 0.3f;
  float scattering = 0.3f;
  float scattering_asymmetry = 0.5f;
  Color light_tint = kWhite;
  float light_intensity = 1.0f;
  glm::mat4 world{1.0f};
};

// The fog volumes one march reads; a frame's later volumes are left out.
inline constexpr std::size_t kMaxFogVolumes = 8;

struct AmbientLight {
  Color color = kWhite;
  float brightness = 80.0f;
};

struct Lightmap {
  Handle<Image> image;
  glm::vec4 uv_rect{0.0f, 0.0f, 1.0f, 1.0f};  // min u, min v, max u, max v of the item's second UVs
  float exposure = 1.0f;
};

// A range of Frame::joints: the skinning matrices (joint world x inverse bind) of one skinned item.
struct Skin {
  std::uint32_t first = 0;
  std::uint32_t count = 0;
};

// The distances from a camera (metres) over which an item fades in and, farther out, fades out again,
// dithered alike in every pass the camera draws (its shadow cascades, prepasses and shading). The
// distance is measured to the item's origin, or with `use_box` to the centre of its world box. A band
// whose end is not past its start is a hard cut at its start.
struct VisibilityRange {
  float fade_in_start = 0.0f;  // hidden nearer than this
  float fade_in_end = 0.0f;    // fully shown from here
  float fade_out_start = std::numeric_limits<float>::infinity();  // fading out from here
  float fade_out_end = std::numeric_limits<float>::infinity();    // hidden from here on
  bool use_box = false;
  bool operator==(const VisibilityRange&) const = default;
};

struct DrawItem {
  Handle<Mesh> mesh;
  Handle<StandardMaterial> material;
  glm::mat4 world{1.0f};
  RenderLayers layers = kDefaultLayers;
  bool casts_shadows = true;
  bool receives_shadows = true;
  // False: drawn by every camera and cascade whose layers it shares, wherever it lies (a piece parked
  // out of view while its programs and textures warm up must still be drawn).
  bool frustum_culled = true;
  // An opaque item drawn after the other opaque items, at its own depth: a ground under much else (grass,
  // plants, trunks) then shades only what they leave in view.
  bool drawn_last = false;
  std::optional<Lightmap> lightmap;
  std::optional<Skin> skin;
  std::optional<VisibilityRange> visibility_range;  // none: shown at any distance
  // One part of a mesh of parts (Mesh::parts) alone, placed, culled and faded by itself; a part the
  // mesh lacks draws nothing. None: the whole mesh.
  std::optional<std::uint32_t> part;
};

// A textured quad of the screen-space layer, in target pixels from the top left. Higher z draws in
// front; equal z keeps the order of the list.
struct Sprite {
  glm::vec2 position{0.0f};
  glm::vec2 size{0.0f};
  std::optional<Handle<Image>> image;  // none: a plain quad of `color`
  glm::vec4 uv_rect{0.0f, 0.0f, 1.0f, 1.0f};
  Color color = kWhite;  // linear tint, multiplied with the image
  std::int32_t z = 0;
  std::optional<glm::vec4> clip;  // x, y, width, height in pixels
  float corner_radius = 0.0f;     // pixels
  float rotation = 0.0f;          // radians about the quad's centre, clockwise on the screen (y runs down)
  glm::vec4 border{0.0f};         // left, top, right, bottom widths in pixels, inside the quad's edge
  Color border_color = kTransparent;
  // Above 0, the quad is a soft shadow: its rounded box blurred by a Gaussian of deviation
  // shadow_blur / 2 (the box's edge at half strength), drawn out to 1.5 x shadow_blur beyond the
  // box; the image and the border are ignored.
  float shadow_blur = 0.0f;
  // A shadow's caster (x, y, width, height in pixels, with its own corner radius): a box shadow shows
  // only outside it, so a see-through caster keeps its own colour. Zero size: nothing is cut.
  glm::vec4 shadow_caster{0.0f};
  float shadow_caster_radius = 0.0f;
};

// One run of a registered full-screen shader, with the bytes of its uniform block.
struct PassRun {
  ExtensionId shader;
  std::vector<std::byte> uniforms;
};

struct Frame {
  Color clear_color = kBlack;  // ClearMode::Default cameras clear to it
  AmbientLight ambient;
  std::uint32_t shadow_map_size = 2048;
  float time = 0.0f;  // seconds, passed to shaders
  std::vector<Camera> cameras;
  std::vector<DirectionalLight> directional_lights;
  std::vector<PointLight> point_lights;
  std::vector<SpotLight> spot_lights;  // after the point lights, within kMaxPointLights together
  std::vector<FogVolume> fog_volumes;
  std::vector<DrawItem> items;
  std::vector<glm::mat4> joints;
  std::vector<Sprite> sprites;
  std::vector<PassRun> passes;  // in order; each stage's runs see the previous run's output
  // False: the frame does all its work (uploads, programs, lists, which items are drawn, counts) but
  // writes no pixel, and the window keeps the picture drawn last.
  bool pixels = true;
};

// True when a frame's pixels feed a later frame: a camera with temporal anti-aliasing (its history) or
// one drawing into an image. Such frames are always drawn whole.
bool pixels_carry_over(const Frame& frame);

}  // namespace render
