#pragma once

// Table rows from which the layouts and the catalogue records are appended.

#include <span>
#include <string_view>

#include <glm/vec3.hpp>

#include "game/maps/layout.h"

namespace maps::layout {

// How many pieces a row appends: the piece alone; with its point mirror; with its point, x and z mirrors;
// with its z mirror.
enum class Copies : std::uint8_t { One, Point, Four, ZPair };

struct PieceRow {
  std::string_view name;
  glm::vec3 centre;
  glm::vec3 size;
  std::uint8_t paint;
  Copies copies;
};

// A rim ramp pair (with its lip and point mirror) or a level walkway slab.
enum class RampShape : std::uint8_t { Rim, Slab };

struct RampRow {
  RampShape shape;
  float x0, x1, z0, z1;
  float h0, h1;  // a slab's height is h0
};

inline constexpr float SLAB_THICKNESS = 0.16f;

void append_pieces(Layout& layout, std::span<const PieceRow> rows);
void append_ramps(Layout& layout, std::span<const RampRow> rows);

}  // namespace maps::layout
