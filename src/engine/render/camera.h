#pragma once

#include <optional>

#include <glm/glm.hpp>

#include "engine/render/frame.h"

namespace render {

// The projection the renderer draws a camera with: reversed depth (1 at the near plane, 0 at
// infinity for perspective, at `far` for orthographic), aspect = viewport width / height.
glm::mat4 projection_matrix(const Projection& projection, float aspect);

// The pixel rectangle a camera draws into on a target of this size (its viewport, clamped).
Viewport camera_viewport(const Camera& camera, glm::uvec2 target);

// Where a world point shows in the target, in pixels from the top left; none when it lies behind
// the camera (or on its plane).
std::optional<glm::vec2> world_to_target(const Camera& camera, glm::uvec2 target, glm::vec3 point);

// How much of an item a camera `distance` away shows under its visibility range: 0 hidden, 1 whole,
// between them the share of its pixels the dither keeps.
float visibility_fade(const VisibilityRange& range, float distance);

}  // namespace render
