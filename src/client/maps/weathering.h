#pragma once

// Signs of wear on the layout maps' named boxes: oil and rust stains, rust washes down walls, oily
// gutters and hatches, salt rosettes and, on the breakwater's sea walls, salt lines. Marks are first
// collected from the layout by box name, then each becomes a few thin boxes whose sizes and offsets
// vary with a hash of the mark's position, so that no two marks look alike.

#include <cstdint>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "game/maps/layout.h"

namespace maps::kit {

enum class WearKind : std::uint8_t { OilStain = 0, WallWash = 1, OxideStain = 2, Gutter = 3, Hatch = 4, SaltRosette = 5, SaltLine = 6 };

struct WearMark {
  glm::vec3 position{0.0f};
  WearKind kind = WearKind::OilStain;
  bool turned = false;  // the footprint turned a quarter turn (x and z extents swapped)

  bool operator==(const WearMark&) const = default;
};

// The kit paints the wear boxes are drawn in.
enum class WearPaint : std::uint8_t { Oil, Rust, Salt, Dark };

struct WearBox {
  glm::vec3 centre{0.0f};
  glm::vec3 size{0.0f};
  glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
  WearPaint paint = WearPaint::Oil;
};

// The marks of a layout's named boxes in layout order (and the breakwater's salt lines after them).
std::vector<WearMark> wear_marks(const layout::Layout& layout);

// A value in [0, 1] from the mark's position (to 1/20 m), its kind and `salt`.
float wear_hash(const WearMark& mark, std::uint32_t salt);

// The three slabs of an oil or oxide stain.
void scatter_stain(std::vector<WearBox>& out, WearPaint paint, const WearMark& mark, float thickness);

// The boxes of marks, mark by mark.
std::vector<WearBox> wear_boxes(const std::vector<WearMark>& marks);

}  // namespace maps::kit
