#pragma once

#include <array>

#include "engine/ecs/ecs.h"
#include "engine/render/material.h"

namespace post_style {

// The ids of the look pass in the renderer (render world); none until the plugin finishes. `id` reads
// the mode from its block; `by_mode[m - 1]` is built for mode m alone.
struct PostStylePass {
  render::ExtensionId id;
  std::array<render::ExtensionId, 3> by_mode{};
};

// The post look: the look document's HeroLook, MatchIntro and ScopeReadout, the drive in the update,
// and (with a render world) the look pass on the tonemapped picture, fed from the weapon camera's
// PostStyleView at extraction. Add after the render plugin.
struct PostStylePlugin : ecs::Plugin {
  void build(ecs::App& app) override;
  void finish(ecs::App& app) override;
};

// The per-frame system: chooses the look and writes the weapon camera's PostStyleView (inserted,
// rewritten only when it differs, removed when the frame has no look).
void drive(ecs::World& world);

}  // namespace post_style
