/*
 * Writes room states as text with sorted keys and reads them from document trees, forgiving errors
 * in some parts and not in others. Reading goes through the RoomState table, whose two lenient
 * codecs absorb a bad "ack" or "hunt", while an error in "dm" refuses the whole state. The
 * whole-state writer and the part writers use the same tables and key order, which keeps their
 * texts interchangeable.
 */
#include "proto/network_deathmatch/room_wire.h"

#include "proto/network_deathmatch/wire_tables.h"

namespace network_deathmatch {

namespace {

// The state object as a client reads it: "ack" leniently, "hunt" dropped when unreadable.
struct LenientAck : wire::U64 {
  // Replaces only the reading half of U64; writing is inherited. A value such as -1, 2.5 or "7"
  // gives 0 and still reports success, so the rest of the state is read.
  static bool read(const wire::Value& in, std::uint64_t& out, wire::ReadContext&) {
    out = in.kind() == wire::Value::Kind::Unsigned ? in.as_unsigned() : 0;
    return true;
  }
};

struct LenientHunt : wire::Optional<wire::Record<HuntWire>> {
  static bool read(const wire::Value& in, std::optional<HuntWire>& out, wire::ReadContext&) {
    // A context of its own keeps the error of a failed hunt away from the caller's context, where
    // it would count against a read that goes on to succeed.
    wire::ReadContext own;
    HuntWire hunt;
    // Reads into a local first, so a record that fails halfway never reaches the result: one bad
    // monster drops the entire hunt part.
    if (wire::read_record(in, hunt, own)) {
      out = std::move(hunt);
    } else {
      out.reset();
    }
    return true;
  }
};

}  // namespace

}  // namespace network_deathmatch

// This table stays in the .cpp because its lenient codecs live in the unnamed namespace above;
// other code reads and writes RoomState through the functions below.
template <>
struct wire::Table<network_deathmatch::RoomState> {
  using R = network_deathmatch::RoomState;
  static constexpr Shape shape = Shape::Struct;
  static constexpr std::string_view name = "RoomState";
  static constexpr std::tuple fields{
      defaulted<&R::ack, network_deathmatch::LenientAck>("ack"),
      required<&R::dm, Record<network_deathmatch::DmWire>>("dm"),
      omitted_when_default<&R::hunt, network_deathmatch::LenientHunt>("hunt"),
  };
};

namespace network_deathmatch {

wire::Value room_state_to_document(const RoomState& state) { return wire::Record<RoomState>::to_value(state); }

std::string write_room_state(const RoomState& state) {
  std::string out;
  // Only a starting capacity to save reallocations; longer states still grow the string.
  out.reserve(4096);
  // The tables list fields in declaration order, so sorting has to be asked for: BoardRow declares
  // "s", "f", "d" but is written with "d" before "f" before "s".
  wire::write_record<wire::KeyOrder::Sorted>(out, state);
  return out;
}

namespace {

// Must use the same key order as write_room_state, or a text assembled from parts would differ
// from one written whole.
template <class R>
std::string write_part(const R& record) {
  std::string out;
  wire::write_record<wire::KeyOrder::Sorted>(out, record);
  return out;
}

}  // namespace

std::string write_seat(const SeatWire& seat) { return write_part(seat); }
std::string write_frag(const FragWire& frag) { return write_part(frag); }
std::string write_board_row(const BoardRow& row) { return write_part(row); }
std::string write_knife(const network::KnifeWire& knife) { return write_part(knife); }
std::string write_knife_mark(const network::KnifeMarkWire& mark) { return write_part(mark); }

wire::Result<RoomState> read_room_state(const wire::Value& document) {
  // Turns away arrays, numbers and other non-objects before the record codec sees them, with an
  // error that names the expected struct.
  if (!document.is_object()) {
    wire::ReadContext ctx;
    wire::invalid_type(ctx, document, "struct RoomState");
    return wire::Refusal{ctx.error};
  }
  return wire::read_value<wire::Record<RoomState>>(document);
}

wire::Result<DmWire> read_dm_wire(const wire::Value& document) {
  return wire::read_value<wire::Record<DmWire>>(document);
}

// Strict, unlike the "hunt" inside read_room_state: an unreadable document comes back as a refusal
// instead of an absent part.
wire::Result<HuntWire> read_hunt_wire(const wire::Value& document) {
  return wire::read_value<wire::Record<HuntWire>>(document);
}

wire::Value hunt_wire_to_document(const HuntWire& hunt) { return wire::Record<HuntWire>::to_value(hunt); }

}  // namespace network_deathmatch
