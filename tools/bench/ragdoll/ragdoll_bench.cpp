// One dead figure's whole fall, simulated at the moment of death (`actors::ragdoll::step`). Target: the worst
// fall under 1.5 ms, so that three deaths in one frame stay within a frame's budget. The worst falls are the
// longest (a body dropping into a hole runs the full 479 steps) and those among many hulls.

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <optional>
#include <vector>

#include "game/actors/ragdoll.h"
#include "game/world/arena.h"

namespace {

using namespace actors::ragdoll;

glm::vec3 bend(glm::vec3 root, glm::vec3 end, float upper, float lower, glm::vec3 pole) {
  const glm::vec3 d = end - root;
  const float len = glm::length(d);
  const glm::vec3 dir = d / len;
  const float a = (len * len + upper * upper - lower * lower) / (2.0f * len);
  const float h = std::sqrt(std::max(upper * upper - a * a, 0.0f));
  return root + dir * a + glm::normalize(pole - dir * glm::dot(dir, pole)) * h;
}

// A soldier standing with the rifle across his chest.
FigurePose standing() {
  FigurePose p;
  p.pelvis = {0.0f, 0.955f, 0.0f};
  p.abdomen = {0.0f, 1.065f, 0.01f};
  p.chest = {0.0f, 1.195f, 0.01f};
  p.neck_base = {0.0f, 1.495f, 0.022f};
  p.neck = {0.0f, 1.585f, 0.012f};
  p.head = {0.0f, 1.665f, -0.013f};
  p.shoulder_l = {-0.2f, 1.47f, 0.022f};
  p.shoulder_r = {0.2f, 1.47f, 0.022f};
  p.hip_l = {-0.105f, 0.955f, 0.0f};
  p.hip_r = {0.105f, 0.955f, 0.0f};
  p.rifle = {glm::vec3(0.05f, 1.32f, -0.25f), glm::quat(1, 0, 0, 0), glm::vec3(0.85f)};
  p.magazine = p.rifle;
  const Points rifle = particles_from_pose(p);
  p.wrist_r = rifle[RIFLE_1];
  p.wrist_l = rifle[RIFLE_2];
  p.elbow_r = bend(p.shoulder_r, p.wrist_r, 0.31f, 0.285f, {0.5f, -1.0f, 0.3f});
  p.elbow_l = bend(p.shoulder_l, p.wrist_l, 0.31f, 0.285f, {-0.5f, -1.0f, 0.0f});
  p.knee_l = p.hip_l + 0.46f * glm::normalize(glm::vec3(0.0f, -1.0f, -0.1f));
  p.knee_r = p.hip_r + 0.46f * glm::normalize(glm::vec3(0.0f, -1.0f, -0.1f));
  p.ankle_l = p.knee_l + 0.45f * glm::normalize(glm::vec3(0.0f, -1.0f, 0.1f));
  p.ankle_r = p.knee_r + 0.45f * glm::normalize(glm::vec3(0.0f, -1.0f, 0.1f));
  return p;
}

// A yard of crates: a 9 x 9 grid of 0.6 m boxes, 0.9 m apart, around the figure (a gap where it stands).
world::Arena crate_yard() {
  world::Arena arena;
  for (int i = -4; i <= 4; ++i) {
    for (int j = -4; j <= 4; ++j) {
      if (i == 0 && j == 0) continue;
      const glm::vec3 c(0.9f * static_cast<float>(i), 0.0f, 0.9f * static_cast<float>(j));
      const float height = 0.6f + 0.1f * static_cast<float>((i + j) & 3);
      arena.boxes.push_back({c - glm::vec3(0.3f, 0.0f, 0.3f), c + glm::vec3(0.3f, height, 0.3f)});
    }
  }
  arena.ramps = {{world::RAMP_DECK, 0.2f, -2.0f, 2.0f, 2.0f, 3.0f, 0.0f, 1.0f}};
  return arena;
}

RagdollCause from_front(bool head) {
  RagdollCause c;
  c.direction = {0.2f, 0.0f, 1.0f};
  c.head_hit = head ? 1 : 0;
  return c;
}

void run(benchmark::State& state, const world::Arena& arena, const RagdollCause& cause,
         glm::vec3 origin = glm::vec3(0.0f)) {
  const FigurePose pose = standing();
  std::size_t frames = 0;
  for (auto _ : state) {
    const RagdollRecord r = step(arena, origin, 0.3f, pose, std::nullopt, cause);
    frames = r.frames.size();
    benchmark::DoNotOptimize(r.frames.data());
  }
  state.counters["frames"] = static_cast<double>(frames);
}

void BM_FallOnOpenGround(benchmark::State& state) { run(state, world::Arena{}, from_front(false)); }

// A hillside rising 0.4 m a metre along +x, on a 1 m grid.
void BM_FallOnAHillside(benchmark::State& state) {
  constexpr std::uint32_t N = 64;
  auto heights = std::make_shared<std::vector<float>>(N * N);
  for (std::uint32_t j = 0; j < N; ++j) {
    for (std::uint32_t i = 0; i < N; ++i) (*heights)[j * N + i] = 0.4f * (static_cast<float>(i) - 32.0f);
  }
  world::Arena arena;
  arena.terrain = world::HeightField{heights, N, -32.0f, 1.0f};
  run(state, arena, from_front(false), glm::vec3(0.0f, arena.terrain->height_at(0.0f, 0.0f), 0.0f));
}

void BM_FallAmongCrates(benchmark::State& state) { run(state, crate_yard(), from_front(true)); }

// The longest fall: into a hole, the full four seconds.
void BM_FallIntoAHole(benchmark::State& state) {
  world::Arena arena;
  arena.holes = {{-5.0f, 5.0f, -5.0f, 5.0f}};
  run(state, arena, from_front(false));
}

// The longest fall beside the most hulls: into a pit in the crate yard.
void BM_FallIntoAPitAmongCrates(benchmark::State& state) {
  world::Arena arena = crate_yard();
  arena.holes = {{-0.6f, 0.6f, -0.6f, 0.6f}};
  run(state, arena, from_front(false));
}

}  // namespace

BENCHMARK(BM_FallOnOpenGround)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FallOnAHillside)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FallAmongCrates)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FallIntoAHole)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FallIntoAPitAmongCrates)->Unit(benchmark::kMicrosecond);
