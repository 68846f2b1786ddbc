/*
 * Hangs and stands decorative lanterns among the forest's obstacle boxes, in three independent
 * passes gathered by build_landmarks: on the halo's stones, on the crown block and along ropes
 * between trunks. Sizes come from forest_unit, keyed by an index and a salt, and a candidate is
 * kept only when its cord and body probes miss the nearby boxes. The rope pass runs from
 * trunk_pairs to lantern_string, which tries several heights and sags for each pair. Keys are
 * obstacle, spot or pair indices, so reordering the obstacles can change which lanterns appear and
 * their sizes. landmarks() holds the set for the embedded obstacles and start point.
 */
#include "game/maps/forest_landmarks.h"

#include <algorithm>
#include <cmath>

#include "base/authored/once.h"
#include "game/maps/forest_ground.h"
#include "game/maps/forest_placement.h"
#include "game/maps/forest_queries.h"

namespace maps::forest_landmarks {

namespace {

using forest::ForestObstacle;
using forest_life::forest_unit;

constexpr float TWO_PI = 6.2831855f;
constexpr float DEGREES = 57.29578f;

// Clearance tests.
constexpr float CORD_STEP = 0.1f, BOX_SKIN = 0.02f;
// In units of the lantern's radius: the neck's half-width, then the depths of the widest point and
// of the bottom below the cord's end.
constexpr float BODY_NECK = 0.3f, BODY_WAIST = 1.05f, BODY_LENGTH = 2.2f;

// The halo.
constexpr float HALO_BAND = 0.5f, HALO_DEPTH = 2.0f, HALO_LOW = 9.0f, HALO_HIGH = 19.0f;
constexpr float HALO_INSET = 0.72f;
// Both draws for a halo lantern use the same stone index, so only the differing salts set its
// radius and cord draws apart.
constexpr std::uint32_t HALO_RADIUS_SALT = 91, HALO_CORD_SALT = 92;
// Added to the preferred cord length in this order, and the first clear length wins, so reordering
// the entries changes the result.
constexpr std::array<float, 7> CORD_TRIES{0.0f, 0.3f, 0.6f, -0.3f, -0.6f, 0.9f, 1.2f};
constexpr float CORD_MIN = 0.8f, CORD_MAX = 2.8f;

// The crown block.
constexpr std::array<glm::vec2, 4> CROWN_SPOTS{glm::vec2{0.9f, 0.1f}, glm::vec2{0.92f, 0.3f}, glm::vec2{0.93f, 0.5f},
                                               glm::vec2{0.91f, 0.7f}};
constexpr std::uint32_t CROWN_RADIUS_SALT = 95;
constexpr float CROWN_SINK = 0.25f;

// The strings.
constexpr float RING_FAR = 32.0f, HIDING_ANGLE = 15.0f, RING_SPAN = 32.0f;
// Span and offset are distances, T0 and T1 are fractions of the way from one trunk to the other,
// and CROSS_APART is in degrees.
constexpr float CROSS_SPAN = 50.0f, CROSS_OFFSET = 3.0f, CROSS_T0 = 0.2f, CROSS_T1 = 0.8f, CROSS_APART = 30.0f;
constexpr std::size_t CROSS_MOST = 2;
constexpr float COLUMN_OVERLAP = 0.3f;
constexpr float SPAN_MARGIN = 2.0f, END_INSET = 0.3f;
constexpr float TIE_BASE = 4.5f, TIE_SPREAD = 0.75f, TIE_TOP = 6.0f;
constexpr std::array<float, 3> TIE_STEPS{0.0f, 0.75f, 1.5f};
constexpr std::uint32_t TIE_SALT = 101, DROP_SALT = 103, BULB_SALT = 104;
constexpr float SAG_SHARE = 0.05f, SAG_LEAST = 0.1f, SAG_EASE = 0.8f;
constexpr float LANTERN_SPACING = 4.5f;
constexpr std::uint32_t LANTERNS_MIN = 6, LANTERNS_MAX = 10;
constexpr float ROPE_SAMPLES_PER_METRE = 4.0f;

glm::vec3 centre(const ForestObstacle& o) {
  return glm::vec3((o.min[0] + o.max[0]) * 0.5f, (o.min[1] + o.max[1]) * 0.5f, (o.min[2] + o.max[2]) * 0.5f);
}

float terrain(float x, float z) { return forest_life::ground_height(x, z); }

// A bearing difference folded into 0..180 degrees.
float bearing_apart(float b1, float b2) {
  float d = std::fmod(b1 - b2, TWO_PI);
  if (d < 0.0f) d += TWO_PI;
  return std::min(d, TWO_PI - d) * DEGREES;
}

// `skip` is an obstacle index, not a position in `list`.
bool inside_any(Obstacles obstacles, std::span<const std::uint32_t> list, std::optional<std::uint32_t> skip, glm::vec3 p, float m) {
  for (std::uint32_t i : list) {
    if (skip && *skip == i) continue;
    if (inside_widened(obstacles[i], p, m)) return true;
  }
  return false;
}

bool standing_trunk(const ForestObstacle& o) { return o.kind == "trunk" && forest::grounded_obstacle_centre(o).has_value(); }

struct Candidate {
  float bearing = 0.0f;
  float distance = 0.0f;
  std::uint32_t index = 0;
};

std::vector<Candidate> visible_trunks(Obstacles obstacles, glm::vec2 start) {
  std::vector<Candidate> candidates;
  for (std::uint32_t i = 0; i < obstacles.size(); ++i) {
    if (!standing_trunk(obstacles[i])) continue;
    const glm::vec3 c = centre(obstacles[i]);
    const float d = std::hypot(c.x - start.x, c.z - start.y);
    // Trunks rejected here, too near or too far, also hide nothing, because the hiding test below
    // runs over the candidates alone.
    if (!forest::near_point({c.x, c.z}, start) && d < RING_FAR) candidates.push_back({std::atan2(c.z - start.y, c.x - start.x), d, i});
  }
  std::vector<Candidate> visible;
  for (const Candidate& c : candidates) {
    const bool hidden = std::any_of(candidates.begin(), candidates.end(), [&](const Candidate& o) {
      // A hidden trunk still hides those behind it, since the test looks at all candidates. The
      // distance test is strict, so two trunks at equal distance never hide each other.
      return o.index != c.index && o.distance < c.distance && bearing_apart(c.bearing, o.bearing) < HIDING_ANGLE;
    });
    if (!hidden) visible.push_back(c);
  }
  // Bearing order makes neighbours in this list neighbours around the start point, which
  // trunk_pairs relies on to form its ring.
  std::stable_sort(visible.begin(), visible.end(), [](const Candidate& a, const Candidate& b) { return a.bearing < b.bearing; });
  return visible;
}

glm::vec2 footprint_centre(Obstacles obstacles, std::uint32_t i) {
  const glm::vec3 c = centre(obstacles[i]);
  return {c.x, c.z};
}

// The ends of a rope at one height step, when both columns have a box at their heights.
std::optional<std::array<glm::vec3, 2>> rope_ends(Obstacles obstacles, std::span<const std::uint32_t> ca, std::span<const std::uint32_t> cb,
                                                  float ya, float yb, glm::vec2 u) {
  const auto end_on = [&](std::span<const std::uint32_t> column, float y, float toward) -> std::optional<glm::vec3> {
    for (std::uint32_t i : column) {
      const ForestObstacle& o = obstacles[i];
      // Half-open in height, so where one box ends exactly as the next begins, the tie belongs to
      // the upper one. The end is then set from that box's own centre, which lets it follow a
      // leaning trunk.
      if (o.min[1] <= y && y < o.max[1]) {
        const glm::vec3 c = centre(o);
        return glm::vec3(c.x + toward * END_INSET * u.x, y, c.z + toward * END_INSET * u.y);
      }
    }
    return std::nullopt;
  };
  // `u` points from a to b, so the opposite signs move both ends inward, towards each other.
  const std::optional<glm::vec3> a = end_on(ca, ya, 1.0f), b = end_on(cb, yb, -1.0f);
  if (!a || !b) return std::nullopt;
  return std::array<glm::vec3, 2>{*a, *b};
}

// Whether a rope and its lanterns pass the headroom, span-box and clearance checks.
bool string_passes(Obstacles obstacles, const LanternString& s, std::uint32_t samples, std::span<const std::uint32_t> span,
                   std::span<const std::uint32_t> excluded) {
  std::vector<forest::FlightCircle> bodies;
  bodies.reserve(s.lanterns.size());
  for (const HangingLantern& l : s.lanterns) bodies.push_back({l.anchor, l.cord, l.radius});
  if (forest::flight_too_low(s.end_a, s.end_b, s.sag, samples, bodies)) return false;
  for (std::uint32_t i = 0; i <= samples; ++i) {
    const glm::vec3 p = rope_point(s, static_cast<float>(i) / static_cast<float>(samples));
    for (std::uint32_t b : span) {
      // The rope ends lie near the centres of its own trunks' boxes, so those columns must not
      // count against the rope itself.
      if (std::find(excluded.begin(), excluded.end(), b) != excluded.end()) continue;
      if (inside_widened(obstacles[b], p, BOX_SKIN)) return false;
    }
  }
  for (const HangingLantern& l : s.lanterns) {
    // No exclusion here: a lantern may not touch even the trunks that carry its rope.
    if (!lantern_clear(obstacles, l, span)) return false;
  }
  return true;
}

LandmarkSet build_embedded() {
  const glm::vec3 start = forest_start_point();
  return build_landmarks(forest::obstacles(), glm::vec2(start.x, start.z));
}
// constinit rules out dynamic initialisation, so the slot has no start-up order to respect against
// other static objects.
constinit authored::Lazy<LandmarkSet> LANDMARKS(build_embedded);

}  // namespace

glm::vec3 rope_point(glm::vec3 end_a, glm::vec3 end_b, float sag, float s) {
  // The factor 4s(1 - s) is 0 at both ends and 1 in the middle. With both ends at height 5, sag 1
  // and s = 0.25, the drop is 0.75 and the height 4.25.
  return end_a * (1.0f - s) + end_b * s - glm::vec3(0.0f, 4.0f * sag * s * (1.0f - s), 0.0f);
}

// Height is not tested, so the list can hold boxes far above or below the point; the later
// inside_widened tests settle that.
std::vector<std::uint32_t> near_list(Obstacles obstacles, float x, float z, float w) {
  std::vector<std::uint32_t> list;
  for (std::uint32_t i = 0; i < obstacles.size(); ++i) {
    const ForestObstacle& o = obstacles[i];
    if (o.min[0] - w < x && x < o.max[0] + w && o.min[2] - w < z && z < o.max[2] + w) list.push_back(i);
  }
  return list;
}

bool inside_widened(const ForestObstacle& box, glm::vec3 p, float m) {
  return box.min[0] - m < p.x && p.x < box.max[0] + m && box.min[1] - m < p.y && p.y < box.max[1] + m &&
         box.min[2] - m < p.z && p.z < box.max[2] + m;
}

bool lantern_clear(Obstacles obstacles, const HangingLantern& lantern, std::span<const std::uint32_t> list,
                   std::optional<std::uint32_t> skip) {
  const glm::vec3 a = lantern.anchor;
  const float cord = lantern.cord, r = lantern.radius;
  // At least one step, so a zero cord does not divide by zero below. A cord of 0.25 gives 3 steps,
  // probed at about 0, 0.083, 0.167 and 0.25.
  const std::uint32_t k = std::max(static_cast<std::uint32_t>(std::ceil(cord / CORD_STEP)), 1u);
  for (std::uint32_t j = 0; j <= k; ++j) {
    // The k evenly spaced points from the anchor down, then the cord's end itself.
    const float drop = j < k ? static_cast<float>(j) * cord / static_cast<float>(k) : cord;
    if (inside_any(obstacles, list, skip, glm::vec3(a.x, a.y - drop, a.z), BOX_SKIN)) return false;
  }
  const float e = a.y - cord;
  // The body is probed at three heights: neck, widest point and bottom. `skip` is deliberately not
  // passed on, so the body must also clear the stone its cord hangs from.
  if (inside_any(obstacles, list, std::nullopt, glm::vec3(a.x, e, a.z), BODY_NECK * r + BOX_SKIN)) return false;
  if (inside_any(obstacles, list, std::nullopt, glm::vec3(a.x, e - BODY_WAIST * r, a.z), r + BOX_SKIN)) return false;
  return !inside_any(obstacles, list, std::nullopt, glm::vec3(a.x, e - BODY_LENGTH * r, a.z), BOX_SKIN);
}

std::vector<std::uint32_t> halo_stones(Obstacles obstacles) {
  std::vector<std::uint32_t> stones;
  for (std::uint32_t i = 0; i < obstacles.size(); ++i) {
    if (obstacles[i].kind != "relic") continue;
    const glm::vec3 c = centre(obstacles[i]);
    // A ring test in the x-y plane: the centre must lie between 9.14 and 10.14 from the halo's
    // centre, which also keeps it from ever coinciding with that centre.
    if (std::fabs(std::hypot(c.x - HALO_CENTRE.x, c.y - HALO_CENTRE.y) - HALO_RADIUS) < HALO_BAND &&
        std::fabs(c.z - HALO_CENTRE.z) < HALO_DEPTH && HALO_LOW <= c.y && c.y < HALO_HIGH) {
      stones.push_back(i);
    }
  }
  return stones;
}

std::vector<HangingLantern> halo_lanterns(Obstacles obstacles) {
  // One list serves every stone, because the reach of 14 exceeds the ring's outer radius of 10.14.
  const std::vector<std::uint32_t> near = near_list(obstacles, HALO_CENTRE.x, HALO_CENTRE.z, HALO_REACH);
  std::vector<HangingLantern> lanterns;
  for (std::uint32_t i : halo_stones(obstacles)) {
    const glm::vec3 c = centre(obstacles[i]);
    // The anchor moves from the stone's centre towards the halo's. The vector normalised is never
    // zero, as halo_stones only returns centres well away from it.
    const glm::vec3 anchor = c + HALO_INSET * glm::normalize(HALO_CENTRE - c);
    // Higher anchors get longer cords: 0.8 up to height 12, 2.4 from height 18, and 1.6 at height
    // 15, each before the hashed share.
    const float base = 0.8f + 1.6f * std::clamp((anchor.y - 12.0f) / 6.0f, 0.0f, 1.0f) + 0.4f * forest_unit(i, HALO_CORD_SALT);
    const float r = 0.14f + 0.04f * forest_unit(i, HALO_RADIUS_SALT);
    for (float step : CORD_TRIES) {
      const HangingLantern lantern{anchor, std::clamp(base + step, CORD_MIN, CORD_MAX), r};
      // The cord may pass through its own stone, i. If no length is clear, this stone simply gets
      // no lantern.
      if (lantern_clear(obstacles, lantern, near, i)) {
        lanterns.push_back(lantern);
        break;
      }
    }
  }
  return lanterns;
}

std::vector<StandingLantern> crown_lanterns(Obstacles obstacles) {
  std::optional<std::uint32_t> crown;
  for (std::uint32_t i = 0; i < obstacles.size() && !crown; ++i) {
    if (obstacles[i].kind == "relic" && inside_widened(obstacles[i], CROWN_PROBE, 0.0f)) crown = i;
  }
  std::vector<StandingLantern> lanterns;
  if (!crown) return lanterns;
  const std::vector<std::uint32_t> near = near_list(obstacles, CROWN_SEARCH.x, CROWN_SEARCH.y, CROWN_REACH);
  const auto& [g, j, k, l] = CROWN_FACE;
  std::uint32_t tries = 0;
  for (const glm::vec2 spot : CROWN_SPOTS) {
    // The counter advances for rejected spots too, so a spot's radius does not depend on whether
    // earlier ones were kept.
    const float r = 0.09f + 0.03f * forest_unit(tries++, CROWN_RADIUS_SALT);
    const float u = spot.x, v = spot.y;
    // Bilinear blend of the face's corners: g at (0, 0), j at u = 1, k at v = 1 and l at (1, 1).
    // Spot (0.9, 0.1) gives x of about -1.08.
    const glm::vec3 face = (1.0f - v) * ((1.0f - u) * g + u * j) + v * ((1.0f - u) * k + u * l);
    // Sinks the base a quarter radius into the block, which is why the block itself is skipped in
    // the probes below.
    const glm::vec3 base = face - CROWN_SINK * r * CROWN_UP;
    if (inside_any(obstacles, near, crown, base + BODY_WAIST * r * CROWN_UP, r + BOX_SKIN)) continue;
    if (inside_any(obstacles, near, crown, base + BODY_LENGTH * r * CROWN_UP, BOX_SKIN)) continue;
    lanterns.push_back(StandingLantern{base, CROWN_UP, r});
  }
  return lanterns;
}

// `t` must be a valid index. Among several boxes that could continue the column, the first in
// obstacle order is taken.
std::vector<std::uint32_t> trunk_column(Obstacles obstacles, std::uint32_t t) {
  std::vector<std::uint32_t> column{t};
  for (;;) {
    const ForestObstacle& last = obstacles[column.back()];
    std::optional<std::uint32_t> next;
    for (std::uint32_t j = 0; j < obstacles.size() && !next; ++j) {
      const ForestObstacle& o = obstacles[j];
      if (o.kind != "trunk" || std::find(column.begin(), column.end(), j) != column.end()) continue;
      // Each next box must start strictly higher than the last, yet no higher than its top.
      // Bottoms therefore keep rising, so the climb cannot loop and always ends.
      if (!(o.min[1] > last.min[1] && o.min[1] <= last.max[1])) continue;
      if (o.min[0] < last.max[0] + COLUMN_OVERLAP && o.max[0] > last.min[0] - COLUMN_OVERLAP &&
          o.min[2] < last.max[2] + COLUMN_OVERLAP && o.max[2] > last.min[2] - COLUMN_OVERLAP) {
        next = j;
      }
    }
    if (!next) return column;
    column.push_back(*next);
  }
}

std::vector<TrunkPair> trunk_pairs(Obstacles obstacles, glm::vec2 start) {
  const std::vector<Candidate> visible = visible_trunks(obstacles, start);
  std::vector<TrunkPair> pairs;
  const std::size_t v = visible.size();
  if (v >= 2) {
    // Two trunks make one pair, since wrapping round would add the same pair reversed. With three
    // or more the ring closes: of five, the last pair is (4, 0).
    const std::size_t m = v == 2 ? 1 : v;
    for (std::size_t i = 0; i < m; ++i) {
      const std::uint32_t a = visible[i].index, b = visible[(i + 1) % v].index;
      if (glm::length(footprint_centre(obstacles, b) - footprint_centre(obstacles, a)) <= RING_SPAN) pairs.push_back({a, b});
    }
  }
  struct Cross {
    TrunkPair pair;
    float perp = 0.0f;
    float direction = 0.0f;
  };
  std::vector<Cross> crosses;
  for (std::size_t i = 0; i < v; ++i)
    for (std::size_t j = i + 1; j < v; ++j) {
      const glm::vec2 a = footprint_centre(obstacles, visible[i].index), b = footprint_centre(obstacles, visible[j].index);
      const glm::vec2 ab = b - a, as = start - a;
      const float d = glm::length(ab);
      if (!(d > 0.0f)) continue;
      // Distance of the start from the line through both trunks; `t` is where it projects along
      // that line. For a = (-10, 1), b = (10, 1) and start (0, 0), perp is 1 and t is 0.5, so the
      // pair qualifies.
      const float perp = std::fabs(as.x * ab.y - as.y * ab.x) / d;
      const float t = (as.x * ab.x + as.y * ab.y) / (d * d);
      if (d <= CROSS_SPAN && perp < CROSS_OFFSET && CROSS_T0 <= t && t < CROSS_T1) {
        crosses.push_back({{visible[i].index, visible[j].index}, perp, std::atan2(ab.y, ab.x)});
      }
    }
  // Lines passing closest to the start are considered first, so they win when two candidates run
  // in similar directions.
  std::stable_sort(crosses.begin(), crosses.end(), [](const Cross& a, const Cross& b) { return a.perp < b.perp; });
  std::vector<Cross> chosen;
  for (const Cross& c : crosses) {
    if (chosen.size() >= CROSS_MOST) break;
    const bool parallel = std::any_of(chosen.begin(), chosen.end(), [&](const Cross& o) {
      const float alpha = bearing_apart(c.direction, o.direction);
      // A rope has no heading, so directions 170 degrees apart count as only 10 apart.
      return std::min(alpha, 180.0f - alpha) < CROSS_APART;
    });
    const bool ring = std::any_of(pairs.begin(), pairs.end(), [&](const TrunkPair& p) {
      return p == c.pair || p == TrunkPair{c.pair.b, c.pair.a};
    });
    if (!parallel && !ring) chosen.push_back(c);
  }
  for (const Cross& c : chosen) pairs.push_back(c.pair);
  return pairs;
}

std::uint32_t string_lantern_count(float length) {
  // Clamping before the cast bounds the count: length 20 rounds to 4 and becomes 6, 32 gives 7,
  // and 50 rounds to 11 and becomes 10.
  return static_cast<std::uint32_t>(
      std::clamp(std::round(length / LANTERN_SPACING), static_cast<float>(LANTERNS_MIN), static_cast<float>(LANTERNS_MAX)));
}

// `k` is the pair's position in trunk_pairs and seeds its hashes, so the same pair at another
// position gets different heights and lantern sizes.
std::optional<LanternString> lantern_string(Obstacles obstacles, TrunkPair pair, std::uint32_t k) {
  const std::vector<std::uint32_t> ca = trunk_column(obstacles, pair.a), cb = trunk_column(obstacles, pair.b);
  const glm::vec2 a = footprint_centre(obstacles, pair.a), b = footprint_centre(obstacles, pair.b);
  const float d = glm::length(b - a);
  if (!(d > 0.0f)) return std::nullopt;
  const glm::vec2 u = (b - a) / d;
  const glm::vec2 middle = (a + b) * 0.5f;
  // Half the trunk distance plus a margin around the midpoint covers the rope whichever way it
  // runs.
  const std::vector<std::uint32_t> span = near_list(obstacles, middle.x, middle.y, d * 0.5f + SPAN_MARGIN);
  std::vector<std::uint32_t> excluded = ca;
  excluded.insert(excluded.end(), cb.begin(), cb.end());
  const float ha = TIE_BASE + TIE_SPREAD * forest_unit(2 * k, TIE_SALT), hb = TIE_BASE + TIE_SPREAD * forest_unit(2 * k + 1, TIE_SALT);
  const float ga = terrain(a.x, a.y), gb = terrain(b.x, b.y);
  for (float step : TIE_STEPS) {
    const std::optional<std::array<glm::vec3, 2>> ends =
        rope_ends(obstacles, ca, cb, ga + std::min(ha + step, TIE_TOP), gb + std::min(hb + step, TIE_TOP), u);
    if (!ends) continue;
    LanternString s{(*ends)[0], (*ends)[1], 0.0f, {}};
    const float length = glm::length(s.end_b - s.end_a);
    s.sag = SAG_SHARE * length;
    // A rope of length 2 or less would start at or below the least sag, so it is skipped at this
    // height.
    if (s.sag <= SAG_LEAST) continue;
    const std::uint32_t n = string_lantern_count(length);
    const auto samples = std::max(static_cast<std::uint32_t>(std::ceil(ROPE_SAMPLES_PER_METRE * length)), 1u);
    std::vector<HangingLantern> drops(n);
    for (std::uint32_t j = 0; j < n; ++j) {
      // At most 10 lanterns hang on a rope, so keys spaced 64 apart never overlap between pairs.
      // Drawing them before the sag loop keeps sizes fixed while the rope tightens.
      drops[j].cord = 0.1f + 0.15f * forest_unit(64 * k + j, DROP_SALT);
      drops[j].radius = 0.12f + 0.03f * forest_unit(64 * k + j, BULB_SALT);
    }
    // Tightening raises the rope's middle, and the first sag that passes is the deepest one tried.
    // A rope of length 20 starts at 1.0, then 0.8, 0.64 and so on, ending near 0.107 after 11
    // tries.
    for (; s.sag > SAG_LEAST; s.sag *= SAG_EASE) {
      s.lanterns = drops;
      for (std::uint32_t j = 0; j < n; ++j) {
        // Lanterns sit at the middles of n equal slots between s = 0.1 and 0.9, which keeps them
        // off the ends: with 8, from 0.15 to 0.85.
        s.lanterns[j].anchor = rope_point(s, 0.1f + 0.8f * (static_cast<float>(j) + 0.5f) / static_cast<float>(n));
      }
      if (string_passes(obstacles, s, samples, span, excluded)) return s;
    }
  }
  return std::nullopt;
}

std::vector<LanternString> lantern_strings(Obstacles obstacles, glm::vec2 start) {
  std::vector<LanternString> strings;
  const std::vector<TrunkPair> pairs = trunk_pairs(obstacles, start);
  for (std::uint32_t k = 0; k < pairs.size(); ++k) {
    // A pair without a rope still uses up its k, so its failure does not alter the ropes after it.
    if (std::optional<LanternString> s = lantern_string(obstacles, pairs[k], k)) strings.push_back(std::move(*s));
  }
  return strings;
}

LandmarkSet build_landmarks(Obstacles obstacles, glm::vec2 start) {
  LandmarkSet set;
  set.halo_lanterns = halo_lanterns(obstacles);
  set.crown_lanterns = crown_lanterns(obstacles);
  set.lantern_strings = lantern_strings(obstacles, start);
  return set;
}

const LandmarkSet& landmarks() { return LANDMARKS.get(); }

}  // namespace maps::forest_landmarks
