#pragma once

// The renderer's GL side, shared by its source files: the GPU copies of assets, the programs, the
// render targets and the steps of a frame. Not for use outside the module.

#include <epoxy/gl.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <deque>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/render/gl_blocks.h"
#include "engine/render/gl_effects.h"
#include "engine/render/clusters.h"
#include "engine/render/renderer.h"
#include "engine/render/shadow_reach.h"
#include "engine/render/uploads.h"
#include "engine/render/view_lists.h"

namespace render::gl {

enum class ProgramKind : std::uint8_t { Forward, Shadow, Pass };

// Features a program is compiled with, one bit each, in the order of kFeatureNames.
using Features = std::uint64_t;
inline constexpr Features kSkinned = Features{1} << 0;
inline constexpr Features kBaseTexture = Features{1} << 1;
inline constexpr Features kEmissiveTexture = Features{1} << 2;
inline constexpr Features kMetallicRoughnessTexture = Features{1} << 3;
inline constexpr Features kNormalMap = Features{1} << 4;
inline constexpr Features kMeshTangents = Features{1} << 5;
inline constexpr Features kOcclusionTexture = Features{1} << 6;
inline constexpr Features kAlphaMask = Features{1} << 7;
inline constexpr Features kUnlit = Features{1} << 8;
inline constexpr Features kDoubleSided = Features{1} << 9;
inline constexpr Features kFog = Features{1} << 10;
inline constexpr Features kShadows = Features{1} << 11;
inline constexpr Features kLightmap = Features{1} << 12;
inline constexpr Features kEnvironment = Features{1} << 13;
inline constexpr Features kPointLights = Features{1} << 14;
inline constexpr Features kAmbientOcclusion = Features{1} << 15;
inline constexpr Features kShadowOneTap = Features{1} << 16;
// The camera's fog falloff (none of the three: linear) and its sunlit scattering, chosen when compiling
// as the rest: a software rasteriser would otherwise evaluate every falloff for every pixel.
inline constexpr Features kFogExponential = Features{1} << 17;
inline constexpr Features kFogExponentialSquared = Features{1} << 18;
inline constexpr Features kFogAtmospheric = Features{1} << 19;
inline constexpr Features kFogLight = Features{1} << 20;
inline constexpr Features kOneSun = Features{1} << 21;  // exactly one directional light: its loop has a fixed count
// The point and spot lights come from the list of the pixel's screen tile (lamp_tiles), not the draw's.
inline constexpr Features kLampTiles = Features{1} << 22;
// With kLampTiles, multisampled: a pixel shaded off its tile list's depth bounds takes the draw's list.
inline constexpr Features kLampTileBounds = Features{1} << 23;
// Opaque draws before the screen-space passes: the surface goes to a second target as well.
inline constexpr Features kSurfaceNormals = Features{1} << 24;
// Opaque draws before the ambient occlusion: their ambient and environment light to a third.
inline constexpr Features kOccludableLight = Features{1} << 25;
// The draw's copies fade by their visibility range: a dither leaves out the share of pixels not shown.
inline constexpr Features kVisibilityFade = Features{1} << 26;
// The normal map holds x and y alone (two channels): z is rebuilt as the unit vector's.
inline constexpr Features kTwoChannelNormalMap = Features{1} << 27;
// Texture coordinates shifted by the material's depth map.
inline constexpr Features kParallax = Features{1} << 28;
// With kOcclusionTexture: the occlusion lies in the red channel of the metallic-roughness picture, read
// at the same coordinates (a glTF "ORM" image), taken from its one fetch instead of a second.
inline constexpr Features kOcclusionInMetallicRoughness = Features{1} << 29;
// The material has a clear coat (or code of its own that may give it one): without it the coat's terms
// are not compiled, as a software rasteriser evaluates a branch its pixels do not take.
inline constexpr Features kClearcoat = Features{1} << 30;
// The material lets diffuse light through (or has code of its own that may): the same for that share.
inline constexpr Features kDiffuseTransmission = Features{1} << 31;
// The environment stands turned in the world: directions are turned into its cubes' frame. Without
// it the turn is the identity and is left out.
inline constexpr Features kEnvironmentTurn = Features{1} << 32;
// Every texture of the material samples the first set of coordinates: the wild-coordinates guard is
// worked out once for all its taps. In a shadow program: the texture its mask reads does.
inline constexpr Features kFirstCoordinates = Features{1} << 33;
// The mesh's vertices carry colours (GpuMesh::colors), or material code names them: without it the
// colour is white and is neither passed on nor interpolated, which a software rasteriser pays for on
// the calling thread for every triangle.
inline constexpr Features kVertexColors = Features{1} << 34;

constexpr std::array<const char*, 35> kFeatureNames = {
    "SKINNED", "BASE_TEXTURE", "EMISSIVE_TEXTURE", "METALLIC_ROUGHNESS_TEXTURE", "NORMAL_MAP", "MESH_TANGENTS",
    "OCCLUSION_TEXTURE", "ALPHA_MASK", "UNLIT", "DOUBLE_SIDED", "FOG", "SHADOWS", "LIGHTMAP", "ENVIRONMENT",
    "POINT_LIGHTS", "AMBIENT_OCCLUSION", "SHADOW_ONE_TAP", "FOG_EXPONENTIAL", "FOG_EXPONENTIAL_SQUARED",
    "FOG_ATMOSPHERIC", "FOG_LIGHT", "ONE_SUN", "LAMP_TILES", "LAMP_TILE_BOUNDS", "SURFACE_NORMALS",
    "OCCLUDABLE_LIGHT", "VISIBILITY_FADE", "TWO_CHANNEL_NORMAL_MAP", "PARALLAX", "OCCLUSION_IN_METALLIC_ROUGHNESS",
    "CLEARCOAT", "DIFFUSE_TRANSMISSION", "ENVIRONMENT_TURN", "FIRST_COORDINATES",
    "VERTEX_COLORS"};

// Whether an environment's rotation turns any direction: the shaders' turn gives every direction back
// exactly when the quaternion's vector part is zero.
inline bool turned(const glm::quat& rotation) {
  return rotation.x != 0.0f || rotation.y != 0.0f || rotation.z != 0.0f;
}

struct ProgramKey {
  ProgramKind kind = ProgramKind::Forward;
  std::uint32_t extension = 0;  // material extension or full-screen pass id
  Features features = 0;
  auto operator<=>(const ProgramKey&) const = default;
};

struct Program {
  GLuint id = 0;
  bool failed = false;
  bool queued = false;
};

struct GpuMesh {
  std::uint32_t generation = 0;
  std::uint64_t version = 0;
  GLuint vao = 0, vbo = 0, ibo = 0;
  GLsizei count = 0;
  bool indexed = false;
  bool skinned = false;
  bool tangents = false;
  bool colors = false;  // its vertices carry colours other than white (white ones are left out)
  bool closed = false;  // render::closed_surfaces: its front faces alone cast its shadow
  GLenum mode = GL_TRIANGLES;
  glm::vec3 centre{0.0f};
  float radius = 0.0f;
  std::uint64_t upload_ticket = 0;  // its place in the line of uploads (for asset `ticket_generation`)
  std::uint32_t ticket_generation = 0;
  glm::vec3 half_extent{0.0f};  // of the box around the vertices, about `centre`
  std::uint64_t bytes = 0;  // of its vertex and index buffers
  std::vector<Cluster> clusters;  // a big mesh's, in the order of its index list; empty: drawn whole
  std::vector<ClusteredPart> parts;  // a mesh of parts' (Mesh::parts), their clusters among `clusters`
  std::vector<float> lod_distances;  // the mesh's
};

// What a mesh's upload works out on the processor before its GL calls: its clusters and levels
// (upload_clusters), whether its surfaces are closed (closed_surfaces) and the box around its vertices.
// Made ahead for the version `version` of the mesh in slot `generation` (see prepare_mesh_uploads).
struct MeshUploadWork {
  std::uint32_t generation = 0;
  std::uint64_t version = 0;
  std::optional<ClusteredMesh> clustered;
  bool closed = false;
  Aabb bounds;
};

struct GpuImage {
  std::uint32_t generation = 0;
  std::uint64_t version = 0;
  GLuint texture = 0;
  GLenum target = GL_TEXTURE_2D;
  std::uint32_t levels = 0;  // mip levels of the texture
  std::uint64_t bytes = 0;   // its texels, every level and layer
  float anisotropy = 1.0f;   // as the image asks; the renderer's limit may lower it
  bool mip_blended = false;  // a 2-D or cube image asking for linear filtering between mip levels
  std::uint64_t upload_ticket = 0;  // as GpuMesh's
  std::uint32_t ticket_generation = 0;
};

struct GpuMaterial {
  std::uint32_t generation = 0;
  std::uint64_t version = 0;
  GLuint block = 0;
  GLuint extension_block = 0;
  GLsizeiptr extension_size = 0;
};

struct Sphere {
  glm::vec3 centre;
  float radius;
};

// A draw item with what the passes need of it, looked up once per frame.
struct Prepared {
  const DrawItem* item;
  const GpuMesh* mesh;
  const GpuMaterial* gpu_material;
  const StandardMaterial* material;
  Sphere sphere;
  bool skinned = false;
  bool lays_depth = false;  // shades the depth a prepass laid for it (see lays_depth in scene_pass.cpp)
  bool vertex_stage = false;  // its material's extension places the vertices itself
  bool two_channel_normals = false;  // its normal map is a two-channel image
  float fade = 1.0f;        // its visibility range's share for the camera (1: whole)
  // The clusters of a clustered mesh it draws: all of them, or those of its part (DrawItem::part).
  std::uint32_t first_cluster = 0, cluster_count = 0;
  // A clustered mesh's runs of visible clusters: for the camera in SceneLists::ranges, for the shadow
  // cascade being drawn in SceneLists::cascade_ranges.
  std::uint32_t first_range = 0, range_count = 0;
  std::uint32_t cascade_first_range = 0, cascade_range_count = 0;
  // A dense one's runs of the clusters some lamp reaches, the only ones its depth prepass draws (also in
  // SceneLists::ranges; see lit_clusters in scene_pass.cpp).
  bool prepass_part = false;
  std::uint32_t prepass_first_range = 0, prepass_range_count = 0;
  // Its visible clusters' spheres for the camera in SceneLists::cluster_spheres (none: the item's sphere
  // stands for it), which the lamps are tested against.
  std::uint32_t first_sphere = 0, sphere_count = 0;
  std::uint32_t triangles = 0;  // drawn for the camera
};

// What one layer of the shadow maps holds: the view it was drawn from, the rectangle of it cleared and
// drawn, and its casters in the order drawn, each by its mesh and material as uploaded (asset slot and
// version; versions are unique across stores), the texture its mask read, its placement, its fade and
// the runs of clusters it drew. A frame that would draw the same into the layer keeps it as it is.
struct ShadowCaster {
  std::uint32_t mesh = 0, material = 0;  // asset slots
  std::uint64_t mesh_version = 0, material_version = 0;
  std::uint32_t mask = 0;  // the mask's image slot + 1 (0: none, or its texture not uploaded yet)
  std::uint64_t mask_version = 0;
  glm::mat4 world{1.0f};
  float fade = 1.0f;
  std::uint32_t ranges = 0;  // its runs of clusters, next in ShadowLayerDraw::ranges
  bool operator==(const ShadowCaster&) const = default;
};
struct ShadowLayerDraw {
  bool held = false;  // the layer holds what the rest says
  glm::mat4 view{1.0f}, projection{1.0f};
  glm::ivec4 rectangle{0};
  std::vector<ShadowCaster> casters;
  std::vector<IndexRange> ranges;
};

// One run of a multi-draw (the layout glMultiDrawElementsIndirect reads).
struct DrawCommand {
  GLuint count = 0;
  GLuint instances = 1;
  GLuint first_index = 0;
  GLint base_vertex = 0;
  GLuint base_instance = 0;
};

// Working lists of the scene passes, kept between frames for their memory (a camera's passes run
// one after another, each list has one user at a time).
struct SceneLists {
  // The frame's usable items (prepare_items), with their culling records, and the shadow casters
  // among them; each camera's opaque and blended draws (view_items: places in `prepared`).
  std::vector<Prepared> prepared;
  std::vector<CullItem> cull;
  std::vector<Prepared> casters;
  std::vector<Prepared> camera_casters;  // one camera's: the casters its visibility ranges leave, with their fades
  std::vector<std::uint32_t> view_items;
  std::vector<Prepared> opaque, blended;
  std::vector<const Prepared*> order;    // one pass's draws
  std::vector<const Prepared*> visible;  // one cascade's casters
  std::vector<WorldBox> receivers;  // one camera's shadow receivers' world boxes (see shadow_receivers)
  std::vector<Reach> reaches;       // one cascade's reaches of them
  ReachIndex reach_index;           // and those reaches filed across the light
  ReachScratch reach_scratch;       // the lists their outlines are worked out in
  std::vector<WorldBox> caster_light_boxes;  // the camera's casters' boxes across one light
  std::vector<InstanceData> instances;   // one upload of placements
  std::vector<const DirectionalLight*> suns;
  std::vector<std::int32_t> draw_lights;  // one draw's point and spot lights, as places in the lights block
  std::vector<IndexRange> ranges, cascade_ranges;  // clustered meshes' visible runs (see Prepared)
  std::vector<Sphere> cluster_spheres;             // the camera's visible clusters (see Prepared)
  std::vector<DrawCommand> commands;               // one multi-draw's runs
};

struct Target {
  GLuint framebuffer = 0;
  GLuint colour = 0;
};

// The targets of one picture size (see RendererState's fields of the same names).
struct PictureTargets {
  glm::uvec2 size{0, 0};
  GLuint hdr_framebuffer = 0, hdr_colour = 0, depth = 0, picture_framebuffer = 0, scene_depth = 0,
         scene_depth_framebuffer = 0;
  std::uint32_t samples = 1;
  GLuint ms_framebuffer = 0, ms_colour = 0, ms_depth = 0, scene_framebuffer = 0;
  Target hdr_spare;
  std::array<Target, 2> ldr{};
  int ldr_current = 0;
  GLuint ldr_bytes = 0, fxaa_framebuffer = 0, fxaa_marks = 0, normals = 0, occludable = 0;
  Target occlusion, occlusion_blurred;
  glm::uvec2 occlusion_size{0, 0};
};


// One quad of the screen-space layer as the sprite program reads it (one instance per quad).
struct SpriteInstance {
  glm::vec4 rect;  // top-left corner, size
  glm::vec4 uv_rect;
  glm::vec4 color;
  glm::vec4 clip;
  glm::vec4 border_color;  // a shadow's: its caster's corner radius in x
  glm::vec4 border;        // left, top, right, bottom widths; a shadow's: its caster's box
  glm::vec3 shape;         // corner radius, shadow blur, rotation
};

struct ExtensionEntry {
  std::string name;
  std::string fragment;
  PassStage stage = PassStage::Ldr;
  bool reads_depth = false;  // code that names scene_depth (a material's or a full-screen pass's)
  std::string vertex;        // a material's vertex code; empty: none
  float batch_depth = 0.0f;  // blended items within this depth of one another draw grouped by material
  // Material code that names the surface's clear coat, or its diffuse transmission, may set it: its
  // draws keep that term whatever the material's own numbers.
  bool names_clearcoat = false;
  bool names_transmission = false;
  // Material code that names the fog keeps it in its draws; `keeps_point`: the code names the shaded
  // point only to read it (otherwise its draws keep the terms their bounds would leave out).
  bool names_fog = false;
  bool keeps_point = true;
  bool names_vertex_colors = false;  // the material's code (either stage) names the vertex colour, v.color
};

}  // namespace render::gl

