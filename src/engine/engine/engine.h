#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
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
// or on an ancestor.
struct Mesh3d {
  render::DrawItem item;
  bool visible = true;
};

// A drawn mesh in a material on the default layer, casting and receiving shadows.
inline Mesh3d mesh3d(render::Handle<render::Mesh> mesh, render::Handle<render::StandardMaterial> material) {
  render::DrawItem item;
  item.mesh = mesh;
  item.material = material;
  return Mesh3d{item, true};
}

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

// ---- sets and plugins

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

// ---- render-world resources

struct RenderDevice {
  render::Renderer renderer;
};
// The frame extracted from the main world, and the stores it refers to (the main world's).
struct ExtractedFrame {
  render::Frame frame;
  const Assets* assets = nullptr;
  PrimaryWindow* window = nullptr;
  std::vector<std::filesystem::path> screenshots;
  Screenshots* results = nullptr;
  std::vector<ecs::Entity> item_entities;  // the main-world entity of each of frame.items
};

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
// Render world, render set: draws the extracted frame, presents it and collects the written stills.
void draw_frame(ecs::ResMut<RenderDevice> device, ecs::ResMut<ExtractedFrame> extracted);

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
