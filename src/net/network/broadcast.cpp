/*
 * Sends one simulation snapshot per tick to each confirmed peer, with a payload for its seat where
 * one exists and a common payload otherwise. Both broadcast functions first claim the tick in the
 * room, then hand send_to_peers a callback that builds the text for one seat. send_to_peers wraps
 * that text with each peer's own token, so payloads are shared but messages are not.
 */
#include <array>

#include "base/fatal/fatal.h"
#include "net/network/room_server.h"

namespace network {

namespace {

constexpr std::string_view SIM_BROKEN = "the snapshot simulation serializes";

wire::Value ack_array(std::span<const std::uint64_t> ack) {
  wire::Array elements;
  for (const std::uint64_t a : ack) elements.push_back(wire::Value::unsigned_integer(a));
  return wire::Value::array(std::move(elements));
}

// Claims the tick; false when a snapshot of this tick or a later one went out already.
bool claim_tick(RoomServer& room, std::uint64_t tick) {
  // Ticks must rise strictly: after tick 10, both 10 and 9 are turned away, whichever broadcast
  // function asks.
  if (room.snapshot_tick && *room.snapshot_tick >= tick) return false;
  room.snapshot_tick = tick;
  return true;
}

template <class SeatPayload>
void send_to_peers(RoomServer& room, std::uint64_t tick, const wire::Value& common, SeatPayload seat_payload) {
  // Texts are built on first need and reused, so several peers in one seat, or many spectators,
  // cost one serialization.
  std::optional<std::string> common_text;
  std::array<std::optional<std::string>, 4> seat_texts;
  std::array<bool, 4> built{};
  for (const RoomPeer& peer : room.peers) {
    if (!peer.confirmed) continue;
    const std::string* text = nullptr;
    if (!peer.spectator && peer.seat < 4) {
      if (!built[peer.seat]) {
        seat_texts[peer.seat] = seat_payload(peer.seat);
        // Kept apart from the text because no text is a valid answer too; without the flag a
        // failed build would be repeated for each peer of that seat.
        built[peer.seat] = true;
      }
      if (seat_texts[peer.seat]) text = &*seat_texts[peer.seat];
    }
    if (text == nullptr) {
      if (!common_text) {
        common_text = wire::write_document(common);
        if (common_text->empty()) return;
      }
      text = &*common_text;
    }
    // A message that is too long is skipped for this peer alone, and the loop goes on.
    if (const auto message = snapshot_message(peer.token, tick, *text)) send_text(room.socket, peer.addr, *message);
  }
}

}  // namespace

wire::Value snapshot_payload(const SimWire& sim, std::array<std::uint64_t, 2> ack, std::uint64_t players) {
  wire::Value sim_document = sim_wire_to_document(sim);
  if (!sim_document.is_object()) fatal::end(SIM_BROKEN);
  wire::Value payload = wire::Value::object();
  payload.set("sim", std::move(sim_document));
  payload.set("ack", ack_array(ack));
  // The count is left out when it is 2, so a reader has to take a missing "players" as 2.
  if (players != 2) payload.set("players", wire::Value::unsigned_integer(players));
  return payload;
}

void set_ai_flag(wire::Value& payload, std::uint8_t value) {
  if (value != 0) payload.set("ai", wire::Value::unsigned_integer(value));
}

std::optional<std::string> snapshot_message(std::string_view token, std::uint64_t tick, std::string_view payload) {
  std::string text = write_snapshot_message(token, tick, payload);
  // The limit applies to the finished message, so the token and tick count towards it as well as
  // the payload.
  if (text.size() > MAX_SEND_BYTES) return std::nullopt;
  return text;
}

void broadcast_snapshots(RoomServer& room, std::uint64_t tick, const wire::Value& common,
                         const std::array<std::optional<SimWire>, 2>& seat_wires, const SnapshotShared& shared) {
  if (!claim_tick(room, tick)) return;
  send_to_peers(room, tick, common, [&](std::uint64_t seat) -> std::optional<std::string> {
    // Seats 2 and 3 share the wires of seats 0 and 1: seat 3 gets wire 1.
    const auto& wire = seat_wires[seat % 2];
    if (!wire) return std::nullopt;
    wire::Value payload = snapshot_payload(*wire, shared.ack, shared.players);
    set_ai_flag(payload, shared.ai);
    std::string text = wire::write_document(payload);
    if (text.empty()) return std::nullopt;
    return text;
  });
}

void broadcast_snapshots_2v2(RoomServer& room, std::uint64_t tick, const wire::Value& common,
                             const std::array<std::optional<SimWire>, 2>& first,
                             const std::array<std::optional<SimWire>, 2>& second, const SnapshotShared2v2& shared) {
  if (!claim_tick(room, tick)) return;
  send_to_peers(room, tick, common, [&](std::uint64_t seat) -> std::optional<std::string> {
    // Here each seat has its own wire, so seat 3 reads second[1].
    const auto& wire = seat < 2 ? first[seat] : second[seat - 2];
    if (!wire) return std::nullopt;
    wire::Value payload = snapshot_payload(*wire, {shared.ack[0], shared.ack[1]}, shared.players);
    // Replaces the two-entry "ack" from snapshot_payload with the full one; "players" is then
    // written even when it is 2.
    payload.set("ack", ack_array(shared.ack));
    payload.set("players", wire::Value::unsigned_integer(shared.players));
    if (shared.ai != 0) payload.set("ai", wire::Value::unsigned_integer(shared.ai));
    std::string text = wire::write_document(payload);
    if (text.empty()) return std::nullopt;
    return text;
  });
}

}  // namespace network
