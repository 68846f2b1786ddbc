#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

#include "engine/render/frame.h"

// The culling of a frame's items and lights against the cameras' view volumes: plain geometry, no GL,
// shared by the renderer's passes and by the extraction that picks the lights a frame keeps.
namespace render {

// The six planes of a view volume (left, right, bottom, top, near, far), pointing inwards, normalised.
using Planes = std::array<glm::vec4, 6>;

Planes frustum_planes(const glm::mat4& view_projection);

// Whether a sphere meets the volume.
bool sphere_visible(const Planes& planes, glm::vec3 centre, float radius);

// Whether a box (its centre and half extents along the world axes) meets the volume: each plane is met
// by the box's corner farthest along its normal.
bool box_visible(const Planes& planes, glm::vec3 centre, glm::vec3 half_extent);

// The same without the far plane: depth is unbounded, so an item reaching past the far plane still
// shows its far part, which a light beyond that plane may reach.
bool sphere_reaches_view(const Planes& planes, glm::vec3 centre, float radius);

// The projection a camera's items are culled with: ordinary depth up to its far plane (the drawing's
// own depth range is unbounded), aspect = viewport width / height.
glm::mat4 culling_projection(const Projection& projection, float aspect);

// The view volume of a camera drawing on a target of `target` pixels (its viewport's aspect).
Planes camera_planes(const Camera& camera, glm::uvec2 target);

// What the culling needs of one usable item of a frame: its world sphere, its layers, and whether it
// is culled at all (unculled and skinned items are drawn wherever they lie).
struct CullItem {
  glm::vec3 centre{0.0f};
  float radius = 0.0f;
  RenderLayers layers = kDefaultLayers;
  bool culled = true;
};

// The places in `items` of those a camera on `layers` with the view volume `planes` draws, in order.
void list_view_items(const std::vector<CullItem>& items, const Planes& planes, RenderLayers layers,
                     std::vector<std::uint32_t>& out);

}  // namespace render