namespace render {

using gl::ExtensionEntry;
using gl::GpuImage;
using gl::GpuMaterial;
using gl::GpuMesh;
using gl::Program;
using gl::ProgramKey;
using gl::Target;

struct RendererState {
  RendererDesc desc;
  std::map<ProgramKey, Program> programs;
  std::deque<ProgramKey> queue;
  std::vector<std::string> errors;
  std::vector<ExtensionEntry> extensions;  // index + 1 = id; material extensions and passes

  // Tonemapping programs by operator and features (tonemap_program).
  std::map<std::uint32_t, GLuint> tonemap_programs;
  float anisotropy_limit = 16.0f;  // set_anisotropy_limit
  bool shadow_one_tap = false;     // set_shadow_one_tap
  bool mip_blending = true;        // set_mip_blending
  bool post_depth_coverage = false;  // the context has GL_ARB_post_depth_coverage
  GLuint tonemap_lut = 0;  // the TonyMcMapface volume; 0: none set
  std::uint32_t tonemap_lut_size = 0;
  std::vector<glm::vec4> tonemap_lut_texels;  // its texels, red fastest, for graded_volume
  // The volume with a grading's tonal sections and post-saturation folded in (graded_volume), by the
  // grading each was made for: a few, so cameras graded apart do not make theirs again every frame.
  struct GradedVolume {
    ColorGrading grading;
    GLuint texture = 0;
  };
  std::vector<GradedVolume> graded_luts;
  GLuint sprite_program = 0;
  GLuint bloom_program = 0;
  std::array<GLuint, 2> fxaa_programs{};  // edge marks, filter
  GLuint fxaa_window_marks_program = 0;   // edge marks, writing the picture's own colour beside them
  GLuint skybox_program = 0;
  GLuint ambient_occlusion_program = 0, ambient_occlusion_blur_program = 0, occluded_light_program = 0;
  GLuint reflections_program = 0;
  // Per screen tile of the camera, the point and spot lights that reach its drawn depths (lamp_tiles).
  // Listing programs for a depth of one sample a pixel and a multisampled one.
  std::array<GLuint, 2> lamp_tiles_programs{};
  GLuint lamp_tiles_buffer = 0;
  GLsizeiptr lamp_tiles_capacity = 0;  // bytes
  GLuint lamp_lists = 0;    // the lamp_tiles buffer as a buffer texture of R32I
  GLuint lamp_records = 0;  // the lights block's point lights as a buffer texture of RGBA32F
  GLint max_texture_buffer = 0;  // texels a buffer texture may hold
  // What the opaque shading pass leaves for the screen-space passes after it, beside the picture in
  // hdr_framebuffer's second and third targets: the surfaces' normals (see kSurfacePacking) and their
  // occludable light; then the occlusion computed from the normals and depth (half size, raw and blurred).
  GLuint normals = 0, occludable = 0;
  Target occlusion, occlusion_blurred;
  glm::uvec2 occlusion_size{0, 0};
  // The blurred light, an eighth of the picture a side, drawn at bloom_origin of its texture with a
  // ring of one texel around it.
  Target bloom;
  glm::uvec2 bloom_size{0, 0}, bloom_origin{0, 0}, bloom_texture_size{0, 0};

