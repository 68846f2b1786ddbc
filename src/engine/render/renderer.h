#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/render/assets.h"
#include "engine/render/frame.h"
#include "engine/render/image.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"

// How a frame is drawn (render_frame):
//  1. Cameras in ascending order draw into one shared HDR picture (multisampled when a camera asks),
//     each into its viewport: its shadow cascades first; a depth prepass of the opaque items (not
//     masked ones nor dense meshes); then the items left out of it, then the rest, grouped by program
//     (copies of a mesh in one material as one instanced draw), shaded only where they are the nearest
//     surface (with ambient occlusion or screen-space reflections writing their normals beside their
//     colour, with the occlusion their ambient and environment light too); the occlusion, which takes
//     its share of that light from the picture; the reflections (over the screen bounds of the
//     surfaces smooth enough, none without any); the sky box behind them, then blended
//     items far to near (these can read the opaque depth and the occlusion; those of an extension
//     that batches grouped by material within its depth window). Items,
//     shadow casters per cascade and point and spot lights (by their range) are culled against each
//     camera's view.
//  2. Bloom (the lowest-order camera that has it) gathered in one pass into an eighth-size level, then
//     the HDR full-screen passes in frame order.
//  3. That level spread over the picture by the tonemapping and grading of the last camera into an
//     sRGB picture; FXAA when the last camera asks; the LDR full-screen passes; the screen-space quads
//     by stacking order.
//  4. A picture that fits the window's back buffer (set_window_size) has the last full-screen stage of 3
//     (the tonemapping, FXAA or the last LDR pass) and the quads drawn straight into it; a larger one
//     is drawn into the renderer's own picture and copied there. Then the requested screenshots are
//     written.
// Light units follow the physical camera model: illuminance in lux, point and spot intensity in
// lumens, ambient brightness in nits; a camera's exposure (EV100, default 9.7) scales them into the
// picture. Depth is reversed (1 near, 0 far) with an unbounded far plane for perspective cameras.
// Programs are built per feature set (textures, alpha mask, shadows, fog, skinning ...) on first
// use; with a program budget they are built a few a frame and waiting_programs counts the rest; with
// an upload budget (set_upload_budget) meshes and pictures upload a few bytes' worth a frame.
// All calls need the GL context current on the calling thread, including the destructor.
namespace render {

struct RendererDesc {
  // Shader programs compiled per frame; 0 compiles every program a frame needs before drawing it.
  // With a budget, draws whose program is not ready yet are left out of the frame.
  std::uint32_t program_budget = 0;
};

// Where a full-screen shader runs: on the HDR picture before tonemapping, or on the tonemapped
// picture (after which the screen-space layer is drawn).
enum class PassStage : std::uint8_t { Hdr, Ldr };

// GLSL 4.50 fragment code of a material extension. It declares its own uniform block as
//   layout(std140, binding = 3) uniform Extension { ... };
// may sample ext_texture0..3 (an anisotropic picture through material_texture(t, uv), see shaders.cpp), and defines
//   void extend_material(inout PbrInput pbr)            -- before lighting
//   vec4 extend_output(PbrInput pbr, vec4 lit)          -- after lighting and fog
// The vertex code, when there is any, defines
//   void extend_vertex(mat4 model, inout vec3 world_position, inout vec3 world_normal)
// called after the standard placement (model: the copy's placement, or its skin's blend); it may read
// the mesh's attributes (a_position, a_uv0 ...) and the view block, and pass values of its own to the
// fragment code through `out` variables (read there as `in`). Items in such a material move their
// vertices where the depth passes do not follow: they cast no shadow and stay out of the prepasses.
// Blended items whose materials share such an extension and lie within `batch_depth` metres of one
// another in the far-to-near order are drawn grouped by material (each material's items still far to
// near), so that a cloud of sprites goes out as one instanced draw per material, not one per change of
// material; 0 keeps the strict far-to-near order.
struct MaterialExtensionDesc {
  std::string name;
  std::string fragment;
  std::string vertex;  // empty: the standard placement
  float batch_depth = 0.0f;
};

// GLSL 4.50 fragment code of a full-screen pass: it reads `source` (binding 0), `uv`, the view
// block, and its own block `layout(std140, binding = 3) uniform Pass { ... };`, writes `out_color`.
struct FullscreenPassDesc {
  std::string name;
  std::string fragment;
  PassStage stage = PassStage::Ldr;
};

struct AssetRefs {
  const Store<Mesh>& meshes;
  const Store<Image>& images;
  const Store<StandardMaterial>& materials;
};

// What the GL driver says of itself: its renderer, vendor and version strings.
struct AdapterInfo {
  std::string name;
  std::string vendor;
  std::string version;
};

struct ScreenshotResult {
  std::filesystem::path path;
  bool ok = false;
  std::string error;
};

// The finished picture: RGBA bytes, sRGB-encoded, rows from the top.
struct Pixels {
  glm::uvec2 size{0, 0};
  std::vector<std::uint8_t> rgba;
};

struct RendererState;

// The GL side of the renderer. Lives on the thread whose GL context is current.
struct Renderer {
  std::unique_ptr<RendererState> state;

