/*
 * Filters the buttons held in a fighter's packet and decides whether a control packet may follow
 * the last accepted one of the same player.
 */
#include "proto/network/input_wire.h"

namespace network {

namespace {

// The order test guards the unsigned subtraction, which would wrap if the counter shrank. After
// 10, values 10 to 1034 pass and 1035 fails.
bool counter_follows(std::uint64_t last, std::uint64_t next) {
  return next >= last && next - last <= MAX_COUNTER_STEP;
}

}  // namespace

void settle_buttons(InputPacket& packet, bool from_pilot_seat) {
  if (!from_pilot_seat) packet.buttons &= BUTTON_CROUCH | BUTTON_WALK;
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
