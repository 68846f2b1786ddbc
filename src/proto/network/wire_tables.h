/*
 * Maps the members of each record to their keys or positions and number formats, so one
 * compile-time table serves both writing and reading. A Table specialization gives a shape, a name
 * and a tuple of fields; outer records reach inner ones through Record, as SimWire does for
 * fighters, drones and knives. A required key must be present when read, a defaulted one may be
 * missing but is still written, and an omitted_when_default one is also left out while its member
 * holds the default. Keys, scales and field kinds are the format itself, shared by both ends.
 */
#pragma once

// The wire tables of the game protocol's records, shared with the room protocol, which reuses the
// fighter, knife and input records and six of the message variants. Included by the .cpp files that
// read or write these records.

#include "proto/network/input_wire.h"
#include "proto/network/messages.h"
#include "proto/network/snapshot_wire.h"
#include "proto/wire/codec.h"

namespace network::codec {

using Milli = wire::Fixed<std::int32_t, wire::THOUSANDTHS>;
using TenThousandths = wire::Fixed<std::int32_t, wire::TEN_THOUSANDTHS>;
using MilliPoint = wire::FixedArray<Milli, 3>;
using UnitVector = wire::FixedArray<TenThousandths, 3>;

}  // namespace network::codec

namespace wire {

// A packet without "swap", "view_tick" or "stance" still reads and leaves those members at their
// defaults, while one without "jump" is refused. Turning a defaulted field into a required one
// would shut out senders that do not write it.
template <>
struct Table<network::InputPacket> {
  using R = network::InputPacket;
  static constexpr Shape shape = Shape::Struct;
  static constexpr std::string_view name = "InputPacket";
  static constexpr std::tuple fields{
      required<&R::seq, U64>("seq"),
      required<&R::movement, FixedArray<Float32, 2>>("movement"),
      required<&R::look, FixedArray<Float32, 2>>("look"),
      required<&R::buttons, U8>("buttons"),
      required<&R::fire, U64>("fire"),
      required<&R::zoom, U64>("zoom"),
      required<&R::reload, U64>("reload"),
      required<&R::jump, U64>("jump"),
      defaulted<&R::swap, U64>("swap"),
      defaulted<&R::view_tick, U64>("view_tick"),
      defaulted<&R::stance, Enum<DroneStance>>("stance"),
      omitted_when_default<&R::echo, U64>("echo"),
  };
};

// The floats travel as plain Float32 numbers, not scaled integers. FixedArray makes the count part
// of the format: "mv" takes three numbers where the "movement" of InputPacket takes two.
template <>
struct Table<network::PilotPacket> {
  using R = network::PilotPacket;
  static constexpr Shape shape = Shape::Struct;
  static constexpr std::string_view name = "PilotPacket";
  static constexpr std::tuple fields{
      required<&R::seq, U64>("seq"),
      required<&R::mv, FixedArray<Float32, 3>>("mv"),
      required<&R::look, FixedArray<Float32, 2>>("look"),
      required<&R::rk, U32>("rk"),
      required<&R::nt, U32>("nt"),
      required<&R::em, U32>("em"),
      required<&R::mk, U32>("mk"),
      defaulted<&R::view_tick, U64>("view_tick"),
  };
};

// Used for both match fighters and the "fi" of a room seat, so a change here alters two protocols.
// Keys need to be unique only within one record: "p" is the pitch here but the position in
// DroneWire.
template <>
struct Table<network::FighterWire> {
  using R = network::FighterWire;
  static constexpr Shape shape = Shape::Struct;
  static constexpr std::string_view name = "FighterWire";
  // A missing key stands for the default value, so both ends must hold the same defaults. Scales
  // differ by field: a yaw of 1.5708 goes out as 15708 in ten-thousandths, a reload of 1.25 as
  // 1250 in thousandths; reading one with the other's scale would be off by a factor of ten.
  static constexpr std::tuple fields{
      required<&R::feet, network::codec::MilliPoint>("f"),
      omitted_when_default<&R::velocity, network::codec::MilliPoint>("v"),
      required<&R::yaw, network::codec::TenThousandths>("y"),
      required<&R::pitch, network::codec::TenThousandths>("p"),
      omitted_when_default<&R::crouched, Bool>("cr"),
      omitted_when_default<&R::grounded, Bool>("gr"),
      required<&R::health, U16>("h"),
      required<&R::ammo, U8>("a"),
      required<&R::reserve, U16>("re"),
      omitted_when_default<&R::scope, U8>("sc"),
      omitted_when_default<&R::restore_scope, U8>("rs"),
      omitted_when_default<&R::cycle, network::codec::Milli>("cy"),
      omitted_when_default<&R::reload, network::codec::Milli>("rl"),
      omitted_when_default<&R::settle, network::codec::Milli>("st"),
      omitted_when_default<&R::shots, U64>("ss"),
      omitted_when_default<&R::hits, U64>("hs"),
      omitted_when_default<&R::recoil, network::codec::TenThousandths>("rc"),
      omitted_when_default<&R::stride, network::codec::Milli>("sd"),
      omitted_when_default<&R::head_hit, Bool>("lh"),
      omitted_when_default<&R::shot_from, network::codec::MilliPoint>("lo"),
      omitted_when_default<&R::shot_to, network::codec::MilliPoint>("le"),
      omitted_when_default<&R::spread, network::codec::TenThousandths>("pe"),
      omitted_when_default<&R::knife_out, Bool>("ko"),
      omitted_when_default<&R::swap, network::codec::Milli>("dw"),
      omitted_when_default<&R::throw_cooldown, network::codec::Milli>("tc"),
      omitted_when_default<&R::knives, U64>("ks"),
      omitted_when_default<&R::knife_hits, U64>("kh"),
      omitted_when_default<&R::rocket_hits, U64>("rh"),
      omitted_when_default<&R::netted, Bool>("nt"),
      omitted_when_default<&R::hidden, Bool>("hd"),
  };
};

// No field is required, so a drone with all members at their defaults is written as an empty
// object, and an empty object reads back as that same drone.
template <>
struct Table<network::DroneWire> {
  using R = network::DroneWire;
  static constexpr Shape shape = Shape::Struct;
  static constexpr std::string_view name = "DroneWire";
  // Omission works on a whole field: one running cooldown sends all four, for example 0, 2500, 0,
  // 0 when the second has 2.5 left. For "la" the default is an empty optional, so a missing key
  // means no ability, not the first one of the enum.
  static constexpr std::tuple fields{
      omitted_when_default<&R::active, Bool>("ac"),
      omitted_when_default<&R::position, network::codec::MilliPoint>("p"),
      omitted_when_default<&R::velocity, network::codec::MilliPoint>("v"),
      omitted_when_default<&R::yaw, network::codec::TenThousandths>("y"),
      omitted_when_default<&R::order, Enum<DroneOrder>>("o"),
      omitted_when_default<&R::disabled, network::codec::Milli>("di"),
      omitted_when_default<&R::cooldowns, FixedArray<network::codec::Milli, 4>>("cd"),
      omitted_when_default<&R::abilities_used, U64>("as"),
      omitted_when_default<&R::hits, U8>("hs"),
      omitted_when_default<&R::hits_in_play, U8>("cl"),
      omitted_when_default<&R::last_ability, Optional<Enum<DroneAbility>>>("la"),
      omitted_when_default<&R::hidden, Bool>("hd"),
      omitted_when_default<&R::health, U8>("hp"),
      omitted_when_default<&R::camera_pitch, network::codec::TenThousandths>("pt"),
      omitted_when_default<&R::piloted, Bool>("pi"),
      omitted_when_default<&R::down, Bool>("dn"),
  };
};

template <>
struct Table<network::MarkWire> {
  using R = network::MarkWire;
  static constexpr Shape shape = Shape::Struct;
  static constexpr std::string_view name = "MarkWire";
  static constexpr std::tuple fields{
      required<&R::point, network::codec::MilliPoint>("p"),
      required<&R::time_left, Fixed<std::uint16_t, THOUSANDTHS>>("t"),
      required<&R::serial, U16>("s"),
  };
};

template <>
struct Table<network::RocketWire> {
  using R = network::RocketWire;
  static constexpr Shape shape = Shape::Struct;
  static constexpr std::string_view name = "RocketWire";
  static constexpr std::tuple fields{
      required<&R::side, U8>("o"),
      required<&R::serial, U16>("s"),
      required<&R::position, network::codec::MilliPoint>("p"),
      required<&R::velocity, FixedArray<Fixed<std::int16_t, HUNDREDTHS>, 3>>("v"),
  };
};

// The elements have no keys, so their order alone tells them apart. Swapping or inserting one
// would make an older reader take a serial for a side, and an element cannot be left out as a
// keyed field can.
template <>
struct Table<network::KnifeWire> {
  using R = network::KnifeWire;
  static constexpr Shape shape = Shape::TupleStruct;
  static constexpr std::string_view name = "KnifeWire";
  static constexpr std::tuple fields{
      element<&R::side, U64>(),
      element<&R::serial, U64>(),
      element<&R::position, network::codec::MilliPoint>(),
      element<&R::velocity, network::codec::MilliPoint>(),
      element<&R::flight, network::codec::Milli>(),
  };
};

// The direction uses ten-thousandths, ten times finer than the position next to it, because its
// components stay within -1 to 1: 0.7071 travels as 7071.
template <>
struct Table<network::KnifeMarkWire> {
  using R = network::KnifeMarkWire;
  static constexpr Shape shape = Shape::TupleStruct;
  static constexpr std::string_view name = "KnifeMarkWire";
  static constexpr std::tuple fields{
      element<&R::side, U64>(),
      element<&R::serial, U64>(),
      element<&R::position, network::codec::MilliPoint>(),
      element<&R::direction, network::codec::UnitVector>(),
  };
};

// Positional like KnifeWire, with the same side and serial order at the front.
template <>
struct Table<network::BlastWire> {
  using R = network::BlastWire;
  static constexpr Shape shape = Shape::TupleStruct;
  static constexpr std::string_view name = "BlastWire";
  static constexpr std::tuple fields{
      element<&R::side, U64>(),
      element<&R::serial, U64>(),
      element<&R::point, network::codec::MilliPoint>(),
  };
};

// The holder is a signed byte, unlike the unsigned sides of the other records, so the format has
// room for a negative number. The cargo itself may be absent as a whole: SimWire wraps this record
// in Optional.
template <>
struct Table<network::CargoWire> {
  using R = network::CargoWire;
  static constexpr Shape shape = Shape::TupleStruct;
  static constexpr std::string_view name = "CargoWire";
  static constexpr std::tuple fields{
      element<&R::position, network::codec::MilliPoint>(),
      element<&R::holder, I8>(),
  };
};

// The match always has exactly two fighters, two scores and, when sent, two drones; knives, marks,
// blasts and rockets are lists of free length.
template <>
struct Table<network::SimWire> {
  using R = network::SimWire;
  static constexpr Shape shape = Shape::Struct;
  static constexpr std::string_view name = "SimWire";
  // "mp" is written each time but may be missing on reading, in contrast to DmWire, where it is
  // required. Drones are left out only while the pair as a whole is at its default, so one active
  // drone sends both entries.
  static constexpr std::tuple fields{
      required<&R::fighters, FixedArray<Record<network::FighterWire>, 2>>("pl"),
      required<&R::score, FixedArray<U8, 2>>("sc"),
      required<&R::phase, Enum<Phase>>("ph"),
      required<&R::clock, network::codec::Milli>("tm"),
      required<&R::elapsed, network::codec::Milli>("el"),
      omitted_when_default<&R::winner, U64>("w"),
      omitted_when_default<&R::draw, Bool>("rd"),
      omitted_when_default<&R::fixed_spawns, Bool>("pr"),
      defaulted<&R::map, Enum<MapId>>("mp"),
      required<&R::tick, U64>("t"),
      omitted_when_default<&R::switched, Bool>("sw"),
      omitted_when_default<&R::switch_notice, Bool>("an"),
      omitted_when_default<&R::starts, FixedArray<U8, 2>>("sp"),
      omitted_when_default<&R::knives, List<Record<network::KnifeWire>>>("kn"),
      omitted_when_default<&R::knife_marks, List<Record<network::KnifeMarkWire>>>("km"),
      omitted_when_default<&R::drones, FixedArray<Record<network::DroneWire>, 2>>("dr"),
      omitted_when_default<&R::blasts, List<Record<network::BlastWire>>>("bl"),
      omitted_when_default<&R::cargo, Optional<Record<network::CargoWire>>>("cg"),
      omitted_when_default<&R::two_vs_two, Bool>("v2"),
      omitted_when_default<&R::mark, Optional<Record<network::MarkWire>>>("mr"),
      omitted_when_default<&R::rockets, List<Record<network::RocketWire>>>("rk"),
  };
};

// The message variants the room protocol shares with the game protocol, key for key.

template <>
struct Table<network::Challenge> {
  using R = network::Challenge;
  // StructVariant marks a record that is one alternative of a tagged message. The tag key, "kind"
  // in the room protocol, sits beside the record's own fields, so no field here may use that key.
  static constexpr Shape shape = Shape::StructVariant;
  static constexpr std::string_view name = "Challenge";
  static constexpr std::tuple fields{required<&R::cookie, Text>("cookie")};
};

// The packet is read through its own table, so a missing required key inside it makes the whole
// message unreadable.
template <>
struct Table<network::Input> {
  using R = network::Input;
  static constexpr Shape shape = Shape::StructVariant;
  static constexpr std::string_view name = "Input";
  static constexpr std::tuple fields{
      required<&R::token, Text>("token"),
      required<&R::packet, Record<network::InputPacket>>("packet"),
  };
};

template <>
struct Table<network::Snapshot> {
  using R = network::Snapshot;
  static constexpr Shape shape = Shape::StructVariant;
  static constexpr std::string_view name = "Snapshot";
  // Any takes the state as a document without applying a record table. That lets the same envelope
  // carry a match snapshot or a RoomState; the receiver must still run the matching reader, such
  // as read_room_state, on it.
  static constexpr std::tuple fields{
      required<&R::token, Text>("token"),
      required<&R::tick, U64>("tick"),
      required<&R::snapshot, Any>("snapshot"),
  };
};

template <>
struct Table<network::Goodbye> {
  using R = network::Goodbye;
  static constexpr Shape shape = Shape::StructVariant;
  static constexpr std::string_view name = "Goodbye";
  static constexpr std::tuple fields{required<&R::token, Text>("token")};
};

// The code is free text rather than an enum, so a reader also accepts codes it does not know.
template <>
struct Table<network::Error> {
  using R = network::Error;
  static constexpr Shape shape = Shape::StructVariant;
  static constexpr std::string_view name = "Error";
  static constexpr std::tuple fields{required<&R::code, Text>("code")};
};

// "pad" may be missing on reading but is written even when empty; only the nonce is needed for a
// valid query.
template <>
struct Table<network::Status> {
  using R = network::Status;
  static constexpr Shape shape = Shape::StructVariant;
  static constexpr std::string_view name = "Status";
  static constexpr std::tuple fields{
      required<&R::nonce, U64>("nonce"),
      defaulted<&R::pad, Text>("pad"),
  };
};

}  // namespace wire
