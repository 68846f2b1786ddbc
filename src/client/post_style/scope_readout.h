#pragma once

#include <array>

namespace post_style {

// What the post look tells the title's hero readout each frame: whether it is shown, whether the
// pointer reveal scans or sweeps on its own, and the reveal point when there is one.
struct ScopeReadout {
  bool has_values = false;
  std::array<float, 2> values{};
  bool visible = false;
  bool scan = false;
  bool sweeping = false;
  bool operator==(const ScopeReadout&) const = default;
};

}  // namespace post_style
