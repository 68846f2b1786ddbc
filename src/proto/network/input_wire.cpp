#include "proto/network/input_wire.h"

#include <algorithm>
#include <cmath>

namespace network {

namespace {

constexpr float PI = 3.14159265358979323846f;
constexpr float TAU = 6.28318530717958647692f;
constexpr float AXIS_LIMIT = 4.0f;  // a packet with an axis beyond this is refused, not clamped
constexpr float YAW_LIMIT = 1000000.0f;
constexpr float PITCH_LIMIT = 8.0f;
constexpr float FIGHTER_PITCH = 1.55f;
constexpr float PILOT_PITCH = 1.45f;
constexpr std::uint8_t MAX_BUTTONS = BUTTON_CROUCH | BUTTON_WALK | BUTTON_JUMP;

bool look_acceptable(const std::array<float, 2>& look) {
  return std::isfinite(look[0]) && std::isfinite(look[1]) && std::fabs(look[0]) <= YAW_LIMIT &&
         std::fabs(look[1]) <= PITCH_LIMIT;
}

bool axis_acceptable(float axis) { return std::isfinite(axis) && std::fabs(axis) <= AXIS_LIMIT; }

// (-π, π]: the remainder keeps the yaw's sign, then one turn is added or taken away.
float reduce_yaw(float yaw) {
  float reduced = std::fmod(yaw, TAU);
  if (reduced < 0.0f) reduced += TAU;
  if (reduced > PI) reduced -= TAU;
  return reduced;
}

bool counter_follows(std::uint64_t last, std::uint64_t next) {
  return next >= last && next - last <= MAX_COUNTER_STEP;
}

}  // namespace

void settle_buttons(InputPacket& packet, bool from_pilot_seat) {
  if (!from_pilot_seat) packet.buttons &= BUTTON_CROUCH | BUTTON_WALK;
}

bool normalize_input(InputPacket& packet) {
  if (packet.buttons > MAX_BUTTONS) return false;
  if (!axis_acceptable(packet.movement[0]) || !axis_acceptable(packet.movement[1])) return false;
  if (!look_acceptable(packet.look)) return false;
  for (float& axis : packet.movement) axis = std::clamp(axis, -1.0f, 1.0f);
  packet.look[0] = reduce_yaw(packet.look[0]);
  packet.look[1] = std::clamp(packet.look[1], -FIGHTER_PITCH, FIGHTER_PITCH);
  return true;
}

bool normalize_pilot(PilotPacket& packet) {
  for (const float axis : packet.mv) {
    if (!axis_acceptable(axis)) return false;
  }
  if (!look_acceptable(packet.look)) return false;
  const float length = std::sqrt(packet.mv[0] * packet.mv[0] + packet.mv[1] * packet.mv[1]);
  if (length > 1.0f) {
    packet.mv[0] /= length;
    packet.mv[1] /= length;
  } else {
    packet.mv[0] = std::clamp(packet.mv[0], -1.0f, 1.0f);
    packet.mv[1] = std::clamp(packet.mv[1], -1.0f, 1.0f);
  }
  packet.mv[2] = std::clamp(packet.mv[2], -1.0f, 1.0f);
  packet.look[0] = reduce_yaw(packet.look[0]);
  packet.look[1] = std::clamp(packet.look[1], -PILOT_PITCH, PILOT_PITCH);
  return true;
}

bool follows(const InputPacket& last, const InputPacket& next) {
  return next.seq > last.seq && counter_follows(last.fire, next.fire) && counter_follows(last.zoom, next.zoom) &&
         counter_follows(last.reload, next.reload) && counter_follows(last.jump, next.jump) &&
         counter_follows(last.swap, next.swap);
}

bool follows(const PilotPacket& last, const PilotPacket& next) {
  return next.seq > last.seq && counter_follows(last.rk, next.rk) && counter_follows(last.nt, next.nt) &&
         counter_follows(last.em, next.em) && counter_follows(last.mk, next.mk);
}

}  // namespace network
