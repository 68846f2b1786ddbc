#pragma once

// Rotations built from directions, and the blends the figure code shares. Quaternions are unit
// quaternions; a product q1 * q2 applies q2 first.

#include <cmath>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace math {

// v / |v| when 1 / |v| is a finite positive number, otherwise `fallback`.
glm::vec3 normalize_or(glm::vec3 v, glm::vec3 fallback);

// A unit vector at right angles to the unit vector `a` (the branch-free orthonormal basis).
glm::vec3 any_orthonormal(glm::vec3 a);

// The rotation whose basis columns are the orthonormal x, y and z, normalised.
glm::quat basis_rotation(glm::vec3 x, glm::vec3 y, glm::vec3 z);

// The shortest-arc spherical blend from q0 (t = 0) to q1 (t = 1); nearly equal rotations blend linearly.
glm::quat blend_rotation(glm::quat q0, glm::quat q1, float t);

// Rotations about +X, +Y and +Z.
inline glm::quat rotation_x(float angle) { return {std::cos(0.5f * angle), std::sin(0.5f * angle), 0.0f, 0.0f}; }
inline glm::quat rotation_y(float angle) { return {std::cos(0.5f * angle), 0.0f, std::sin(0.5f * angle), 0.0f}; }
inline glm::quat rotation_z(float angle) { return {std::cos(0.5f * angle), 0.0f, 0.0f, std::sin(0.5f * angle)}; }

}  // namespace math
