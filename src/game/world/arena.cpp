/*
 * Manages the shared, lazily built box grid of an arena and answers height and blocking questions
 * about ramps. Box queries ask valid_box_grid(), which builds the grid on first need and returns
 * null when every box must be scanned instead. The deck and blocking queries rest on band_between,
 * which turns a range of top heights into a range of x.
 */
#include "game/world/arena.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace world {

void Arena::ensure_box_grid() const {
  if (boxes.size() < BOX_GRID_MIN_BOXES) return;
  BoxGridSlot& slot = *box_grid_slot;
  std::call_once(slot.once, [&] { slot.grid = std::make_shared<const BoxGrid>(build_box_grid(boxes)); });
}

// A once_flag cannot be armed again, so a rebuild needs a fresh slot; copies holding the old slot
// keep its grid.
void Arena::reset_box_grid() { box_grid_slot = std::make_shared<BoxGridSlot>(); }

Arena plain_scan_copy(const Arena& arena) {
  Arena plain = arena;
  plain.box_grid_slot = std::make_shared<BoxGridSlot>();
  BoxGrid stale = build_box_grid(arena.boxes);
  // The flipped bit makes both checks in fingerprint_matches fail, and using up the new slot's
  // flag keeps ensure_box_grid from building a matching grid later.
  stale.fingerprint ^= 1;
  std::call_once(plain.box_grid_slot->once, [&] { plain.box_grid_slot->grid = std::make_shared<const BoxGrid>(stale); });
  return plain;
}

const BoxGrid* Arena::valid_box_grid() const {
  if (boxes.size() < BOX_GRID_MIN_BOXES) return nullptr;
  ensure_box_grid();
  const BoxGrid* grid = box_grid_slot->grid.get();
  if (grid == nullptr) return nullptr;
  if (!fingerprint_matches(*grid, boxes)) return nullptr;
  return grid;
}

namespace {

float ramp_slope(const Ramp& r) { return (r.y1 - r.y0) / std::fmax(r.x1 - r.x0, 0.0001f); }

// The x range of the footprint where the top lies strictly between `lower` and `upper`.
std::optional<std::pair<float, float>> band_between(const Ramp& r, float lower, float upper) {
  const float s = ramp_slope(r);
  if (std::fabs(s) < 1e-6f) {
    if (lower < r.y0 && r.y0 < upper) return std::pair{r.x0, r.x1};
    return std::nullopt;
  }
  // A top rising from 0 to 4 over x 0 to 8 has slope 0.5, so heights 0.32 and 2 fall at x 0.64 and
  // 4. On a falling ramp the two crossings swap.
  const float x_lower = r.x0 + (lower - r.y0) / s;
  const float x_upper = r.x0 + (upper - r.y0) / s;  // +-infinity without an upper bound
  float lo, hi;
  if (s > 0.0f) {
    lo = std::fmax(r.x0, x_lower);
    hi = std::fmin(r.x1, x_upper);
  } else {
    lo = std::fmax(r.x0, x_upper);
    hi = std::fmin(r.x1, x_lower);
  }
  if (!(hi > lo)) return std::nullopt;
  return std::pair{lo, hi};
}

}  // namespace

std::optional<float> Ramp::deck_under_circle(float x, float z, float radius, float level) const {
  if (kind != RAMP_DECK) return std::nullopt;
  const float dz = z - std::clamp(z, z0, z1);
  const float half_chord2 = (radius - 0.001f) * (radius - 0.001f) - dz * dz;
  if (!(half_chord2 > 0.0f)) return std::nullopt;
  const std::optional<std::pair<float, float>> above =
      band_between(*this, level, std::numeric_limits<float>::infinity());
  float lo, hi;
  const float s = ramp_slope(*this);
  if (std::fabs(s) < 1e-6f) {
    if (!(y0 > level) || y0 == std::numeric_limits<float>::infinity()) return std::nullopt;
    lo = x0;
    hi = x1;
  } else {
    if (!above) return std::nullopt;
    lo = above->first;
    hi = above->second;
  }
  const float half_chord = std::sqrt(half_chord2);
  lo = std::fmax(lo, x - half_chord);
  hi = std::fmin(hi, x + half_chord);
  if (!(lo <= hi)) return std::nullopt;
  // A straight top is lowest at one end of the span, so two samples are enough.
  return std::fmax(std::fmin(top(lo), top(hi)) - thickness, 0.0f);
}

std::optional<float> Ramp::underside_at(float x, float z) const {
  if (!holds(x, z)) return std::nullopt;
  if (kind == RAMP_DECK) return std::fmax(top(x) - thickness, 0.0f);
  return 0.0f;
}

std::optional<std::pair<float, float>> Ramp::blocking_band(float y, float height) const {
  // A deck blocks only while its underside, top less thickness, is below the head at y + height.
  const float upper = kind == RAMP_WEDGE ? std::numeric_limits<float>::infinity() : y + height + thickness;
  return band_between(*this, y + 0.32f, upper);
}

}  // namespace world
