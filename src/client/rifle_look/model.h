#pragma once

// A loaded rifle model's presentation: the seven embedded files, the tags that the bolt and magazine
// nodes get, the transforms they are driven by, and the lit look of the scope's rear lens. Everything
// works on a model scene already spawned into a world; a model whose names, lens or textures are
// missing stays as it was loaded.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "base/math/transform.h"
#include "base/rifle_models/finishes.h"
#include "engine/ecs/ecs.h"
#include "engine/gltf/gltf.h"

namespace rifle_look {

struct EmbeddedModel {
  std::string_view path;  // "rifles/lunar-50.glb" …
  std::span<const std::uint8_t> bytes;
};
// The file a rifle byte loads: its own model for 0..6, its finish's model for 7..12, arctic-50 otherwise.
EmbeddedModel embedded_model(std::uint8_t rifle);
// Registers the seven files under their paths, so that "embedded://" followed by a path loads them.
void embed_assets(gltf::EmbeddedFiles& files);

// Markers of the moving nodes of a loaded model.
struct ModelBolt {};
struct ModelMagazine {};

// On each mesh entity of the scope's rear lens: the lens as loaded and its lit look.
struct OcularLens {
  render::Handle<render::Mesh> plain_mesh;
  render::Handle<render::StandardMaterial> plain_material;
  render::Handle<render::Mesh> lit_mesh;
  render::Handle<render::StandardMaterial> lit_material;
};

enum class NodeTag : std::uint8_t { None, Bolt, Magazine };
// The tag a node's name earns by its ending, compared byte for byte.
NodeTag tag_of(std::string_view name);
inline constexpr std::string_view REAR_LENS_SUFFIX = "_ScopeLensRear";
bool is_rear_lens(std::string_view name);

// What `prepare_model` found and did under a model's root.
struct Prepared {
  std::size_t bolts = 0, magazines = 0, meshes = 0, lenses = 0;
};
// Walks the model's tree from `root`: puts every mesh on the weapon layer without shadows or culling,
// tags the bolt and magazine nodes, and dresses each mesh under a rear-lens node (its lit look chosen by
// `lit`). Nothing else is changed; entities without names or meshes are passed over.
Prepared prepare_model(ecs::World& world, ecs::Entity root, bool lit);

// The bolt's whole transform for a lift angle about the bore line through the pivot and a travel back.
inline constexpr float BOLT_PIVOT_Y = 0.048f;
math::Transform bolt_transform(float angle, float travel);
// A magazine node's translation for the offset of the procedural rifle's frame (a half turn away).
glm::vec3 magazine_translation(glm::vec3 offset);

// The lit look of a lens disc in its xy plane: normals of a shallow dome facing the side the loaded
// normals face, a blue-grey vertex colour darkening at the rim, no tangents. None without three-float
// positions and normals for every vertex.
std::optional<render::Mesh> lit_lens_mesh(const render::Mesh& loaded);
render::StandardMaterial lit_lens_material();
// Adds the lit look of the lens entity `lens` (whose mesh was `mesh` when it was found) and shows the
// look `lit` asks for; a lens without a material or a usable mesh stays as loaded. True when dressed.
bool dress_lens(ecs::World& world, ecs::Entity lens, render::Handle<render::Mesh> mesh, bool lit);
// Shows the lit or the plain look on every dressed lens, replacing only handles that differ.
void show_ocular(ecs::World& world, bool lit);

}  // namespace rifle_look