  Renderer();
  Renderer(Renderer&&) noexcept;
  Renderer& operator=(Renderer&&) noexcept;
  ~Renderer();
};

// Needs a current OpenGL 4.5 core context. Compiles the built-in programs; fails with a message
// when the context lacks what the renderer uses.
struct CreatedRenderer {
  std::optional<Renderer> renderer;
  std::string error;
};
CreatedRenderer create_renderer(const RendererDesc& desc);

ExtensionId register_material_extension(Renderer& renderer, const MaterialExtensionDesc& desc);
ExtensionId register_fullscreen_pass(Renderer& renderer, const FullscreenPassDesc& desc);

// Sets the volume the TonyMcMapface operator reads: an N x N x N image (ImageDimension::D3, `layers`
// N) indexed by x / (x + 1) of red, green and blue, holding the tonemapped linear colour. False (and
// the volume kept) when the image is not such a cube.
bool set_tonemap_lut(Renderer& renderer, const Image& lut);

// The most samples any texture takes along its anisotropy (images ask for their own in their sampler;
// this lowers them, 1 turns anisotropic filtering off). Applies to the textures already uploaded too.
// On a software rasteriser anisotropic filtering is most of the cost of a textured pixel.
void set_anisotropy_limit(Renderer& renderer, float limit);

// Whether minified textures, and the environment's reflections between two of its levels, blend their two
// nearest mip levels (trilinear, the default) or take the nearest level alone (bilinear: the cheap filter
// for low settings, about half a texture read on a software rasteriser). Applies to the textures already
// uploaded too.
void set_mip_blending(Renderer& renderer, bool blend);

// Directional shadows with one bilinear comparison a pixel instead of four (harder penumbras, a quarter of
// the shadow reads): the cheap filter for low settings. Off by default.
void set_shadow_one_tap(Renderer& renderer, bool one_tap);

// Draws the frame into the window's back buffer (framebuffer 0) of `target_size` pixels.
void render_frame(Renderer& renderer, const AssetRefs& assets, const Frame& frame, glm::uvec2 target_size);
// The size of the window's back buffer, in pixels (as it stands before each frame; {0, 0}, the start:
// unknown). A frame no larger is drawn straight into its lower-left corner when it stores sRGB and is
// single-sampled (and, for a frame whose last stage is FXAA, has a depth buffer for the edge marks);
// any other frame is drawn into the renderer's own picture and copied into that corner. The window
// receives the same bytes either way. A new size has the back buffer cleared to black at once, without
// waiting: the software rasteriser's threads then touch its fresh memory while the processor goes on
// (a map's first frame would otherwise have them do it among its uploads, all faulting at once).
void set_window_size(Renderer& renderer, glm::uvec2 size);
// Whether the last frame with pixels was drawn straight into the window's back buffer.
bool last_frame_in_window(const Renderer& renderer);

// Shader programs requested but not yet compiled and linked.
std::size_t waiting_programs(const Renderer& renderer);

// The bytes of mesh and image uploads a frame may make; none (the default): unlimited. Uploads go in
// the order first asked for, at least one a frame; an item whose mesh or pictures wait for their
// upload (the first, or one after a change) is left out of the frame. The screen-space quads' pictures
// are not paced. Unlimited again, everything waiting uploads in the next frame.
void set_upload_budget(Renderer& renderer, std::optional<std::uint64_t> bytes_per_frame);
// Meshes and images waiting for their turn (at most: an entry whose asset went is dropped at its turn).
std::size_t waiting_uploads(const Renderer& renderer);
// What an upload of the asset counts against the budget: its vertex and index bytes, its pixel bytes.
std::uint64_t upload_bytes(const Mesh& mesh);
std::uint64_t upload_bytes(const Image& image);

// What became of each item of the last frame (in the frame's order): left out (no camera drew it),
// drawn by every camera that reached it, or left out somewhere because its program was not built yet.
enum class ItemDraw : std::uint8_t { NotDrawn, Drawn, WaitingForProgram };
const std::vector<ItemDraw>& last_item_draws(const Renderer& renderer);

// True when the last frame wrote its pixels (see Frame::pixels).
bool last_frame_pixels(const Renderer& renderer);

// Draw commands the last frame issued (scene, shadow, prepass, full-screen and sprite draws).
std::uint32_t last_draw_calls(const Renderer& renderer);

// Triangles the last frame's scene, shadow and prepass draws submitted (a clustered mesh counts the
// clusters drawn).
std::uint64_t last_triangles(const Renderer& renderer);

// The last frame's mesh draws and their triangles by the pass that issued them (a multi-draw of
// clusters counts once).
enum class DrawPass : std::uint8_t { Shadow, Prepass, Shading };
inline constexpr std::size_t kDrawPasses = 3;
struct PassCount {
  std::uint32_t draws = 0;
  std::uint64_t triangles = 0;
};
PassCount last_pass_count(const Renderer& renderer, DrawPass pass);
// The layers of the shadow maps the last frame kept as an earlier frame drew them, because it would have
// drawn the same into them: the same view of the same casters, placed, faded and cut into clusters alike,
// in the same meshes and materials, none of them posed by a skin. A kept layer's draws and triangles
// still count in the frame's (they are what the layer holds), though none of them was issued again.
std::uint32_t last_kept_shadow_layers(const Renderer& renderer);
// The triangles each item of the last frame (in the frame's order) had drawn by a pass, all its cameras
// and cascades together: what its level of detail, its clusters in view and its copies in the pass's
// draws came to.
const std::vector<std::uint32_t>& last_item_triangles(const Renderer& renderer, DrawPass pass);

// The stages of a frame the renderer can time: the lists (uploads, culling, levels of detail), the
// shadow cascades, the depth prepass, the opaque shading, the blended items (with the occlusion,
// reflections and sky before them), the camera's effects (volumetric fog, temporal), the bloom, the
// tonemapping with its grade, FXAA, the full-screen passes (before and after the tonemapping), the
// sprites, and the copy of the picture into the window (none when it was drawn straight into it).
enum class FrameStage : std::uint8_t {
  Lists, Shadow, Prepass, Opaque, Blended, Effects, Bloom, Tonemap, Fxaa, Passes, Sprites, Present
};
inline constexpr std::size_t kFrameStages = 12;
// Timing waits for the GPU at the end of every stage, which costs a frame its overlap of CPU and GPU
// work: for profiling only. Off, as it starts, every stage reads 0.
void set_stage_timing(Renderer& renderer, bool on);
// The last frame's wall time of a stage, in milliseconds (the cameras' stages add up).
double last_stage_ms(const Renderer& renderer, FrameStage stage);
// The last frame's screen tiles with lamp lists and the lamps their opaque and front lists hold (see
// shaders::lamp_tiles_compute), over all its cameras. Counted only while stage timing is on, since
// counting reads the lists back; 0 otherwise.
struct LampListCount {
  std::uint64_t tiles = 0;
  std::uint64_t opaque = 0;
  std::uint64_t front = 0;
};
LampListCount last_lamp_lists(const Renderer& renderer);
// The processor time the whole process (the software rasteriser's threads included) spent in a stage
// of the last frame, in milliseconds: steadier than the wall time on a loaded machine.
double last_stage_work_ms(const Renderer& renderer, FrameStage stage);

// The render-only images (Image::render_only) uploaded since the last call, with the versions uploaded:
// their bytes in the main world are no longer needed while those versions stand.
struct RenderOnlyUpload {
  Handle<Image> image;
  std::uint64_t version = 0;
};
std::vector<RenderOnlyUpload> take_render_only_uploads(Renderer& renderer);

// Whether the GPU copy of an asset is in place for its current contents (uploaded by an earlier frame).
bool mesh_resident(const Renderer& renderer, const Store<Mesh>& store, Handle<Mesh> handle);
bool material_resident(const Renderer& renderer, const Store<StandardMaterial>& store, Handle<StandardMaterial> handle);
// The mip levels of an image's GPU copy; none while it has no current copy.
std::optional<std::uint32_t> resident_mip_levels(const Renderer& renderer, const Store<Image>& store, Handle<Image> handle);

// The bytes the renderer's GL copies hold, by kind: the images' textures (every mip level), the meshes'
// vertex and index buffers, the shadow maps, and the picture-sized targets (the HDR picture with its
// depths, normals and occlusion, the multisampled copies, the spare, display and bloom targets, the
// fog and history of the effects, and each image camera's own set). Worked out from the sizes and
// formats the copies were made with; a software rasteriser holds each in the process's memory.
struct HeldBytes {
  std::uint64_t textures = 0;
  std::uint64_t buffers = 0;
  std::uint64_t shadow_maps = 0;
  std::uint64_t targets = 0;
  std::uint64_t total() const { return textures + buffers + shadow_maps + targets; }
  bool operator==(const HeldBytes&) const = default;
};
HeldBytes held_bytes(const Renderer& renderer);
// The bytes of an image's texture; 0 while it has no current copy.
std::uint64_t resident_texture_bytes(const Renderer& renderer, const Store<Image>& store, Handle<Image> handle);

// Asks for a PNG of the next finished frame. Results come back from take_screenshot_results after it.
void request_screenshot(Renderer& renderer, std::filesystem::path path);
std::vector<ScreenshotResult> take_screenshot_results(Renderer& renderer);

// The last finished frame, read back now: the window's back buffer when it was drawn straight into it
// (so before the window's buffers are swapped), else the renderer's own picture.
Pixels read_pixels(const Renderer& renderer);

// Writes the RGBA rows (top first) as an 8-bit RGB PNG, the alpha dropped: the form of every still of
// the window, whoever takes it; false with the reason on failure.
bool write_png(const std::filesystem::path& path, const Pixels& pixels, std::string& error);

// The adapter the renderer draws with (its GL context must be current).
AdapterInfo adapter_info(const Renderer& renderer);

// Failures so far, for diagnostics and tests: shader compile and link logs, refused images.
std::vector<std::string> renderer_errors(const Renderer& renderer);

}  // namespace render
