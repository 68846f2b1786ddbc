#pragma once

// The box layout of a map: named pieces with a paint number, ramps, half extents and spawn points. It
// feeds both the arena assembly (collision world) and the map kit (visible level).

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "base/maps/catalogue.h"
#include "game/world/arena.h"

namespace maps::layout {

// Box paints of the map kit.
enum Paint : std::uint8_t { WALL = 0, STEEL = 1, ACCENT = 2, DARK = 3, DECK = 4 };

struct LayoutPiece {
  std::string_view name;  // constant data; four names make the piece thin cover
  glm::vec3 centre{0.0f};
  glm::vec3 size{0.0f};  // full extents: the box spans centre +- size / 2
  std::uint8_t paint = WALL;

  bool operator==(const LayoutPiece&) const = default;
};

// Indices into `Layout::spawns`.
enum SpawnSlot : std::size_t {
  FIRST_START_0 = 0,
  FIRST_START_1 = 1,
  FIXED_A = 2,
  FIXED_B = 3,
  SPAWN_0 = 4,
  AIM_0 = 5,
  SPAWN_1 = 6,
  AIM_1 = 7,
};

struct Layout {
  std::vector<LayoutPiece> pieces;
  std::vector<world::Ramp> ramps;
  glm::vec2 half_extents{0.0f};  // hx, hz
  std::array<glm::vec3, 8> spawns{};
  MapId map = MapId::Switchyard;

  bool operator==(const Layout&) const = default;

  world::Arena into_arena() const;
};

// The layout of maps 1..12; the courtyard and lantern_wilds have none (asking is a broken invariant).
Layout build(MapId map);

void add_perimeter(Layout& layout, float wall_height);
void add_spawn_shields(Layout& layout, glm::vec3 centre, float width, float wing_length);
void push_mirrored(Layout& layout, std::string_view name, glm::vec3 centre, glm::vec3 size, std::uint8_t paint);
void add_rim(Layout& layout, glm::vec2 x_range, glm::vec2 z_range, float h0, float h1);

// One collider per piece, appended in piece order; the thin-cover names are pass-through.
void pieces_to_colliders(std::span<const LayoutPiece> pieces, std::vector<world::ColliderBox>& boxes);

// Mirrors about the vertical axis through the origin.
inline glm::vec3 point_mirror(glm::vec3 p) { return {-p.x, p.y, -p.z}; }
inline glm::vec3 x_mirror(glm::vec3 p) { return {-p.x, p.y, p.z}; }
inline glm::vec3 z_mirror(glm::vec3 p) { return {p.x, p.y, -p.z}; }

}  // namespace maps::layout
