/*
 * Turns the draw results and GPU residency of one frame into a slot's flags. check_slot first
 * counts consecutive drawn frames, then, once latched, lets readiness follow residency alone.
 */
#include "client/view_gpu/latch.h"

#include <algorithm>

namespace view_gpu {

bool all_drawn(const std::vector<render::ItemDraw>& draws, const std::vector<std::size_t>& shown) {
  if (shown.empty()) return false;
  return std::all_of(shown.begin(), shown.end(),
                     [&](std::size_t i) { return i < draws.size() && draws[i] == render::ItemDraw::Drawn; });
}

bool resident(const render::Renderer& renderer, const render::AssetRefs& assets, const Needs& needs) {
  if (needs.meshes.empty()) return false;
  for (const auto& mesh : needs.meshes)
    if (!render::mesh_resident(renderer, assets.meshes, mesh)) return false;
  for (const auto& material : needs.materials)
    if (!render::material_resident(renderer, assets.materials, material)) return false;
  for (const ImageNeed& need : needs.images) {
    if (need.pending) return false;
    const std::optional<std::uint32_t> levels = render::resident_mip_levels(renderer, assets.images, need.image);
    if (!levels || *levels != need.mips) return false;
  }
  return true;
}

void check_slot(SlotState& slot, bool drawn, bool resident_now) {
  if (!slot.queued) {
    if (!drawn) {
      slot = SlotState{};
      return;
    }
    // Two drawn frames take the streak 0, 1, 2; the second sets queued and falls through, so ready
    // can become true in that same call. An undrawn frame before then restarts the count, while
    // after it drawn is ignored.
    const std::uint8_t old = slot.streak;
    slot.streak = static_cast<std::uint8_t>(std::min(old + 1, 2));
    slot.queued = old + 1 >= 2;
    if (!slot.queued) {
      slot.ready = false;
      return;
    }
  }
  slot.ready = resident_now;
}

}  // namespace view_gpu
