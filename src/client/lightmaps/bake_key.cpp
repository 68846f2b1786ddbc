/*
 * Hashes a placed mesh into its list of 64-bit keys and tests its vertices against a constant box.
 * bake_keys hashes the vertex count and the indices once, then extends that head with the nine
 * numbers of placement_mm, branching wherever value_candidates gives two integers. The box test
 * takes its own positions from world_point. No state is kept between calls.
 */
#include "client/lightmaps/bake_key.h"

#include <cmath>
#include <limits>

namespace lightmaps {
namespace {

constexpr float VOLUME_HALF_X = 34.0f;
constexpr float VOLUME_HALF_Z = 24.0f;
constexpr float VOLUME_LOW_Y = -3.0f;
constexpr float VOLUME_HIGH_Y = 12.0f;
constexpr double SECOND_CANDIDATE_BEYOND = 0.45;

std::int64_t saturate(double v) {
  // The range tests come before the cast because converting a NaN or an out-of-range double to an
  // integer is undefined.
  if (std::isnan(v)) return 0;
  // 2^63 is the first double above the i64 range.
  if (v >= 9223372036854775808.0) return std::numeric_limits<std::int64_t>::max();
  if (v < -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(v);
}

}  // namespace

std::uint64_t fnv1a(std::uint64_t hash, std::uint64_t value, int bytes) {
  // The low byte goes first, so the result does not depend on the machine's byte order.
  for (int i = 0; i < bytes; ++i) {
    hash ^= (value >> (8 * i)) & 0xFFu;
    hash *= FNV_PRIME;
  }
  return hash;
}

std::array<double, 9> placement_mm(const render::Mesh& mesh, const math::Transform& at) {
  const glm::dquat q(at.rotation);
  const glm::dmat3 r = glm::mat3_cast(q);
  const glm::dvec3 scale(at.scale), translation(at.translation);
  const double inf = std::numeric_limits<double>::infinity();
  // A NaN coordinate leaves lo and hi as they were, since its comparisons fail, but it carries
  // through sum into the mean.
  glm::dvec3 lo(inf), hi(-inf), sum(0.0);
  for (const glm::vec3& p : mesh.positions) {
    const glm::dvec3 w = r * (scale * glm::dvec3(p)) + translation;
    lo = glm::dvec3(std::min(lo.x, w.x), std::min(lo.y, w.y), std::min(lo.z, w.z));
    hi = glm::dvec3(std::max(hi.x, w.x), std::max(hi.y, w.y), std::max(hi.z, w.z));
    sum += w;
  }
  const glm::dvec3 mean = sum / static_cast<double>(mesh.positions.size());
  return {lo.x * 1000.0, lo.y * 1000.0, lo.z * 1000.0, hi.x * 1000.0, hi.y * 1000.0,
          hi.z * 1000.0, mean.x * 1000.0, mean.y * 1000.0, mean.z * 1000.0};
}

std::vector<std::int64_t> value_candidates(double mm) {
  const double r = std::round(mm);
  std::vector<std::int64_t> out{saturate(r)};
  // 2.48 gives 2 and 3, 2.52 gives 3 and 2, and 2.30 gives 2 alone.
  if (std::abs(mm - r) > SECOND_CANDIDATE_BEYOND) out.push_back(saturate(mm > r ? r + 1.0 : r - 1.0));
  return out;
}

std::vector<std::uint64_t> bake_keys(const render::Mesh& mesh, const math::Transform& at) {
  if (mesh.positions.empty()) return {};
  std::uint64_t head = fnv1a(FNV_OFFSET, static_cast<std::uint32_t>(mesh.positions.size()), 4);
  if (mesh.indices.empty()) {
    head = fnv1a(head, 0xFFFFFFFFu, 4);
  } else {
    for (const std::uint32_t i : mesh.indices) head = fnv1a(head, i, 4);
  }
  std::vector<std::uint64_t> keys{head}, next;
  for (const double value : placement_mm(mesh, at)) {
    const std::vector<std::int64_t> candidates = value_candidates(value);
    next.clear();
    // Keys run in the outer loop, so the first key stays the one built from first candidates.
    // Three values with two candidates give 8 keys.
    for (const std::uint64_t h : keys)
      for (const std::int64_t c : candidates) next.push_back(fnv1a(h, static_cast<std::uint64_t>(c), 8));
    keys.swap(next);
  }
  return keys;
}

glm::vec3 world_point(const math::Transform& at, glm::vec3 p) { return at.translation + at.rotation * (at.scale * p); }

bool inside_bake_volume(const render::Mesh& mesh, const math::Transform& at) {
  // A mesh without vertices passes the test.
  for (const glm::vec3& p : mesh.positions) {
    const glm::vec3 w = world_point(at, p);
    // Written so that a NaN fails every comparison and lands outside.
    const bool inside = std::abs(w.x) <= VOLUME_HALF_X && std::abs(w.z) <= VOLUME_HALF_Z && w.y >= VOLUME_LOW_Y &&
                        w.y <= VOLUME_HIGH_Y;
    if (!inside) return false;
  }
  return true;
}

}  // namespace lightmaps
