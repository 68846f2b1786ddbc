/*
 * Builds one arena's collision world as plain data: axis-aligned boxes, two ramps and the start
 * points of both sides. `courtyard_arena` starts from constant tables and calls `arch_colliders`
 * once per archway, which appends a ring of small boxes to the same list. The `inset` flag changes
 * just the arches and the pillars, giving 65 boxes instead of 89.
 */
#include "game/arena/courtyard.h"

#include <algorithm>
#include <cmath>

namespace arena {

namespace {

using world::ColliderBox;

constexpr ColliderBox FIXED_BOXES[] = {
    {{-31, 0, -20}, {-30.2f, 5.6f, 20}},          // perimeter wall, -x
    {{30.2f, 0, -20}, {31, 5.6f, 20}},            // perimeter wall, +x
    {{-30.2f, 0, -19.3f}, {30.2f, 5.6f, -18.5f}}, // perimeter wall, -z
    {{-30.2f, 0, 18.5f}, {30.2f, 5.6f, 19.3f}},   // perimeter wall, +z
    {{-7, 2.9f, -4}, {7, 3.8f, 4}},               // bridge deck
    {{-1.9f, 3.8f, -1.15f}, {1.9f, 4.22f, 1.15f}},// low block on the deck
    {{-7, 0, -4}, {-5.3f, 1.1f, 4}},              // pier, -x end
    {{-1.7f, 0, -4}, {1.7f, 1.1f, 4}},            // pier, middle
    {{5.3f, 0, -4}, {7, 1.1f, 4}},                // pier, +x end
};

struct ArchRing {
  float inner, outer;
  int segments;
};
// The segment count must be even, so that the crown falls between two segments; `arch_colliders`
// relies on it. At the crown the ring's underside is at 1.1 + 1.85 = 2.95, so the deck's underside
// at 2.9 sets the headroom.
constexpr ArchRing FULL_ARCH{1.85f, 2.3f, 36};
constexpr ArchRing INSET_ARCH{1.95f, 2.2f, 24};
constexpr float ARCH_SPRING = 1.1f;
constexpr float ARCH_CENTRES[] = {-3.5f, 3.5f};
constexpr float PI_F = 3.14159265358979323846f;

constexpr float PILLAR_HALF_FULL = 3.0f;
// The corners of this square lie 3 from its centre, on the circle inscribed in the full one.
constexpr float PILLAR_HALF_INSET = 2.1213202f;  // 3 / sqrt 2
constexpr float PILLAR_HEIGHT = 5.5f;
constexpr float PILLAR_CENTRES[][2] = {{-26.8f, -15.5f}, {26.8f, -15.5f}, {-26.8f, 15.5f}, {26.8f, 15.5f}};

constexpr ColliderBox THIN_COVER[] = {
    {{-23.1f, 0, -10.1f}, {-20.9f, 1.7f, -7.9f}, true},
    {{20.9f, 0, -10.1f}, {23.1f, 1.7f, -7.9f}, true},
    {{-22.1f, 0, 8.7f}, {-19.9f, 1.7f, 10.9f}, true},
    {{19.9f, 0, 8.7f}, {22.1f, 1.7f, 10.9f}, true},
};

// Each ramp meets the deck's edge at x = -7 or 7 at the height of its top, 3.8; change them
// together.
constexpr world::Ramp RAMPS[] = {
    {world::RAMP_DECK, 0.16f, -15, -7, -3.2f, 3.2f, 0, 3.8f},
    {world::RAMP_DECK, 0.16f, 7, 15, -3.2f, 3.2f, 3.8f, 0},
};

constexpr glm::vec3 SIDE_0_STARTS[] = {{-25, 0, -10}, {-16, 0, 0}};
constexpr float HALF_X = 32.0f;
constexpr float HALF_Z = 20.0f;

}  // namespace

void arch_colliders(std::vector<ColliderBox>& boxes, float centre_x, bool inset) {
  const ArchRing ring = inset ? INSET_ARCH : FULL_ARCH;
  const float n = static_cast<float>(ring.segments);
  for (int i = 0; i < ring.segments; ++i) {
    const float a0 = static_cast<float>(i) * PI_F / n;
    const float a1 = static_cast<float>(i + 1) * PI_F / n;
    // The box around a segment's four corners holds the whole segment, since sine and cosine don't
    // turn back within a quadrant. With the full ring at centre 3.5, segment 0 spans 0 to 5
    // degrees: x 5.34 to 5.8, y 1.1 to 1.3.
    float min_x = INFINITY, min_y = INFINITY, max_x = -INFINITY, max_y = -INFINITY;
    for (float r : {ring.inner, ring.outer}) {
      for (float a : {a0, a1}) {
        const float x = centre_x + r * std::cos(a);
        const float y = ARCH_SPRING + r * std::sin(a);
        min_x = std::min(min_x, x);
        max_x = std::max(max_x, x);
        min_y = std::min(min_y, y);
        max_y = std::max(max_y, y);
      }
    }
    boxes.push_back({{min_x, min_y, -4.0f}, {max_x, max_y, 4.0f}, false});
  }
}

world::Arena courtyard_arena(bool inset) {
  world::Arena a;
  a.boxes.assign(std::begin(FIXED_BOXES), std::end(FIXED_BOXES));
  for (float centre : ARCH_CENTRES) arch_colliders(a.boxes, centre, inset);
  const float e = inset ? PILLAR_HALF_INSET : PILLAR_HALF_FULL;
  for (const auto& c : PILLAR_CENTRES) a.boxes.push_back({{c[0] - e, 0.0f, c[1] - e}, {c[0] + e, PILLAR_HEIGHT, c[1] + e}, false});
  a.boxes.insert(a.boxes.end(), std::begin(THIN_COVER), std::end(THIN_COVER));
  a.ramps.assign(std::begin(RAMPS), std::end(RAMPS));
  for (glm::vec3 p : SIDE_0_STARTS) {
    a.starts[0].push_back(p);
    // A half turn about the origin: (-25, 0, -10) gives (25, 0, 10).
    a.starts[1].push_back({-p.x, p.y, -p.z});
  }
  // Needs the loop above to have filled both lists; the first entry of `SIDE_0_STARTS` decides
  // both spawns.
  a.side_spawns = {a.starts[0].front(), a.starts[1].front()};
  a.hx = HALF_X;
  a.hz = HALF_Z;
  return a;
}

}  // namespace arena
