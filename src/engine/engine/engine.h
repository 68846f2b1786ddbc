#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/ecs/ecs.h"
#include "engine/platform/input.h"
#include "engine/platform/window.h"
#include "engine/render/frame.h"
#include "engine/render/renderer.h"

namespace engine {

// ---- main-world resources

// The primary window. Lives on the main thread (it owns the GL context the renderer draws with).
struct PrimaryWindow {
  platform::Window window;
};

// The devices' state for the frame, read in the pre-update input set.
struct Input {
  platform::InputFrame frame;
};

// The inverse bind matrices of a skin, one per joint: each takes the mesh into its joint's frame as
// the joint stood when the mesh was bound to it.
struct InverseBindPoses {
  std::vector<glm::mat4> matrices;
};

// The asset stores that meshes, images and materials are added to; the renderer uploads from them.
// Assets added with add_strong (or made strong) are freed once their last StrongHandle goes.
struct Assets {
  render::Store<render::Mesh> meshes;
  render::Store<render::Image> images;
  render::Store<render::StandardMaterial> materials;
  render::Store<InverseBindPoses> inverse_binds;
};

// Adds an asset of a scene: counted from the start, it lives while an entity (see hold) or another
// holder keeps a StrongHandle to it, and one that nothing holds by the end of the frame goes.
template <class T>
render::Handle<T> add_scene_asset(render::Store<T>& store, std::type_identity_t<T> value) {
  return store.add_strong(std::move(value)).id();
}

// The colour cameras clear to, and the picture's colour where no camera draws.
struct ClearColor {
  render::Color color = render::kBlack;
};
// The light that reaches every surface.
struct AmbientLight {
  render::Color color = render::kWhite;
  float brightness = 80.0f;
};
// Texels on a side of each directional shadow map.
struct DirectionalLightShadowMap {
  std::uint32_t size = 2048;
};

// Stills of the primary window asked for this frame; each is written after the frame is drawn.
struct Screenshots {
  std::vector<std::filesystem::path> requested;
  std::vector<render::ScreenshotResult> finished;
};

// The adapter the renderer draws with; none until the first frame is drawn (and in headless runs).
struct Adapter {
  std::optional<render::AdapterInfo> info;
};

// The bytes of mesh and picture uploads the renderer may make a frame; none (the default): unlimited
// (see render::set_upload_budget). The RenderPlugin inserts it and hands it on every frame.
struct UploadBudget {
  std::optional<std::uint64_t> bytes_per_frame;
};

// With `only_for_stills`, a frame writes its pixels only when a still is taken from it (or when its
// pixels feed a later frame, render::pixels_carry_over); the others do all their work, pixels aside,
// and the window keeps the picture drawn last. The check runs, whose pictures are their stills, set it.
struct PixelFrames {
  bool only_for_stills = false;
};

// Quads that a system lists afresh every frame (the UI's), drawn with the screen sprites.
struct SpriteList {
  std::vector<render::Sprite> sprites;
};

// ---- components

// A quad of the screen-space layer (target pixels from the top left, higher z in front).
struct ScreenSprite {
  render::Sprite sprite;
  bool visible = true;
};

// A camera of the 3D scene, placed by the entity's GlobalTransform.
struct Camera {
  render::Camera camera;
};

// A mesh of the 3D scene in one material, placed by the entity's GlobalTransform (the item's own
// placement is used only without one). `visible` false leaves it out; so does a hidden Visibility on it
// or on an ancestor. `held_mesh` and `held_material`, when set, keep the entity's assets alive while it
// lives (see hold); without them something else must keep them.
struct Mesh3d {
  render::DrawItem item;
  bool visible = true;
  render::StrongHandle<render::Mesh> held_mesh;
  render::StrongHandle<render::StandardMaterial> held_material;
};

// A drawn mesh in a material on the default layer, casting and receiving shadows.
inline Mesh3d mesh3d(render::Handle<render::Mesh> mesh, render::Handle<render::StandardMaterial> material) {
  render::DrawItem item;
  item.mesh = mesh;
  item.material = material;
  return Mesh3d{item, true, {}, {}};
}

// Makes `drawn` hold the mesh and material its item draws with now (counted from then on: they go once
// no holder is left), and counts the material's images, which live while a live material draws with
// them. Call it again after pointing the item at other assets.
void hold(Assets& assets, Mesh3d& drawn);
// A drawn mesh (as mesh3d) that holds its mesh and material: the assets of a scene go with its entities.
Mesh3d held_mesh3d(Assets& assets, render::Handle<render::Mesh> mesh, render::Handle<render::StandardMaterial> material);
// On a Mesh3d entity: the camera distances over which it fades in and out (see render::VisibilityRange);
// it replaces the record's range.
using VisibilityRange = render::VisibilityRange;

// On a Mesh3d entity whose mesh has joints and weights: the entities that pose its joints, in the
// order of the mesh's joint numbers, and their inverse bind matrices (pointing it at another asset
// rebinds the skin). Each vertex is placed by its joints' GlobalTransforms, not by the entity's own.
// A skin whose joint and matrix counts differ, or one of whose joints is gone, is drawn unskinned.
struct SkinnedMesh {
  render::Handle<InverseBindPoses> inverse_binds;
  std::vector<ecs::Entity> joints;
};

// Whether the entity's mesh was in the draw lists of at least one view (its camera's layers and view
// volume let it in) in the frame drawn last. The RenderPlugin keeps one on every Mesh3d entity and
// writes it in First, so the systems of a frame read what the frame before it drew.
struct ViewVisibility {
  bool visible = false;
  bool operator==(const ViewVisibility&) const = default;
};

// Whether an entity is drawn: Hidden hides it and everything below it; Inherited follows the parent
// (a root without a parent is shown); Visible shows it whatever the parent says.
enum class Visibility : std::uint8_t { Inherited, Hidden, Visible };

// The layers an item, a light or a camera is on; it replaces the layers of the entity's record.
struct RenderLayers {
  render::RenderLayers mask = render::kDefaultLayers;
};

// Lights placed by the entity's GlobalTransform: a directional light shines along the entity's -Z
// (its record's direction is replaced), point and spot lights sit at its translation (a spot shines
// along -Z). Their RenderLayers component, when present, replaces the record's layers.
struct DirectionalLight {
  render::DirectionalLight light;
};
struct PointLight {
  render::PointLight light;
};
struct SpotLight {
  render::SpotLight light;
};

// A box of fog in the world (see render::FogVolume), placed, turned and sized by the entity's
// GlobalTransform, which replaces the record's world.
using FogVolume = render::FogVolume;

// ---- sets and plugins

// First: the ViewVisibility of every Mesh3d entity is written here from the frame drawn last.
enum class ViewSystem { MarkVisibility };

// Last: assets whose last strong handle went this frame are freed here (the renderer drops their GPU
// copies when it draws this frame).
enum class AssetSystem { Collect };

// Pre-update: the devices are read into Input here; systems that read input run after it.
enum class InputSystem { Read };

// Opens the primary window (with its GL context) and reads the devices every frame. Closing the window
// asks the application to exit with success.
struct WindowPlugin : ecs::Plugin {
  platform::WindowDesc window;
  explicit WindowPlugin(platform::WindowDesc desc = {}) : window(std::move(desc)) {}
  void build(ecs::App& app) override;
};

// The render sub-application: each frame it extracts the frame description from the main world, draws
// it into the primary window, presents it and writes the requested stills. Needs the WindowPlugin.
struct RenderPlugin : ecs::Plugin {
  render::RendererDesc renderer;
  explicit RenderPlugin(render::RendererDesc desc = {}) : renderer(desc) {}
  void build(ecs::App& app) override;
  void finish(ecs::App& app) override;
};

// Main world: the entities whose meshes the last drawn frame had in a view's draw lists (written by
// the render world after drawing; read by mark_view_visibility).
struct DrawnEntities {
  std::vector<ecs::Entity> entities;
};

// ---- render-world resources

struct RenderDevice {
  render::Renderer renderer;
};
// The frame extracted from the main world, and the stores it refers to (the main world's).
struct ExtractedFrame {
  render::Frame frame;
  Assets* assets = nullptr;  // the main world's (render-only meshes are released after drawing)
  PrimaryWindow* window = nullptr;
  std::vector<std::filesystem::path> screenshots;
  Screenshots* results = nullptr;
  std::vector<ecs::Entity> item_entities;  // the main-world entity of each of frame.items
  DrawnEntities* drawn = nullptr;           // the main world's
  Adapter* adapter = nullptr;               // the main world's
  std::optional<std::uint64_t> upload_budget;
  bool only_for_stills = false;  // PixelFrames
};

// Drops the vertex and index lists of the render-only meshes whose GPU copy is in place, keeping
// their versions (so the copy stays theirs); returns how many it released.
std::size_t release_drawn_meshes(const render::Renderer& renderer, render::Store<render::Mesh>& meshes);

// Pre-update: drains the device events into Input; a close request asks the application to exit.
void read_input(ecs::ResMut<PrimaryWindow> window, ecs::ResMut<Input> input, ecs::EventWriter<ecs::AppExit> exit);
// Last: frees the assets of the stores whose strong handles are all gone.
// Which images live materials draw with, by slot, stamped with the collection round that saw them
// (kept between frames, so a collection does not allocate).
struct AssetPins {
  std::uint64_t round = 0;
  std::vector<std::uint64_t> image_round;
};
void collect_unused_assets(ecs::ResMut<Assets> assets, ecs::Local<AssetPins> pins);
// Lets go of the bytes of render-only images whose uploaded versions still stand (the renderer keeps
// the copies); the versions are not raised, so nothing uploads again. The render sub-application runs
// it on the uploads of the frame drawn last, before extracting the next.
void drop_uploaded_pixels(Assets& assets, const std::vector<render::RenderOnlyUpload>& uploads);
// Render world, render set: draws the extracted frame, presents it, collects the written stills and
// hands the main world the entities it drew.
void draw_frame(ecs::ResMut<RenderDevice> device, ecs::ResMut<ExtractedFrame> extracted);

// The entities of `items` (frame order) that `draws` says some view listed.
void collect_drawn(const std::vector<ecs::Entity>& items, const std::vector<render::ItemDraw>& draws,
                   std::vector<ecs::Entity>& drawn);
// Which entities the last frame drew, by entity index, stamped with the round that saw them (kept
// between frames, so a steady scene marks without allocating).
struct DrawnStamps {
  std::uint64_t round = 0;
  std::vector<std::uint64_t> round_of;
  std::vector<std::uint64_t> entity_of;
};
// First: sets each Mesh3d entity's ViewVisibility from DrawnEntities (adding it where missing), writing
// only real changes.
void mark_view_visibility(ecs::Commands commands, ecs::Res<DrawnEntities> drawn,
                          ecs::Query<ecs::Entity, ecs::With<Mesh3d>, ecs::Opt<ViewVisibility>> meshes,
                          ecs::Local<DrawnStamps> stamps);

// The size of the picture (the window's drawable pixels).
glm::uvec2 window_pixels(const PrimaryWindow& window);

// Builds the frame description from the main world (the render sub-application's extract step):
// clear colour, ambient light, cameras, lights, the visible meshes (with the joint matrices of the
// skinned ones, joint GlobalTransform x inverse bind, after transform propagation) and the screen sprites.
render::Frame extract_frame(ecs::World& main);
// The same into a frame kept between frames: its lists are refilled in place, so a steady scene
// extracts without allocating.
void extract_frame_into(ecs::World& main, render::Frame& frame, std::vector<ecs::Entity>* item_entities = nullptr);

// The skinning matrices of a skin (joint GlobalTransform x inverse bind, one per joint) appended to
// `out`; false, with nothing appended, when the skin cannot be posed (see SkinnedMesh).
bool append_joint_matrices(const ecs::World& main, const Assets& assets, const SkinnedMesh& skin, std::vector<glm::mat4>& out);

// Whether an entity is shown after its own Visibility and its ancestors' (see Visibility).
bool visible_in_hierarchy(const ecs::World& world, ecs::Entity entity);

}  // namespace engine