  UploadTurns uploads;  // under an upload budget, the meshes and images waiting for their turn
  std::unordered_map<std::uint32_t, GpuMesh> meshes;
  // The frame's mesh uploads worked out ahead on worker threads (by mesh slot), taken as they upload.
  std::unordered_map<std::uint32_t, gl::MeshUploadWork> mesh_work;
  std::unordered_map<std::uint32_t, GpuImage> images;
  std::unordered_map<std::uint32_t, GpuMaterial> materials;
  // The stores' versions when the copies above were last checked for dead assets: a store whose
  // version has not moved since lost nothing (versions are unique across stores).
  std::uint64_t swept_meshes = 0, swept_images = 0, swept_materials = 0;
  std::vector<RenderOnlyUpload> render_only_uploads;  // since take_render_only_uploads last ran

  glm::uvec2 size{0, 0};
  GLuint hdr_framebuffer = 0, hdr_colour = 0, depth = 0;
  // hdr_colour alone: full-screen passes over the picture that read its depth or normals as textures.
  GLuint picture_framebuffer = 0;
  GLuint scene_depth = 0;  // copy of the depth after the opaque draws, for blended materials
  GLuint scene_depth_framebuffer = 0;
  // Multisampled scene target, resolved into hdr_colour after the cameras; 1 sample: none.
  std::uint32_t samples = 1;
  GLuint ms_framebuffer = 0, ms_colour = 0, ms_depth = 0;  // colour: a renderbuffer; depth: a texture
  GLuint scene_framebuffer = 0;  // where the cameras draw: hdr_framebuffer or ms_framebuffer
  Target hdr_spare;
  std::array<Target, 2> ldr{};
  int ldr_current = 0;
  GLuint ldr_bytes = 0;  // ldr[0]'s colour viewed as plain bytes: the picture in display encoding, undecoded
  // FXAA writes ldr[1] through this framebuffer, whose depth holds its edge marks.
  GLuint fxaa_framebuffer = 0, fxaa_marks = 0;
  // The window's back buffer: its size as last set (0: unknown), whether it stores sRGB and has a
  // depth buffer (read when the renderer is created), and whether the last frame with pixels was
  // drawn straight into it (so read_pixels reads it, not ldr).
  glm::uvec2 window_size{0, 0};
  bool window_srgb = false, window_depth = false;
  bool shown_in_window = false;

