/*
 * Finds the floor height under a point, pushes bodies out of boxes and trims a box clear of
 * others. Floor and body queries visit the boxes listed by the grid when valid_box_grid gives one,
 * and the whole list otherwise. Both floor queries share one search and differ only in how high a
 * top they accept, while body collision repeats its pushes over several passes because leaving one
 * box can enter another.
 */
#include <algorithm>
#include <cmath>
#include <limits>

#include "game/world/arena.h"

namespace world {

namespace {

constexpr float DECK_STEP_CAP = 0.32f;
constexpr float ON_TOP_TOLERANCE = 0.035f;  // a body this close under a box top stands on it
constexpr float HEAD_CLEARANCE = 0.01f;
constexpr int BODY_PASSES = 3;

bool footprint_holds(const ColliderBox& b, float x, float z) {
  return b.min.x <= x && x <= b.max.x && b.min.z <= z && z <= b.max.z;
}

// The floor under (x, z): box tops up to `box_reach`, ramp tops up to the ramp's own reach, terrain below.
template <class RampReach>
float floor_under(const Arena& arena, const BoxGrid* grid, float x, float z, float box_reach, RampReach&& ramp_reach) {
  // Terrain is the starting height whatever the reach; a box or ramp replaces it only when
  // strictly higher.
  float base = arena.terrain_height(x, z);
  const auto consider_box = [&](const ColliderBox& b) {
    if (!footprint_holds(b, x, z)) return;
    const float top = b.max.y;
    if (base < top && top <= box_reach) base = top;
  };
  if (grid != nullptr) {
    for (std::uint32_t i : grid->cell_boxes(x, z)) consider_box(arena.boxes[i]);
  } else {
    for (const ColliderBox& b : arena.boxes) consider_box(b);
  }
  for (const Ramp& r : arena.ramps) {
    if (!r.holds(x, z)) continue;
    const float h = r.top(x);
    if (base < h && h <= ramp_reach(r)) base = h;
  }
  // A hole opens only where the floor is still exactly 0, so a box or ramp top above 0 bridges it.
  if (base == 0.0f && arena.in_hole({x, 0.0f, z})) return -std::numeric_limits<float>::infinity();
  return base;
}

}  // namespace

float Arena::floor_height(glm::vec3 p, float step) const { return floor_probe().height(p, step); }

FloorProbe Arena::floor_probe() const { return FloorProbe{this, valid_box_grid()}; }

float FloorProbe::height(glm::vec3 p, float step) const {
  // Ramps other than wedges get a smaller reach: with p.y = 1 and step = 0.5, a box top at 1.4
  // counts, but a deck at 1.4 does not, as its limit is 1.32.
  return floor_under(*arena, grid, p.x, p.z, p.y + step, [&](const Ramp& r) {
    return p.y + (r.kind != RAMP_WEDGE ? std::fmin(step, DECK_STEP_CAP) : step);
  });
}

float Arena::floor_height_swept(glm::vec3 from, glm::vec3 to, float step) const {
  const float ramp_reach = to.y + std::fmax(step, DECK_STEP_CAP);
  // Boxes are measured from the higher end of the move, so a fall from y = 3 to y = 1 with step
  // 0.3 still finds a top at 2. Ramps are measured from the end height alone, and only the
  // footprint at `to` is tested.
  return floor_under(*this, valid_box_grid(), to.x, to.z, std::fmax(from.y, to.y) + step,
                     [&](const Ramp&) { return ramp_reach; });
}

void push_out_of_box(glm::vec3& p, glm::vec3& v, float r, float height, const ColliderBox& box) {
  // Here p.y is the underside of the body: standing on the box, or reaching no more than a
  // centimetre above its underside, is no collision.
  if (p.y >= box.max.y - ON_TOP_TOLERANCE || box.min.y + HEAD_CLEARANCE >= p.y + height) return;
  const float cx = std::clamp(p.x, box.min.x, box.max.x);
  const float cz = std::clamp(p.z, box.min.z, box.max.z);
  const float dx = p.x - cx, dz = p.z - cz;
  const float d2 = dx * dx + dz * dz;
  if (d2 >= r * r) return;
  float push, nx, nz;
  // Also taken within a millimetre of the footprint, where dividing by d would be unstable. With r
  // = 0.4 and the centre 0.1 inside the min x side, the push is 0.5 towards -x, leaving the centre
  // r outside.
  if (d2 < 1e-6f) {
    // Centre inside the footprint: out through the nearest side, the earliest on ties.
    const float pushes[4] = {r + (p.x - box.min.x), r + (box.max.x - p.x), r + (p.z - box.min.z),
                             r + (box.max.z - p.z)};
    static constexpr float DIRS[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
    int k = 0;
    for (int i = 1; i < 4; ++i) {
      if (pushes[i] < pushes[k]) k = i;
    }
    push = pushes[k];
    nx = DIRS[k][0];
    nz = DIRS[k][1];
  } else {
    const float d = std::sqrt(d2);
    push = r - d;
    nx = dx / d;
    nz = dz / d;
  }
  p.x += push * nx;
  p.z += push * nz;
  // Only the velocity into the box is removed, so the body slides along the side; v.y is
  // untouched.
  const float into = v.x * nx + v.z * nz;
  if (into < 0.0f) {
    v.x -= into * nx;
    v.z -= into * nz;
  }
}

void Arena::collide_body(glm::vec3& p, glm::vec3& v, float r, float height) const {
  if (const BoxGrid* grid = valid_box_grid()) {
    const float reach = 3.0f * r + 0.5f;
    // While the centre has moved at most reach - r, the body's circle stays inside the queried
    // square, so no unlisted box can touch it. With r = 0.4 the reach is 1.7 and the limit 1.3.
    const float limit = std::fmax(reach - r, 0.0f);
    for (int pass = 0; pass < BODY_PASSES; ++pass) {
      const float cx = p.x, cz = p.z;
      bool abandoned = false;
      std::uint32_t handled = 0;
      grid->for_each_region_box(boxes.size(), cx - reach, cz - reach, cx + reach, cz + reach,
                                [&](std::uint32_t i) {
                                  // The visit cannot be stopped early, so the remaining candidates
                                  // are ignored here and handled in the loop below. Candidates
                                  // come in ascending order, which keeps the pushes in list order
                                  // as without a grid.
                                  if (abandoned) return;
                                  push_out_of_box(p, v, r, height, boxes[i]);
                                  const float dx = p.x - cx, dz = p.z - cz;
                                  if (std::sqrt(dx * dx + dz * dz) > limit) {
                                    abandoned = true;
                                    handled = i;
                                  }
                                });
      // Pushed beyond the candidates' reach: finish the pass over every later box.
      if (abandoned) {
        for (std::size_t i = std::size_t{handled} + 1; i < boxes.size(); ++i) push_out_of_box(p, v, r, height, boxes[i]);
      }
    }
  } else {
    for (int pass = 0; pass < BODY_PASSES; ++pass) {
      for (const ColliderBox& b : boxes) push_out_of_box(p, v, r, height, b);
    }
  }
  // The outer bounds come last, so they hold even after a push. std::clamp needs lx and lz not to
  // be negative.
  const float lx = hx - r - 0.2f;
  const float lz = hz - r - 0.2f;
  p.x = std::clamp(p.x, -lx, lx);
  p.z = std::clamp(p.z, -lz, lz);
}

void Arena::collect_boxes_overlapping(glm::vec3 min, glm::vec3 max, std::vector<ColliderBox>& out) const {
  for_each_box_near(min, max, [&](const ColliderBox& b) {
    // Boxes that merely touch the region count too; matches are appended and earlier contents of
    // `out` stay.
    if (max.x >= b.min.x && b.max.x >= min.x && max.y >= b.min.y && b.max.y >= min.y && max.z >= b.min.z &&
        b.max.z >= min.z) {
      out.push_back(b);
    }
  });
}

// Moves one face of q to 0.05 short of b, picking the face that costs the smallest share of q's
// length on its axis. With q at 0..10, b at 6..8 and keep at 2..3 on x, the upper face goes to
// 5.95, a loss of 0.405.
void fit_clear_of_box(ColliderBox& q, const ColliderBox& keep, bool& blocked, const ColliderBox& b) {
  for (int a = 0; a < 3; ++a) {
    // Touching is not overlap, so a q already clear on one axis is left alone.
    if (!(q.max[a] > b.min[a] && b.max[a] > q.min[a])) return;
  }
  int best_axis = -1;
  bool best_upper = false;
  float best_value = 0.0f;
  float best_loss = std::numeric_limits<float>::infinity();
  for (int a = 0; a < 3; ++a) {
    const float span = q.max[a] - q.min[a];
    if (b.min[a] > keep.min[a]) {
      const float value = std::fmax(b.min[a] - 0.05f, keep.min[a]);
      const float loss = (q.max[a] - value) / span;
      // The strict comparison leaves ties with the earlier axis, and with the upper face on the
      // same axis.
      if (best_axis < 0 || loss < best_loss) {
        best_axis = a, best_upper = true, best_value = value, best_loss = loss;
      }
    }
    if (keep.max[a] > b.max[a]) {
      const float value = std::fmin(b.max[a] + 0.05f, keep.max[a]);
      const float loss = (value - q.min[a]) / span;
      if (best_axis < 0 || loss < best_loss) {
        best_axis = a, best_upper = false, best_value = value, best_loss = loss;
      }
    }
  }
  if (best_axis < 0) {
    // b reaches at least as far as `keep` on every side, so no cut is possible; q stays as it was,
    // and the flag is only ever set here, never cleared.
    blocked = true;
    return;
  }
  (best_upper ? q.max : q.min)[best_axis] = best_value;
}

}  // namespace world
