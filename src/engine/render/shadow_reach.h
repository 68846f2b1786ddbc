#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include <glm/glm.hpp>

// Where a shadow cascade's shadows can fall, and which casters can darken it: plain geometry, no GL.
// A point of the scene reads cascade c only when its depth from the camera lies in the cascade's own
// slice (from the previous cascade's far bound to its own), and only the points of receivers do, so a
// caster whose shadow reaches no receiver inside that slice adds nothing any picture reads.
namespace render {

// A world box, low to high.
struct WorldBox {
  glm::vec3 low{0.0f};
  glm::vec3 high{0.0f};
};

// The part of one receiver's box that a camera slice holds, seen from the light (light-view space:
// x and y across the light, z towards it): its outline, convex and counter-clockwise, and the least z
// of its points (the farthest from the light).
struct Reach {
  std::vector<glm::vec2> outline;
  float lowest = 0.0f;
};

// A camera slice: its eight world corners (near face then far face, each (-1, -1), (1, -1), (1, 1),
// (-1, 1) across the view) and its faces' planes, pointing inwards (a face squeezed to a point has
// none: all zero), worked out once for every receiver tested against it.
struct Slice {
  std::array<glm::vec3, 8> corners{};
  std::array<glm::vec4, 6> planes{};
};

Slice slice_of(const std::array<glm::vec3, 8>& corners);

// The lists reach_of works in, kept from one receiver to the next so that it allocates nothing.
struct ReachScratch {
  std::vector<glm::vec3> points, polygon, spare;
  std::vector<glm::vec2> across;
};

// The reach of `box` in `slice`; false when the slice holds none of it.
bool reach_of(const Slice& slice, const WorldBox& box, const glm::mat4& light_view, Reach& out, ReachScratch& scratch);

// Whether a caster whose light-view box is [low, high] can darken a point of `reach`: its footprint
// widened by `margin` on every side meets the outline, and its highest point, raised by `margin`, lies
// above the reach's lowest (nearer the light).
bool may_shadow(const Reach& reach, glm::vec3 low, glm::vec3 high, float margin);

// One cascade's reaches filed by where their outlines lie across the light (a grid over the boxes of
// the outlines), so that a caster is tested only against the reaches whose outline's box meets its
// widened footprint: the answer is that of testing it against every reach, at the cost of a few.
struct ReachIndex {
  glm::vec2 origin{0.0f};
  glm::vec2 cell{1.0f};
  glm::ivec2 cells{0, 0};
  std::vector<glm::vec4> boxes;        // each reach's outline box: low x, low y, high x, high y
  std::vector<glm::ivec4> spans;       // the cells each box covers: low x, low y, high x, high y
  std::vector<std::uint32_t> starts;   // each cell's first entry, and one past the last cell's
  std::vector<std::uint32_t> entries;  // places of reaches, cell by cell
};

// Files `reaches` into `index` (its memory reused).
void index_reaches(std::span<const Reach> reaches, ReachIndex& index);

// Whether may_shadow holds for any of `reaches`, as filed in `index`.
bool any_may_shadow(const ReachIndex& index, std::span<const Reach> reaches, glm::vec3 low, glm::vec3 high, float margin);

// The light-view box of a world box: it holds every corner of the box as placed, widened by a rounding
// step, so a caster's box never falls short of a corner.
WorldBox light_box(const WorldBox& box, const glm::mat4& light_view);

}  // namespace render
