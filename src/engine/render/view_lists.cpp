/*
 * Turns a camera's projection and pose into six inward-facing planes and tests spheres and boxes
 * against them by signed distance. camera_planes builds the planes, and list_view_items applies
 * them to a frame's items after a layer test. The tests are conservative: a shape just outside an
 * edge or corner can still pass, while one that meets the volume is kept.
 */
#include "engine/render/view_lists.h"

#include <algorithm>
#include <variant>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/render/camera.h"

namespace render {

Planes frustum_planes(const glm::mat4& m) {
  Planes planes;
  const glm::vec4 r0(m[0][0], m[1][0], m[2][0], m[3][0]);
  const glm::vec4 r1(m[0][1], m[1][1], m[2][1], m[3][1]);
  const glm::vec4 r2(m[0][2], m[1][2], m[2][2], m[3][2]);
  const glm::vec4 r3(m[0][3], m[1][3], m[2][3], m[3][3]);
  // glm indexes columns first, so each r is a row of the matrix. The near plane is r2 alone
  // because clip depth runs from 0 to w here, not from -w to w.
  planes = {r3 + r0, r3 - r0, r3 + r1, r3 - r1, r2, r3 - r2};
  // Unit normals make dot + w a true distance, which the comparisons with a radius rely on.
  for (glm::vec4& p : planes) p /= std::max(glm::length(glm::vec3(p)), 1e-12f);
  return planes;
}

bool sphere_visible(const Planes& planes, glm::vec3 centre, float radius) {
  return std::all_of(planes.begin(), planes.end(),
                     [&](const glm::vec4& p) { return glm::dot(glm::vec3(p), centre) + p.w >= -radius; });
}

bool box_visible(const Planes& planes, glm::vec3 centre, glm::vec3 half_extent) {
  return std::all_of(planes.begin(), planes.end(), [&](const glm::vec4& p) {
    const glm::vec3 n(p);
    return glm::dot(n, centre) + p.w >= -glm::dot(glm::abs(n), half_extent);
  });
}

bool sphere_reaches_view(const Planes& planes, glm::vec3 centre, float radius) {
  // Leaving out the last element relies on frustum_planes storing the far plane last.
  return std::all_of(planes.begin(), planes.end() - 1,
                     [&](const glm::vec4& p) { return glm::dot(glm::vec3(p), centre) + p.w >= -radius; });
}

glm::mat4 culling_projection(const Projection& projection, float aspect) {
  if (const auto* p = std::get_if<Perspective>(&projection)) {
    const float near = std::max(p->near, 1e-4f);
    return glm::perspectiveRH_ZO(p->fov_y, aspect, near, std::max(p->far, near * 2.0f));
  }
  const auto& o = std::get<Orthographic>(projection);
  const float hh = o.height * 0.5f, hw = hh * aspect;
  return glm::orthoRH_ZO(-hw, hw, -hh, hh, o.near, std::max(o.far, o.near + 1e-3f));
}

Planes camera_planes(const Camera& camera, glm::uvec2 target) {
  const Viewport port = camera_viewport(camera, target);
  // A viewport of zero height gets aspect 1 instead of a division by zero.
  const float aspect = port.size.y > 0 ? static_cast<float>(port.size.x) / static_cast<float>(port.size.y) : 1.0f;
  return frustum_planes(culling_projection(camera.projection, aspect) * glm::inverse(camera.world));
}

void list_view_items(const std::vector<CullItem>& items, const Planes& planes, RenderLayers layers,
                     std::vector<std::uint32_t>& out) {
  out.clear();
  const auto count = static_cast<std::uint32_t>(items.size());
  for (std::uint32_t i = 0; i < count; ++i) {
    const CullItem& item = items[i];
    if ((item.layers & layers) == 0) continue;
    if (item.culled && !sphere_visible(planes, item.centre, item.radius)) continue;
    out.push_back(i);
  }
}

}  // namespace render
