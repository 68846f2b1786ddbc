/*
 * Maps a camera's description to what drawing needs: a projection matrix, a pixel rectangle and
 * the pixel of a world point. The point lookup builds on the other two, taking its aspect from the
 * clamped rectangle, so it agrees with them. The distance fade stands apart and uses only its
 * range. Nothing here keeps state.
 */
#include "engine/render/camera.h"

#include <algorithm>
#include <cmath>

namespace render {

glm::mat4 projection_matrix(const Projection& projection, float aspect) {
  if (const auto* p = std::get_if<Perspective>(&projection)) {
    const float near = std::max(p->near, 1e-4f);
    const float f = 1.0f / std::tan(p->fov_y * 0.5f);
    glm::mat4 m(0.0f);
    m[0][0] = f / aspect;
    m[1][1] = f;
    m[2][3] = -1.0f;
    // Depth comes out as near / distance: with near 0.1, a point 10 ahead gets 0.01.
    m[3][2] = near;
    return m;
  }
  const auto& o = std::get<Orthographic>(projection);
  const float far = std::max(o.far, o.near + 1e-3f);
  const float hh = o.height * 0.5f, hw = hh * aspect;
  glm::mat4 m(1.0f);
  m[0][0] = 1.0f / hw;
  m[1][1] = 1.0f / hh;
  m[2][2] = 1.0f / (far - o.near);
  // Depth is (far - distance) / (far - near): for planes at 0 and 100, distance 25 gives 0.75.
  m[3][2] = far / (far - o.near);
  return m;
}

Viewport camera_viewport(const Camera& camera, glm::uvec2 target) {
  Viewport port = camera.viewport.value_or(Viewport{{0, 0}, target});
  // The position is clamped first so the unsigned subtraction below cannot wrap. On an 800 wide
  // target, x 700 with width 200 keeps 100.
  port.position = glm::min(port.position, target);
  port.size = glm::min(port.size, target - port.position);
  return port;
}

std::optional<glm::vec2> world_to_target(const Camera& camera, glm::uvec2 target, glm::vec3 point) {
  const Viewport port = camera_viewport(camera, target);
  if (port.size.x == 0 || port.size.y == 0) return std::nullopt;
  const float aspect = static_cast<float>(port.size.x) / static_cast<float>(port.size.y);
  const glm::vec4 clip = projection_matrix(camera.projection, aspect) * glm::inverse(camera.world) * glm::vec4(point, 1.0f);
  // Under perspective, w is the distance ahead of the camera. Points outside the viewport are
  // still returned, unclamped.
  if (clip.w <= 0.0f) return std::nullopt;
  const glm::vec2 ndc = glm::vec2(clip) / clip.w;
  return glm::vec2(port.position) + glm::vec2((ndc.x * 0.5f + 0.5f) * static_cast<float>(port.size.x),
                                              (0.5f - ndc.y * 0.5f) * static_cast<float>(port.size.y));
}

namespace {

// 0 before the band, 1 past it, linear across it; a band of no width steps at its start.
float band(float start, float end, float distance) {
  if (!(end > start)) return distance >= start ? 1.0f : 0.0f;
  return std::clamp((distance - start) / (end - start), 0.0f, 1.0f);
}

}  // namespace

// When one range ends where the next begins, both with zero-width bands at 50, distance 50 shows
// only the farther one.
float visibility_fade(const VisibilityRange& range, float distance) {
  return band(range.fade_in_start, range.fade_in_end, distance) *
         (1.0f - band(range.fade_out_start, range.fade_out_end, distance));
}

}  // namespace render
