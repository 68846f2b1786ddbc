/*
 * Converts match snapshots between their structs, document trees and JSON text, mostly by handing
 * them to the record codec. It adds a tolerant reader for acknowledgements and the rule for when
 * the payload case is worth sending.
 */
#include "proto/network/snapshot_wire.h"

#include "proto/network/wire_tables.h"

namespace network {

namespace {

// "ack" as a client reads it: an element that is not an unsigned integer counts as 0, and anything but
// an array as no acknowledgements.
struct LenientAcks : wire::List<wire::U64> {
  // Always succeeds, so a bad "ack" never costs the client the whole snapshot.
  static bool read(const wire::Value& in, std::vector<std::uint64_t>& out, wire::ReadContext&) {
    out.clear();
    if (!in.is_array()) return true;
    for (const wire::Value& element : in.as_array()) {
      // Pushing 0 keeps later seats at their index: [5,"x",9] reads as 5, 0, 9.
      out.push_back(element.kind() == wire::Value::Kind::Unsigned ? element.as_unsigned() : 0);
    }
    return true;
  }
};

}  // namespace

}  // namespace network

template <>
struct wire::Table<network::SnapshotPayload> {
  using R = network::SnapshotPayload;
  static constexpr Shape shape = Shape::Struct;
  static constexpr std::string_view name = "SnapshotPayload";
  static constexpr std::tuple fields{
      defaulted<&R::ack, network::LenientAcks>("ack"),
      omitted_when_default<&R::ai, U64>("ai"),
      omitted_when_default<&R::players, Optional<U64>>("players"),
      required<&R::sim, Record<network::SimWire>>("sim"),
  };
};

namespace network {

std::optional<CargoWire> cargo_on_wire(const Point& position, std::int8_t holder) {
  using Position = codec::MilliPoint;
  // A held case is sent even at the resting point, because its holder must be known.
  if (holder < 0 && Position::same(position, CARGO_REST)) return std::nullopt;
  // Any negative holder goes out as -1.
  return CargoWire{position, holder < 0 ? std::int8_t{-1} : holder};
}

wire::Value sim_wire_to_document(const SimWire& sim) { return wire::Record<SimWire>::to_value(sim); }

std::string write_sim_wire(const SimWire& sim) {
  // Sorted keys make this text match the written form of the document tree.
  return wire::write_text<wire::Record<SimWire>>(sim, wire::KeyOrder::Sorted);
}

wire::Result<SimWire> read_sim_wire(const wire::Value& document) {
  return wire::read_value<wire::Record<SimWire>>(document);
}

wire::Value snapshot_payload_to_document(const SnapshotPayload& payload) {
  return wire::Record<SnapshotPayload>::to_value(payload);
}

std::string write_snapshot_payload(const SnapshotPayload& payload) {
  std::string out;
  out.reserve(2048);
  wire::write_record<wire::KeyOrder::Sorted>(out, payload);
  return out;
}

wire::Result<SnapshotPayload> read_snapshot_payload(const wire::Value& document) {
  // Refuses a non-object before the record reader runs, with an error naming the expected struct.
  if (!document.is_object()) {
    wire::ReadContext ctx;
    wire::invalid_type(ctx, document, "struct SnapshotPayload");
    return wire::Refusal{ctx.error};
  }
  return wire::read_value<wire::Record<SnapshotPayload>>(document);
}

std::uint64_t ack_for_seat(const SnapshotPayload& payload, std::size_t seat) {
  // Input "seq" starts at 1, so 0 cannot be mistaken for a real acknowledgement.
  return seat < payload.ack.size() ? payload.ack[seat] : 0;
}

}  // namespace network
