#pragma once

#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/ecs/system.h"
#include "base/math/transform.h"

namespace ecs {

// An entity's placement in the world: its local math::Transform composed with every ancestor's. Written
// by transform propagation (post-update); read by rendering and anything that needs world positions.
struct GlobalTransform {
  glm::mat4 matrix{1.0f};

  glm::vec3 translation() const { return glm::vec3(matrix[3]); }
  glm::vec3 transform_point(glm::vec3 p) const { return glm::vec3(matrix * glm::vec4(p, 1.0f)); }
  bool operator==(const GlobalTransform&) const = default;
};

// A name given to an entity, such as a model node's name; animation clips find their targets by the
// names on the path from the animated root down.
struct Name {
  std::string name;
  bool operator==(const Name&) const = default;
};

// Walks every hierarchy from its roots: a root's global placement is its local one, a child's is its
// parent's times its own. Entities without a local transform break the chain below them. Values are
// written only when they differ, so Changed<GlobalTransform> means the entity really moved.
void propagate_transforms(World& world);

// The same answer, recomputing only the subtrees under an entity whose Transform or GlobalTransform
// changed after `last_run` (linking or unlinking a parent marks the child's GlobalTransform changed):
// a steady hierarchy costs a scan of the change ticks. `scratch` keeps its memory between calls.
void propagate_changed_transforms(World& world, SystemTicks ticks, std::vector<Entity>& scratch);

// The app's propagation system (post-update).
void propagate_transforms_system(World& world, SystemTicks ticks, Local<std::vector<Entity>> scratch);

}  // namespace ecs
