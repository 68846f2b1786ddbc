#pragma once

// A world with the effect assets, a command queue to spawn into, and counts of what was spawned.

#include <cstddef>

#include "client/effects/effects.h"
#include "engine/ecs/command_queue.h"

namespace effects::testing {

struct Stage {
  ecs::World world;
  engine::Assets assets;
  EffectAssets a = make_assets(assets.meshes, assets.materials);
  ecs::CommandQueue queue;
  ecs::Commands commands{world, queue};

  void apply() { queue.apply(world); }

  // The spawned pieces drawn in `material` (all of them when none is given).
  std::size_t drawn_in(const render::StrongHandle<render::StandardMaterial>& material) {
    std::size_t n = 0;
    world.query<const engine::Mesh3d>().each([&](const engine::Mesh3d& m) { n += m.item.material == material.id(); });
    return n;
  }
  template <class C>
  std::size_t count() {
    std::size_t n = 0;
    world.query<const C>().each([&](const C&) { ++n; });
    return n;
  }
  std::size_t pieces() { return count<engine::Mesh3d>(); }
};

}  // namespace effects::testing
