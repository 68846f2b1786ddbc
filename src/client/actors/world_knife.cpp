#include "client/actors/world_knife.h"

#include <algorithm>

namespace actors::world_knife {

namespace {

constexpr glm::vec3 GRIP_OFFSET{0.04f, 0.085f, -0.02f};
// (x, y, z, w) = (0.5, 0.5, -0.5, -0.5); glm's constructor takes w first.
const glm::quat GRIP_TURN{-0.5f, 0.5f, 0.5f, -0.5f};

}  // namespace

std::uint64_t table_slot(std::uint64_t slot) { return std::min(slot, LAST_SLOT); }

bool shown(bool has_pose, float knife_out, float knife_in_hand) {
  return has_pose && knife_out > 0.5f && knife_in_hand > 0.5f;
}

Grip grip(const glm::quat& q, glm::vec3 p) { return Grip{p + q * GRIP_OFFSET, q * GRIP_TURN}; }

std::uint64_t model_count(const std::optional<ThrowRecord>& record) {
  if (!record) return 0;
  const float progress = 1.0f - std::clamp(record->throw_left / THROW_SECONDS, 0.0f, 1.0f);
  if (record->throw_left > 0.0f && progress < 0.1f) return record->thrown == 0 ? 0 : record->thrown - 1;
  return record->thrown;
}

std::uint8_t wanted_kind(std::uint64_t count, std::uint64_t slot) {
  return static_cast<std::uint8_t>((count % KNIFE_KINDS + 3 * (table_slot(slot) % KNIFE_KINDS)) % KNIFE_KINDS);
}

}  // namespace actors::world_knife