  // The picture-sized targets of each image camera's image (by image slot), swapped in for its pass,
  // and the framebuffer through which a finished picture is copied into its image.
  std::unordered_map<std::uint32_t, gl::PictureTargets> image_targets;
  GLuint image_framebuffer = 0;

  std::uint32_t shadow_size = 0, shadow_layers = 0;
  GLuint shadow_maps = 0, shadow_framebuffer = 0;
  // What each layer of the maps holds (none for maps just made), and the draw a layer is tested against.
  std::vector<gl::ShadowLayerDraw> shadow_layer_draws;
  gl::ShadowLayerDraw shadow_layer_draw;
  std::uint32_t kept_shadow_layers = 0;  // layers the current (then last) frame kept as they were

  GLuint view_block = 0, lights_block = 0, joints_buffer = 0;
  // The full-screen passes' uniform bytes of the frame, each pass in its own aligned range.
  GLuint pass_block = 0;
  std::size_t pass_capacity = 0, pass_used = 0;  // bytes
  GLint uniform_alignment = 256;
  GLsizeiptr joints_capacity = 0;
  // The frame's instance list: every draw of the frame appends its placements and reads them from
  // its own range, so no draw waits for another's data to be replaced.
  GLuint instances = 0;
  std::size_t instances_capacity = 0;  // entries
  std::size_t instances_used = 0;
  GLuint commands = 0;  // the frame's multi-draw commands, appended like the placements
  std::size_t commands_capacity = 0;
  std::size_t commands_used = 0;
  GLuint empty_vao = 0, sprite_vao = 0, sprite_vbo = 0;  // one instance record per quad
  GLsizeiptr sprite_capacity = 0;
  // Working lists of the screen-space layer, kept between frames for their memory.
  std::vector<std::uint32_t> sprite_order;
  std::vector<gl::SpriteInstance> sprite_instances;
  std::vector<std::pair<GLuint, GLsizei>> sprite_runs;
  GLuint white = 0, flat_normal = 0, black_cube = 0;

