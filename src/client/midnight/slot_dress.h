#pragma once

// The one way the night city's shader materials reach their meshes: a per-frame system picks up the
// mesh entities whose slot marker was added since its last run and gives each the same material
// asset, made on the first slot ever seen and kept by the system for the rest of the run.

#include <cstring>
#include <optional>
#include <string_view>

#include "engine/ecs/ecs.h"
#include "engine/engine/engine.h"
#include "engine/render/material.h"

namespace midnight {

// The renderer's id of a registered shader material (main world; 0 until the renderer registered it,
// and without a renderer).
template <class Tag>
struct ShaderId {
  render::ExtensionId id;
};

// Registers a material extension's GLSL with the application's renderer; 0 without one.
render::ExtensionId register_shader(ecs::App& app, std::string_view name, std::string_view fragment);

// The system's local: the shared material once made.
struct SharedMaterial {
  render::StrongHandle<render::StandardMaterial> material;
};

// The uniform bytes of a material extension from its std140 record.
template <class Block>
render::ExtensionData extension_data(render::ExtensionId id, const Block& block) {
  render::ExtensionData ext;
  ext.id = id;
  ext.uniforms.resize(sizeof(Block));
  std::memcpy(ext.uniforms.data(), &block, sizeof(Block));
  return ext;
}

// Gives every newly marked mesh the shared material, making it first with `make(id)` when there is none.
template <class Slot, class Make>
void dress_slots(ecs::Query<engine::Mesh3d, ecs::Added<Slot>>& slots, ecs::ResMut<engine::Assets>& assets,
                 render::ExtensionId id, SharedMaterial& shared, Make&& make) {
  if (slots.empty()) return;
  engine::Assets& store = assets.bypass();
  if (!shared.material) {
    shared.material = store.materials.add_strong(make(id));
    assets.set_changed();
  }
  slots.each([&](ecs::Mut<engine::Mesh3d> mesh) {
    engine::Mesh3d& drawn = mesh.write();
    drawn.item.material = shared.material.id();
    engine::hold(store, drawn);
  });
}

}  // namespace midnight
