/*
 * Match rules as plain functions over their arguments: trigger checks, fallback spawns, scope
 * angles, rewind limits, drone orders, and the rifle and drone skin tables. They keep no state
 * apart from constant tables, so they can be called in any order. Rifle sets are bit masks whose
 * positions follow the id table.
 */
#include "game/simulation/helpers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "game/maps/spawns.h"
#include "game/simulation/checked.h"

namespace simulation {

// Ends the process without unwinding, so no caller needs to handle a return from it.
void index_out_of_bounds(std::size_t index, std::size_t length) {
  std::fprintf(stderr, "index out of bounds: the len is %zu but the index is %zu\n", length, index);
  std::fflush(stderr);
  std::abort();
}

namespace {
// Shared gate of `dry_fire` and `can_fire`, which differ only in ammunition. An empty magazine
// with rounds in reserve satisfies neither of them.
bool rifle_ready(const Fighter& f, std::uint8_t trigger) {
  return trigger == 1 && f.health != 0 && !f.knife_out && !(f.swap_timer > 0.0f) && !(f.bolt_timer > 0.0f) &&
         !(f.reload_timer > 0.0f);
}
}  // namespace

bool dry_fire(const Fighter& f, std::uint8_t trigger) { return rifle_ready(f, trigger) && f.magazine == 0 && f.reserve == 0; }

bool can_fire(const Fighter& f, std::uint8_t trigger) { return rifle_ready(f, trigger) && f.magazine != 0; }

SpawnChoice fallback_spawn(MapId map, const std::array<glm::vec3, 2>& base_points, glm::vec3 q, std::uint8_t selector_a,
                           std::uint8_t selector_b, std::uint8_t flag) {
  // Equal low bits in the two selectors pick base 0, differing ones base 1.
  const std::size_t s = (selector_a ^ selector_b) & 1u;
  const glm::vec3 base = base_points[s];
  if (map != MapId::Courtyard) {
    const glm::vec3 other = base_points[s ^ 1u];
    // The base with the larger z is side 1; equal z falls back to the selected index.
    const unsigned side = base.z > other.z ? 1u : base.z < other.z ? 0u : static_cast<unsigned>(s);
    const auto chosen = maps::side_spawn(map, side);
    return {chosen.spawn, chosen.aim};
  }
  // A nonzero `flag` swaps the lane: q.z = 3 picks north without it and south with it.
  const bool south = (q.z < 0.0f) != (flag != 0);
  const float sign = base.x >= 0.0f ? 1.0f : -1.0f;
  return south ? SpawnChoice{glm::vec3(24.6f * sign, 0.0f, -9.0f), glm::vec3(18.5f * sign, 0.0f, -11.2f)}
               : SpawnChoice{glm::vec3(23.6f * sign, 0.0f, 9.8f), glm::vec3(18.5f * sign, 0.0f, 11.2f)};
}

float stagger_for_rifle_hits(std::uint8_t rifle_hits) { return rifle_hits >= 2 ? 1.0f : 0.5f; }

float scope_field_of_view(std::uint8_t scope_mode) {
  // These are half the horizontal angle; 0.75 turns its tangent into the height of a 4:3 view.
  // Mode 1 gives 2 * atan(0.75 * 0.364), about 0.533.
  const float half = scope_mode == 1 ? 0.3490658f : scope_mode == 2 ? 0.0872665f : 0.7853982f;
  return 2.0f * std::atan(0.75f * std::tan(half));
}

namespace {
constexpr std::uint64_t REWIND_DEPTH = 36;
constexpr std::uint64_t TRIM_DEPTH = 24;
}  // namespace

std::optional<std::uint64_t> history_start(std::uint64_t length, std::uint64_t start, std::uint8_t mode,
                                           float latency) {
  if (start >= length || start == 0) return std::nullopt;
  std::uint64_t depth = REWIND_DEPTH;
  if (mode == 1) {
    const float wanted = std::ceil(std::fmax(latency, 0.0f) + 6.0f);  // fmax ignores a NaN latency
    // The cap is tested before the cast, so a huge or infinite latency never reaches the integer
    // conversion. Length 100, start 80 and latency 4.2 give a depth of 11 and a result of 89.
    depth = wanted >= static_cast<float>(REWIND_DEPTH) ? REWIND_DEPTH : static_cast<std::uint64_t>(wanted);
  }
  const std::uint64_t floor = length > depth ? length - depth : 0;
  return std::max(start, floor);
}

std::uint64_t trim_history(std::uint64_t start, std::uint64_t end) {
  if (start == 0 || end == 0) return start;
  // The start only moves forward: (10, 50) becomes 26, while (40, 50) stays 40.
  return std::max(start, end > TRIM_DEPTH ? end - TRIM_DEPTH : 0);
}

// The payload flag changes only mode 1, which swaps Guard and Scout for Haul. Retreat fits every
// mode, and an unknown order fits none.
bool order_allowed(std::uint8_t drone_mode, std::uint8_t order, bool payload) {
  enum : std::uint8_t { Guard, Scout, Retreat, Haul };
  const int m = std::min<int>(drone_mode, 2);
  switch (order) {
    case Guard: return m == 0 ? false : m == 1 ? !payload : true;
    case Scout: return m == 0 ? true : m == 1 ? !payload : false;
    case Retreat: return true;
    case Haul: return m == 1 && payload;
    default: return false;
  }
}

std::pair<float, float> fan_angles(std::pair<float, float> factors, float base, float steps) {
  constexpr float FIVE_DEGREES = 0.08726647f;
  return {base + factors.first * steps * FIVE_DEGREES, base + factors.second * steps * FIVE_DEGREES};
}

// Both comparisons fail for a NaN, so it passes through here, unlike in `clampf`, which turns it
// into the lower bound.
std::pair<float, float> clamp_unit_pair(float a, float b) {
  auto unit = [](float v) {
    if (v < -1.0f) v = -1.0f;
    if (v > 1.0f) v = 1.0f;
    return v;
  };
  return {unit(a), unit(b)};
}

// The position in this list is the bit number in a rifle set, so reordering it changes what
// existing sets mean.
const std::array<std::string_view, RIFLE_COUNT> RIFLE_IDS = {
    "lunar-50",       "heirloom",      "shadow-50",       "polymer-x",      "wraith-50",
    "jungle-k",       "arctic-50",     "showroom-black",  "showroom-blue",  "showroom-winter",
    "showroom-olive", "showroom-gilt", "showroom-ember",
};

// 12 is bits 2 and 3: shadow-50 and polymer-x.
std::uint16_t rifle_set_default() { return 12; }
std::uint16_t rifle_set_all() { return (1u << RIFLE_COUNT) - 1; }

namespace {
std::string normalised_id(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t\r\n");
  std::string out(text.substr(first, last - first + 1));
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}
}  // namespace

// The default rifles are always included, unknown ids add nothing and repeats set the same bit. "
// Heirloom " adds bit 1, giving 14.
std::uint16_t rifle_set_from_ids(const std::vector<std::string>& ids) {
  std::uint16_t set = rifle_set_default();
  for (const auto& text : ids) {
    const std::string id = normalised_id(text);
    for (std::size_t i = 0; i < RIFLE_COUNT; ++i) {
      if (RIFLE_IDS[i] == id) set = static_cast<std::uint16_t>(set | (1u << i));
    }
  }
  return set;
}

// The bound comes first because shifting by an index past the integer's width is undefined.
bool rifle_set_has(std::uint16_t set, std::size_t index) { return index < 16 && ((set >> index) & 1u) != 0; }

std::vector<std::size_t> rifle_set_list(std::uint16_t set) {
  std::vector<std::size_t> out;
  for (std::size_t i = 0; i < RIFLE_COUNT; ++i) {
    if (rifle_set_has(set, i)) out.push_back(i);
  }
  return out;
}

namespace {
const std::array<DroneSkinInfo, DRONE_SKIN_COUNT> DRONE_SKINS = {{
    {0, "razor", "RAZOR", 0, {0.035f, 0.032f, 0.045f}, {0.45f, 0.08f, 1.0f}},
    {1, "saber", "SABER", 90, {0.42f, 0.21f, 0.035f}, {1.0f, 0.45f, 0.04f}},
    {2, "lumen", "LUMEN", 120, {0.62f, 0.64f, 0.67f}, {0.12f, 0.45f, 1.0f}},
    {3, "wraith", "WRAITH", 150, {0.022f, 0.03f, 0.022f}, {0.3f, 1.0f, 0.08f}},
}};
}  // namespace

const DroneSkinInfo& drone_skin_info(std::size_t skin) { return at(DRONE_SKINS, skin); }

}  // namespace simulation