  gl::EffectsState effects;  // volumetric fog and temporal anti-aliasing

  gl::SceneLists lists;
  std::vector<ItemDraw> item_draws;  // the last frame's items, in frame order
  bool pixels = true;                 // the last frame wrote its pixels
  std::uint32_t draw_calls = 0;      // draw commands issued by the current (then last) frame
  std::uint64_t triangles = 0;       // triangles those draws submitted
  DrawPass pass = DrawPass::Shading;  // the pass issuing mesh draws now
  std::array<PassCount, kDrawPasses> pass_counts{};  // the mesh draws by pass
  std::array<std::vector<std::uint32_t>, kDrawPasses> item_triangles;  // by pass, each frame item's
  const DrawItem* frame_items = nullptr;  // the items of the frame being drawn
  bool stage_timing = false;                          // set_stage_timing
  std::chrono::steady_clock::time_point stage_start;  // when the stage being timed began
  std::array<double, kFrameStages> stage_ms{};        // the current (then last) frame's stage times
  LampListCount lamp_list_count;                      // the current (then last) frame's, while timing
  std::array<double, kFrameStages> stage_work_ms{};   // and the process's processor time in each
  std::clock_t stage_work_start = 0;
  std::vector<const Camera*> cameras;  // the frame's active cameras by order

