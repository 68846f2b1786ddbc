/*
 * Holds the table of knife models and the rules for choosing, loading and shading them. kind_for
 * turns an owner and a serial into a kind, request_scene records the scene path once that kind's
 * file is registered by embed_assets, and knife_scene tags the loaded parts as world or overlay
 * knives. prepare_knife and light_held_knife then find parts by that tag and adjust shadows and
 * materials.
 */
#include "client/knife/knife.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

#include <glm/geometric.hpp>
#include <glm/mat3x3.hpp>

#include "base/assets/embedded.h"
#include "base/math/transform.h"
#include "client/geometry/mesh.h"
#include "client/view/records.h"

namespace knife::knives {

using assets::Bytes;

// Declares the start and end symbols of one embedded file and a function returning the bytes
// between them. The name must match the embedded symbol, or linking fails.
#define VANTOR_KNIFE(name)                                      \
  extern "C" const std::uint8_t vantor_embedded_##name[];       \
  extern "C" const std::uint8_t vantor_embedded_##name##_end[]; \
  inline Bytes name() { return {vantor_embedded_##name, vantor_embedded_##name##_end}; }
VANTOR_KNIFE(knife_dirk) VANTOR_KNIFE(knife_karambit) VANTOR_KNIFE(knife_bayonet)
VANTOR_KNIFE(knife_stiletto) VANTOR_KNIFE(knife_bowie) VANTOR_KNIFE(knife_talon)
#undef VANTOR_KNIFE

}  // namespace knife::knives

namespace knife {

namespace {

struct ModelRow {
  std::string_view name;
  std::string_view path;
  assets::Bytes (*bytes)();
};

// Indexed by the numeric value of the kind, so the row order is the kind order.
constexpr ModelRow MODELS[KIND_COUNT] = {
    {"dirk", "knives/dirk.glb", ::knife::knives::knife_dirk},
    {"karambit", "knives/karambit.glb", ::knife::knives::knife_karambit},
    {"bayonet", "knives/bayonet.glb", ::knife::knives::knife_bayonet},
    {"stiletto", "knives/stiletto.glb", ::knife::knives::knife_stiletto},
    {"bowie", "knives/bowie.glb", ::knife::knives::knife_bowie},
    {"talon", "knives/talon.glb", ::knife::knives::knife_talon},
};

// Starts owner 0 at dirk and owner 1 three rows on, at stiletto, so equal serials give the two
// different kinds.
constexpr std::uint64_t KIND_STEP_PER_OWNER = 3;

// The world knife's materials, sRGB base colour, perceptual roughness, metallic.
struct MaterialRow {
  glm::vec3 color;
  float roughness, metallic;
};
constexpr MaterialRow STEEL{{0.62f, 0.66f, 0.70f}, 0.3f, 0.85f};
constexpr MaterialRow GRIP{{0.06f, 0.05f, 0.045f}, 0.9f, 0.0f};
constexpr glm::vec3 BLADE_BOX{0.028f, 0.004f, 0.14f};
constexpr glm::vec3 GUARD_BOX{0.05f, 0.008f, 0.01f};
constexpr glm::vec3 GRIP_BOX{0.02f, 0.014f, 0.08f};

render::StandardMaterial material_of(const MaterialRow& row) {
  render::StandardMaterial m;
  m.base_color = render::srgb(row.color.x, row.color.y, row.color.z);
  m.perceptual_roughness = row.roughness;
  m.metallic = row.metallic;
  return m;
}

// Turns away zero vectors as well as those whose length is NaN or infinite.
bool usable(glm::vec3 v) {
  const float length = glm::length(v);
  return std::isfinite(length) && length > 0.0f;
}

}  // namespace

EmbeddedModel embedded_model(KnifeKind kind) {
  // The remainder keeps an out-of-range kind inside the table by wrapping it round.
  const ModelRow& row = MODELS[static_cast<std::size_t>(kind) % KIND_COUNT];
  return {row.path, row.bytes()};
}

std::string_view kind_name(KnifeKind kind) { return MODELS[static_cast<std::size_t>(kind) % KIND_COUNT].name; }

void embed_assets(gltf::EmbeddedFiles& files) {
  for (const ModelRow& row : MODELS) files.insert(std::string(row.path), row.bytes());
}

// Repeated calls are harmless: a filled slot is left alone, and an unregistered file leaves the
// slot empty so a later call can try again.
void request_scene(KnifeAssets& assets, const gltf::EmbeddedFiles& files, KnifeKind kind) {
  const auto k = static_cast<std::size_t>(kind) % KIND_COUNT;
  if (assets.scenes[k]) return;
  const std::string_view path = MODELS[k].path;
  if (!files.files.contains(std::string(path))) return;
  assets.scenes[k] = gltf::scene_path(path, 0);
}

// Serials count from 1, and 0 is treated like 1. Owner 1 with serial 4 gives 3 + 3 = 6, which
// wraps to kind 0, dirk.
KnifeKind kind_for(std::uint64_t owner, std::uint64_t serial) {
  constexpr std::uint64_t MAX = std::numeric_limits<std::uint64_t>::max();
  // Tested by division before multiplying, because the product itself could overflow.
  const std::uint64_t base = owner > MAX / KIND_STEP_PER_OWNER ? MAX : owner * KIND_STEP_PER_OWNER;
  const std::uint64_t step = serial == 0 ? 0 : serial - 1;
  return static_cast<KnifeKind>((base + step) % KIND_COUNT);
}

glm::quat look_rotation(glm::vec3 forward, glm::vec3 up) {
  if (!usable(forward)) forward = glm::vec3(0.0f, 0.0f, -1.0f);
  if (!usable(up)) up = glm::vec3(0.0f, 1.0f, 0.0f);
  return math::look_rotation(forward, up);
}

void build_assets(ecs::Commands& commands, engine::Assets& assets) {
  KnifeAssets out;
  out.steel = assets.materials.add(material_of(STEEL));
  out.grip = assets.materials.add(material_of(GRIP));
  out.blade_mesh = assets.meshes.add(geometry::cuboid_mesh(BLADE_BOX));
  out.guard_mesh = assets.meshes.add(geometry::cuboid_mesh(GUARD_BOX));
  out.grip_mesh = assets.meshes.add(geometry::cuboid_mesh(GRIP_BOX));
  commands.insert_resource(std::move(out));
}

// The callback captures the flag by value, since it may run after this function has returned.
gltf::SceneRoot knife_scene(const std::string& path, bool overlay) {
  return gltf::SceneRoot{path, [overlay](ecs::EntityCommands& e) {
                           e.insert(KnifeScenePart{overlay});
                           if (overlay) e.insert(engine::RenderLayers{view::WEAPON_LAYER});
                         }};
}

void prepare_knife(ecs::Query<engine::Mesh3d, const KnifeScenePart> parts) {
  parts.each([](ecs::Mut<engine::Mesh3d> mesh, const KnifeScenePart& part) {
    const render::DrawItem& item = mesh.get().item;
    const bool receives = !part.overlay;
    // Compares through the read access first, so parts already set are not written again each
    // frame. World knives receive shadows, overlay knives do not, and neither casts them.
    if (!item.casts_shadows && item.receives_shadows == receives) return;
    mesh->item.casts_shadows = false;
    mesh->item.receives_shadows = receives;
  });
}

render::StandardMaterial held_look(const render::StandardMaterial& loaded) {
  render::StandardMaterial m = loaded;
  // Only caps the value; a material already less metallic keeps its own.
  m.metallic = std::min(m.metallic, HELD_STEEL_METALLIC);
  return m;
}

// Keeps one adjusted copy per loaded material, so parts that shared a material still share one and
// the loaded original stays as it was for world knives. The strong handles in the local list keep
// the copies alive between frames.
void light_held_knife(ecs::Commands commands, ecs::ResMut<engine::Assets> assets,
                      ecs::Local<std::vector<std::pair<render::Handle<render::StandardMaterial>, render::StrongHandle<render::StandardMaterial>>>> copies,
                      ecs::Query<ecs::Entity, engine::Mesh3d, const KnifeScenePart, ecs::Without<HeldKnifeLook>> parts) {
  parts.each([&](ecs::Entity e, ecs::Mut<engine::Mesh3d> mesh, const KnifeScenePart& part) {
    if (!part.overlay) return;
    const render::Handle<render::StandardMaterial> loaded = mesh.get().item.material;
    const render::StandardMaterial* source = assets.get().materials.get(loaded);
    if (!source) return;  // not in yet: tried again next frame
    auto found = std::find_if(copies->begin(), copies->end(), [&](const auto& c) { return c.first == loaded; });
    if (found == copies->end()) {
      copies->emplace_back(loaded, assets->materials.add_strong(held_look(*source)));
      // Looked up afresh because emplace_back may move the list's storage.
      found = std::prev(copies->end());
    }
    mesh->item.material = found->second.id();
    // The marker takes the part out of the query. Without it the next frame would treat the copy
    // as a loaded material and copy it again.
    commands.entity(e).insert(HeldKnifeLook{});
  });
}

}  // namespace knife
