#pragma once

// A soldier standing at ease with his rifle held across the chest, limbs at the solver's lengths, and the
// arenas the falls are tried in.

#include <cmath>
#include <memory>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "game/actors/ragdoll.h"
#include "game/world/arena.h"

namespace actors::ragdoll::fixture {

// The middle joint of a limb from root to end with the given lengths, bent toward `pole`.
inline glm::vec3 bend(glm::vec3 root, glm::vec3 end, float upper, float lower, glm::vec3 pole) {
  const glm::vec3 d = end - root;
  const float len = glm::length(d);
  const glm::vec3 dir = d / len;
  const float a = (len * len + upper * upper - lower * lower) / (2.0f * len);
  const float h = std::sqrt(std::max(upper * upper - a * a, 0.0f));
  const glm::vec3 p = glm::normalize(pole - dir * glm::dot(dir, pole));
  return root + dir * a + p * h;
}

inline FigurePose standing() {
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
  p.magazine = {glm::vec3(0.05f, 1.22f, -0.2f), glm::quat(1, 0, 0, 0), glm::vec3(0.85f)};
  const Points rifle = particles_from_pose(p);
  p.wrist_r = rifle[RIFLE_1];
  p.wrist_l = rifle[RIFLE_2];
  p.elbow_r = bend(p.shoulder_r, p.wrist_r, 0.31f, 0.285f, {0.5f, -1.0f, 0.3f});
  p.elbow_l = bend(p.shoulder_l, p.wrist_l, 0.31f, 0.285f, {-0.5f, -1.0f, 0.0f});
  for (int side = 0; side < 2; ++side) {
    const glm::vec3 hip = side == 0 ? p.hip_l : p.hip_r;
    const glm::vec3 knee = hip + 0.46f * glm::normalize(glm::vec3(0.0f, -1.0f, -0.1f));
    const glm::vec3 ankle = knee + 0.45f * glm::normalize(glm::vec3(0.0f, -1.0f, 0.1f));
    (side == 0 ? p.knee_l : p.knee_r) = knee;
    (side == 0 ? p.ankle_l : p.ankle_r) = ankle;
  }
  p.curls_l = {{{0.1f, 0.2f}, {0.3f, 0.4f}, {0.5f, 0.6f}, {0.7f, 0.8f}, {0.9f, 1.0f}}};
  p.curls_r = {{{1.1f, 1.2f}, {1.3f, 1.4f}, {1.5f, 1.6f}, {1.7f, 1.8f}, {1.9f, 2.0f}}};
  p.rifle_shown = 1.0f;
  p.grip_hand_on = 1.0f;
  return p;
}

inline world::HeightField field(std::vector<float> heights, std::uint32_t n, float origin, float cell) {
  return world::HeightField{std::make_shared<const std::vector<float>>(std::move(heights)), n, origin, cell};
}

// A hillside rising along +x: height = slope * x over -20 .. 20.
inline world::Arena hillside(float slope) {
  constexpr std::uint32_t N = 41;
  std::vector<float> h(N * N);
  for (std::uint32_t j = 0; j < N; ++j) {
    for (std::uint32_t i = 0; i < N; ++i) h[j * N + i] = slope * (static_cast<float>(i) - 20.0f);
  }
  world::Arena arena;
  arena.terrain = field(std::move(h), N, -20.0f, 1.0f);
  return arena;
}

// A yard of crates: a 9 x 9 grid of 0.6 m boxes of four heights, 0.9 m apart, with a gap in the middle,
// a deck ramp across one side, and a pit where the gap is.
inline world::Arena crate_yard_with_a_pit() {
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
  arena.holes = {{-0.6f, 0.6f, -0.6f, 0.6f}};
  return arena;
}

inline RagdollCause shot(glm::vec3 direction) {
  RagdollCause c;
  c.direction = direction;
  return c;
}

}  // namespace actors::ragdoll::fixture