  std::vector<std::filesystem::path> screenshot_requests;
  std::vector<ScreenshotResult> screenshot_results;
};

}  // namespace render

namespace render::gl {

// The bytes a texture holds, every level and layer (or sample), from the sizes and internal format GL
// reports; 0 for no texture.
std::uint64_t gl_texture_bytes(GLuint texture, GLenum target = GL_TEXTURE_2D);
// The same of a renderbuffer.
std::uint64_t gl_renderbuffer_bytes(GLuint renderbuffer);

// Programs (gl_programs.cpp)
GLuint link_program(const std::string& vertex, const std::string& fragment, const std::string& name,
                    std::vector<std::string>& errors);
GLuint link_compute(const std::string& source, const std::string& name, std::vector<std::string>& errors);
const ExtensionEntry* extension_entry(const RendererState& s, std::uint32_t id);
// Whether registered code `id` reads the copy of the opaque scene depth (false for none).
bool extension_reads_depth(const RendererState& s, std::uint32_t id);
// Whether a material's extension `id` has vertex code of its own (false for none).
bool extension_has_vertex(const RendererState& s, std::uint32_t id);
// The depth window within which blended items of extension `id` draw grouped by material (0 for none).
float extension_batch_depth(const RendererState& s, std::uint32_t id);
// The defines a program of `features` is compiled with: one line for each bit, in the order of the bits.
std::string feature_defines(Features features);
// The program for `key`, or 0 while it waits in the queue (or failed to build).
GLuint program_for(RendererState& s, const ProgramKey& key);
// The program at once, whatever the budget (taken out of the queue if it waits there): for the few
// small programs a pass cannot do without.
GLuint program_now(RendererState& s, const ProgramKey& key);
void compile_queued(RendererState& s);

// Assets on the GPU (gl_assets.cpp)
std::uint32_t full_chain(glm::uvec2 size);
// Uploads an image as a new texture of its own (the caller owns it); `target` says which kind.
GLuint upload_image(const Image& image, GLenum& target);
// `paced` false: uploaded when asked for whatever the upload budget (the screen layer's pictures, so
// the HUD never blinks while the scene streams in).
GLuint texture_for(RendererState& s, const Store<Image>& store, Handle<Image> handle, GLenum target = GL_TEXTURE_2D,
                   bool paced = true);
// The texture of an image read as a parallax depth map, from then on filtered without anisotropy in every
// use: the march reads a height a step, and a software rasteriser's anisotropic filter spent minutes on
// those reads. 0 as texture_for gives it.
GLuint depth_map_texture_for(RendererState& s, const Store<Image>& store, Handle<Image> handle);
// Filters the texture with at most `limit` samples along its anisotropy (never more than its image asks).
void limit_anisotropy(const GpuImage& gpu, float limit);
// Filters the minified texture between its two nearest mip levels (`blend`) or from the nearest one alone;
// a texture whose image asks for the nearest level keeps it either way.
void blend_mips(const GpuImage& gpu, bool blend);
// The GPU copy in `cache` of the asset `handle` names, when it is of the asset's current version; null
// for a dead handle, one never uploaded and one changed since.
template <typename Gpu, typename T>
const Gpu* current_copy(const std::unordered_map<std::uint32_t, Gpu>& cache, const Store<T>& store, Handle<T> handle) {
  if (!store.get(handle)) return nullptr;
  const auto found = cache.find(handle.index);
  if (found == cache.end()) return nullptr;
  const Gpu& gpu = found->second;
  return gpu.generation == handle.generation && gpu.version == store.version_of(handle) ? &gpu : nullptr;
}
const GpuMesh* mesh_for(RendererState& s, const Store<Mesh>& store, Handle<Mesh> handle);
// Works out on worker threads, for every mesh the items draw that has no GPU copy of its version yet,
// what its upload needs of the processor (MeshUploadWork, kept in mesh_work), so the thread that uploads
// only copies the meshes up. Not while uploads are paced (those go a few a frame, as their turns come),
// nor for a single mesh or a few small ones.
void prepare_mesh_uploads(RendererState& s, const Store<Mesh>& store, const std::vector<DrawItem>& items);
const GpuMaterial* material_for(RendererState& s, const Store<StandardMaterial>& store,
                                Handle<StandardMaterial> handle);
void drop_dead_assets(RendererState& s, const AssetRefs& assets);
// A new frame of uploads: the waiting meshes and images upload in their order as the budget allows.
void start_uploads(RendererState& s, const AssetRefs& assets);
// Whether an image (asked for now) has no GPU copy to draw with until its upload's turn comes.
bool image_waits(RendererState& s, const Store<Image>& store, Handle<Image> handle);

// Targets (gl_targets.cpp)
Target make_target(GLenum internal, glm::uvec2 size);
// A one-level 2-D render texture of `internal` format, linearly filtered and clamped at its edges.
GLuint make_texture(GLenum internal, glm::uvec2 size);
void free_target(Target& target);
void ensure_targets(RendererState& s, glm::uvec2 size);
// Frees the targets ensure_targets and ensure_multisampling made (the names become 0).
void release_targets(RendererState& s);
// Exchanges the state's picture-sized targets with `t`: an image camera draws with its own set.
void swap_targets(RendererState& s, PictureTargets& t);
void ensure_multisampling(RendererState& s, std::uint32_t wanted);
void ensure_shadow_maps(RendererState& s, std::uint32_t size, std::uint32_t layers);
GLuint solid_texture(GLenum internal, const std::uint8_t (&rgba)[4]);

// The 3D scene of one camera (scene_pass.cpp), after the frame's items are prepared for every camera.
void prepare_items(RendererState& s, const AssetRefs& assets, const Frame& frame);
void render_camera(RendererState& s, const AssetRefs& assets, const Frame& frame, const Camera& camera);
// With stage timing on, waits for the GPU and adds the time since the last mark to the stage.
void end_stage(RendererState& s, FrameStage stage);

// Adds the screen-space reflections to the camera's viewport of the single-sampled picture, from the
// surfaces' normals and the depth (reflections.cpp).
// The rays run only from the pixels inside `shaded` (origin and size, within the viewport).
void reflect(RendererState& s, const ScreenSpaceReflections& settings, glm::uvec2 origin, glm::uvec2 size,
             glm::uvec4 shaded);

// What a tonemapping program is built with besides its operator: a software rasteriser pays for every
// feature in every pixel, so only those in use are compiled in.
struct TonemapFeatures {
  // The grading's tonal sections, 4 bits a section (shadows lowest): saturation, contrast, gamma, gain
  // with lift, each set when its value does something; 0: no sections.
  std::uint16_t sections = 0;
  bool hue = false;         // a turn of the hue
  bool saturation = false;  // a post-saturation other than 1
  bool bloom = false;       // the blurred light's share
};
// The tonemapping program for an operator and features (built on first use; 0 if it failed to build).
GLuint tonemap_program(RendererState& s, Tonemapping op, TonemapFeatures features);
// The volume the TonyMcMapface operator reads for a grading. Under a grading with tonal sections or a
// post-saturation (and no hue turn) it is the volume with both folded in, and `features` loses them:
// a software rasteriser then pays for one lookup a pixel instead of the sections' powers.
GLuint graded_volume(RendererState& s, const ColorGrading& grading, TonemapFeatures& features);

// Full-screen work and the screen-space layer (post_pass.cpp)
void fullscreen_triangle(RendererState& s);
// `into_window`, when set, is the run of the stage whose output goes to the window's back buffer
// instead of `spare` (it must be the stage's last run that draws).
void run_passes(RendererState& s, const Frame& frame, PassStage stage, Target& current, Target& spare,
                const PassRun* into_window = nullptr);
// The last run of the stage whose program is ready (nullptr: none draws).
const PassRun* last_drawing_pass(RendererState& s, const Frame& frame, PassStage stage);
GLuint apply_bloom(RendererState& s, const Bloom& bloom, const Target& hdr);
// Where the tonemapping pass reads the bloom level: the scale and offset from a pixel's centre to the
// level's place in its texture (location 10).
void set_bloom_placement(const RendererState& s);
// Builds FXAA's programs on first use (with `into_window`, also the marking program that copies the
// picture beside its marks); false when one did not build.
bool fxaa_ready(RendererState& s, bool into_window);
// FXAA of ldr[0] into ldr[1], or, `into_window`, into the window's back buffer (its depth buffer
// holding the edge marks); false when its programs did not build (nothing drawn).
bool apply_fxaa(RendererState& s, FxaaSensitivity sensitivity, bool into_window = false);
void create_sprite_layer(RendererState& s);
void draw_sprites(RendererState& s, const AssetRefs& assets, const Frame& frame);

}  // namespace render::gl
