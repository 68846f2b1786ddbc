#include "client/sound/ambience.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include <glm/common.hpp>
#include <glm/geometric.hpp>

#include "client/sound/spatial.h"
#include "game/world/arena.h"

namespace sound::ambience {

namespace {

struct CallRow {
  float volume, range, near, far, low, high;
};
constexpr std::array<CallRow, 12> CALLS{{
    {0.39f, 40, 60, 80, 6, 20},  {0.32f, 40, 50, 80, -2, 6}, {0.35f, 60, 70, 80, 40, 60}, {0.28f, 30, 40, 80, 0, 8},
    {0.35f, 50, 55, 80, 15, 30}, {0.24f, 18, 20, 40, 4, 12}, {0.24f, 25, 25, 50, 12, 25}, {0.39f, 50, 60, 80, 0, 6},
    {0.28f, 40, 45, 80, 0, 4},   {0.28f, 30, 25, 60, 8, 20}, {0.28f, 40, 50, 80, -1, 2}, {0.32f, 25, 20, 45, 2, 10},
}};

std::uint32_t step(std::uint32_t x) { return x * 1664525u + 1013904223u; }
float r01(std::uint32_t x) { return static_cast<float>(x >> 8) * (1.0f / 16777216.0f); }

}  // namespace

std::vector<Emitter> emitters(std::uint8_t map_id, const world::Arena& arena) {
  switch (map_id) {
    case 7: return {{{-9, 0.3f, -7}, {9, 0.3f, 7}, 0.55f, 6, 0}};
    case 3: return {{{-36, 1.7f, -60}, {-36, 1.7f, 60}, 0.55f, 6, 0}, {{36, 1.7f, -60}, {36, 1.7f, 60}, 0.55f, 6, 0}};
    case 4: {
      const auto box = std::find_if(arena.boxes.begin(), arena.boxes.end(), [](const auto& b) { return b.pass_through; });
      if (box == arena.boxes.end()) return {};
      if (glm::length((box->min + box->max) * 0.5f - glm::vec3(-10, 1.8f, -22)) <= 0.05f) return {};
      return {{box->min, box->max, 0.7f, 9, 1}};
    }
    default: return {};
  }
}

std::vector<BedLayer> sorted_emitters(const world::Arena& arena, const ListenerPose& listener,
                                      const std::vector<Emitter>& list) {
  std::vector<BedLayer> layers;
  for (const Emitter& e : list) {
    const glm::vec3 point = glm::clamp(listener.position, e.min, e.max);
    const float o = spatial::occlusion(arena, listener.position, point);
    const spatial::Placement p = spatial::locate(listener.position, listener.heading, point, e.range, o);
    const float g = e.gain * p.gain;
    if (g > 0.002f) layers.push_back({g, p.pan, p.cutoff, p.behind, e.loop});
  }
  std::stable_sort(layers.begin(), layers.end(), [](const BedLayer& a, const BedLayer& b) { return a.gain > b.gain; });
  if (layers.size() > 4) layers.resize(4);
  return layers;
}

CallTimer seed_call_timer(std::uint64_t elapsed_nanoseconds) {
  CallTimer t;
  t.random = step(static_cast<std::uint32_t>(elapsed_nanoseconds) | 1u);
  t.seconds = 8.0f + 15.0f * r01(t.random);
  return t;
}

std::optional<Call> next_ambience_cue(CallTimer& t, float frame, bool alternate, std::uint32_t setting, glm::vec3 l) {
  if (!std::isfinite(frame) || !std::isfinite(l.x) || !std::isfinite(l.y) || !std::isfinite(l.z)) return std::nullopt;
  t.seconds -= std::clamp(frame, 0.0f, 1.0f);
  if (t.seconds > 0.0f) return std::nullopt;
  t.random = step(t.random);
  t.seconds = 11.0f + 15.0f * r01(t.random);
  static constexpr std::array<std::uint8_t, 4> COMMON{0, 1, 2, 3}, ALTERNATE{4, 5, 6, 3};
  static constexpr std::array<std::uint8_t, 2> SETTING_1{7, 8}, SETTING_3{9, 10};
  static constexpr std::array<std::uint8_t, 1> SETTING_2{11};
  const std::uint8_t* list = alternate ? ALTERNATE.data() : COMMON.data();
  std::size_t count = 4;
  if (setting >= 1 && setting <= 3) {
    t.random = step(t.random);
    if (r01(t.random) < 0.6f) {
      list = setting == 1 ? SETTING_1.data() : setting == 2 ? SETTING_2.data() : SETTING_3.data();
      count = setting == 2 ? 1 : 2;
    }
  }
  t.random = step(t.random);
  std::size_t pick = std::min(count - 1, static_cast<std::size_t>(std::floor(static_cast<float>(count) * r01(t.random))));
  if (count >= 2 && t.last && list[pick] == *t.last) pick = (pick + 1) % count;
  const std::uint8_t index = list[pick];
  t.last = index;
  t.random = step(t.random);
  const float r1 = r01(t.random);
  t.random = step(t.random);
  const float r2 = r01(t.random);
  t.random = step(t.random);
  const float r3 = r01(t.random);
  const CallRow& row = CALLS[index];
  const float a = 6.2831855f * r1;
  const float d = row.near + (row.far - row.near) * r2;
  const float h = row.low + (row.high - row.low) * r3;
  return Call{l + glm::vec3(d * std::sin(a), h, -d * std::cos(a)), row.volume, row.range, index};
}

}  // namespace sound::ambience
