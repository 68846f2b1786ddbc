#pragma once

#include <optional>

#include <glm/vec2.hpp>

namespace ui {

// What the post look tells the title's hero readout each frame: the reveal point while the reticle shows
// (physical pixels), whether the readout may show, and whether the reveal follows the pointer or sweeps
// on its own. The post look's drive (client/post_style) writes it; the menu's hero readout reads it, so it
// sits with the menu.
struct ScopeReadout {
  std::optional<glm::vec2> point;
  bool visible = false;
  bool pointer = false;
  bool sweeping = false;
  bool operator==(const ScopeReadout&) const = default;
};

}  // namespace ui
