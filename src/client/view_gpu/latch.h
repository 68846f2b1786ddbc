#pragma once

// The warm-up of the first-person pieces: a piece stays parked until the renderer has drawn all its
// shown meshes with built programs on two frames in a row (then it is "queued", latched) and every
// mesh, material and texture it needs is resident with its whole mip chain.

#include <cstdint>
#include <optional>
#include <vector>

#include "engine/ecs/entity.h"
#include "engine/render/renderer.h"

namespace view_gpu {

struct ImageNeed {
  render::Handle<render::Image> image;
  std::uint32_t mips = 0;  // the image asset's level count when gathered; 0: not loaded
  bool pending = false;    // a mip-chain job still targets it
  auto operator<=>(const ImageNeed&) const = default;
};

// What the renderer specialises a gun camera's programs by: a change makes earlier results worthless.
struct CameraKey {
  std::uint32_t samples = 4;
  bool hdr = true;
  auto operator<=>(const CameraKey&) const = default;
};

// A slot's needs; published sorted and free of duplicates, so that equal needs compare equal.
struct Needs {
  std::vector<render::Handle<render::Mesh>> meshes;
  std::vector<render::Handle<render::StandardMaterial>> materials;
  std::vector<ImageNeed> images;
  std::vector<ecs::Entity> entities;  // every view mesh of the slot, shown or not
  std::vector<CameraKey> cameras;
  bool operator==(const Needs&) const = default;
};

struct SlotState {
  bool ready = false;
  bool queued = false;
  std::uint8_t streak = 0;  // 0 to 2
};

// Whether every shown view mesh (by its index among the frame's items) was drawn with a built program
// in the last frame; false when none is shown.
bool all_drawn(const std::vector<render::ItemDraw>& draws, const std::vector<std::size_t>& shown);

// Everything the slot needs is on the GPU: some mesh, every mesh and material resident, every image
// resident with the level count of its asset and no mip job pending.
bool resident(const render::Renderer& renderer, const render::AssetRefs& assets, const Needs& needs);

// One frame of the check for a slot: the streak and latch while not queued, then readiness.
void check_slot(SlotState& slot, bool drawn, bool resident_now);

}  // namespace view_gpu
