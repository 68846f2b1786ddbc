/*
 * Describes how each room record, from a seat up to the whole hunt part, is laid out as keys and
 * scaled integers. DmWire and HuntWire are the two roots, reaching the smaller records through
 * lists and reusing the fighter and knife tables of the game protocol. Hunt feed lines are the
 * exception to plain records: they are a variant whose alternative is chosen by a short tag.
 */
#pragma once

// The wire tables of the room state records, for the .cpp files that read or write them.

#include "proto/network/wire_tables.h"
#include "proto/network_deathmatch/room_wire.h"

namespace network_deathmatch {

// The tag shares an object with the fields of the line, so no alternative may have a "k" field of
// its own.
struct HuntLineFamily {
  using type = HuntLine;
  static constexpr std::string_view name = "HuntLine";
  static constexpr std::string_view tag = "k";
  // Matched by position with the alternatives of HuntLine, not by the table names: "bk" stands
  // third because Banked does.
  static constexpr std::array<std::string_view, 3> words = {"mk", "hk", "bk"};
};

}  // namespace network_deathmatch

namespace wire {

namespace room {
using Milli = network::codec::Milli;
using CentiPoint = FixedArray<Fixed<std::int32_t, HUNDREDTHS>, 3>;
using Share = Fixed<std::uint16_t, THOUSANDTHS, 0, THOUSANDTHS>;
}  // namespace room

template <>
struct Table<network_deathmatch::SeatWire> {
  using R = network_deathmatch::SeatWire;
  static constexpr Shape shape = Shape::Struct;
  static constexpr std::string_view name = "SeatWire";
  // The killer's default is an empty optional, so seat 0 as killer is still sent as "kb":0 and
  // stays distinct from no killer. The same goes for an empty board in DmWire against no board.
  static constexpr std::tuple fields{
      required<&R::seat, U8>("s"),
      omitted_when_default<&R::spawn_shield, room::Milli>("sh"),
      omitted_when_default<&R::respawn, room::Milli>("rw"),
      required<&R::fighter, Record<network::FighterWire>>("fi"),
      omitted_when_default<&R::killer, Optional<U8>>("kb"),
  };
};

// A plain kill of seat 5 by seat 2 at tick 900 is written as {"k":2,"t":900,"v":5}; the two flags
// appear only when true.
template <>
struct Table<network_deathmatch::FragWire> {
  using R = network_deathmatch::FragWire;
  static constexpr Shape shape = Shape::Struct;
  static constexpr std::string_view name = "FragWire";
  static constexpr std::tuple fields{
      required<&R::tick, U64>("t"),
      required<&R::killer, U8>("k"),
      required<&R::victim, U8>("v"),
      omitted_when_default<&R::head, Bool>("h"),
      omitted_when_default<&R::knife, Bool>("kn"),
  };
};

template <>
struct Table<network_deathmatch::BoardRow> {
  using R = network_deathmatch::BoardRow;
  static constexpr Shape shape = Shape::Struct;
  static constexpr std::string_view name = "BoardRow";
  // A fresh row for seat 3 without a name is written as {"d":0,"f":0,"lt":0,"s":3}. "lt" stays
  // even at zero because it is defaulted, not omitted, yet a row without it still reads.
  static constexpr std::tuple fields{
      required<&R::seat, U8>("s"),
      required<&R::frags, U16>("f"),
      required<&R::deaths, U16>("d"),
      defaulted<&R::last_kill, U64>("lt"),
      omitted_when_default<&R::shots, U16>("sf"),
      omitted_when_default<&R::hits, U16>("hi"),
      omitted_when_default<&R::headshots, U16>("hd"),
      omitted_when_default<&R::best_streak, U16>("bs"),
      omitted_when_default<&R::name, Text>("n"),
  };
};

// Has no leniency: a seat or feed entry that cannot be read makes this record fail, and with it
// the whole RoomState.
template <>
struct Table<network_deathmatch::DmWire> {
  using R = network_deathmatch::DmWire;
  static constexpr Shape shape = Shape::Struct;
  static constexpr std::string_view name = "DmWire";
  static constexpr std::tuple fields{
      required<&R::map, Enum<MapId>>("mp"),
      required<&R::phase, Enum<Phase>>("ph"),
      required<&R::tick, U64>("t"),
      required<&R::clock, room::Milli>("tm"),
      required<&R::elapsed, room::Milli>("el"),
      required<&R::seats, List<Record<network_deathmatch::SeatWire>>>("pl"),
      omitted_when_default<&R::feed, List<Record<network_deathmatch::FragWire>>>("fd"),
      omitted_when_default<&R::board, Optional<List<Record<network_deathmatch::BoardRow>>>>("bd"),
      omitted_when_default<&R::knives, List<Record<network::KnifeWire>>>("kn"),
      omitted_when_default<&R::knife_marks, List<Record<network::KnifeMarkWire>>>("km"),
  };
};

// Shares are thousandths limited to 0..1000: 0.25 travels as 250, and 1.2 is clamped to 1000.
template <>
struct Table<network_deathmatch::HuntMe> {
  using R = network_deathmatch::HuntMe;
  static constexpr Shape shape = Shape::Struct;
  static constexpr std::string_view name = "HuntMe";
  static constexpr std::tuple fields{
      required<&R::carrying, U16>("c"),
      required<&R::banked, U32>("b"),
      required<&R::looting, room::Share>("l"),
      required<&R::extracting, room::Share>("x"),
  };
};

template <>
struct Table<network_deathmatch::MonsterWire> {
  using R = network_deathmatch::MonsterWire;
  static constexpr Shape shape = Shape::Struct;
  static constexpr std::string_view name = "MonsterWire";
  // The kind is a plain number, so an unknown one does not spoil the record, whereas the feed
  // lines use the MonsterKind enum. The heading is wrapped before scaling: 3.5 becomes 3.5 - 2π,
  // about -2.783, and travels as -2783.
  static constexpr std::tuple fields{
      required<&R::kind, U8>("k"),
      required<&R::clip, U8>("c"),
      required<&R::clip_time, Fixed<std::uint32_t, THOUSANDTHS>>("t"),
      required<&R::position, room::CentiPoint>("p"),
      required<&R::heading, Fixed<std::int32_t, THOUSANDTHS, std::numeric_limits<std::int32_t>::min(),
                                  std::numeric_limits<std::int32_t>::max(), /*WrapPi=*/true>>("y"),
      required<&R::health, room::Share>("h"),
      omitted_when_default<&R::dying, Bool>("d"),
  };
};

template <>
struct Table<network_deathmatch::TrophyWire> {
  using R = network_deathmatch::TrophyWire;
  static constexpr Shape shape = Shape::Struct;
  static constexpr std::string_view name = "TrophyWire";
  static constexpr std::tuple fields{
      required<&R::id, U32>("i"),
      required<&R::position, room::CentiPoint>("p"),
      required<&R::amount, U16>("v"),
  };
};

// The hunter's carried amount has the key "c" as in HuntMe, and "m" is the kill count here but the
// monster in feed lines.
template <>
struct Table<network_deathmatch::HuntBoardRow> {
  using R = network_deathmatch::HuntBoardRow;
  static constexpr Shape shape = Shape::Struct;
  static constexpr std::string_view name = "HuntBoardRow";
  static constexpr std::tuple fields{
      required<&R::seat, U8>("s"),
      required<&R::banked, U32>("b"),
      required<&R::carried, U16>("c"),
      required<&R::kills, U16>("m"),
  };
};

// The victim is read as a 64-bit number, wider than the 8-bit seats of the board, so narrowing it
// needs a range check first.
template <>
struct Table<network_deathmatch::MonsterKilledHunter> {
  using R = network_deathmatch::MonsterKilledHunter;
  static constexpr Shape shape = Shape::StructVariant;
  static constexpr std::string_view name = "MonsterKilledHunter";
  static constexpr std::tuple fields{
      required<&R::monster, Enum<MonsterKind>>("m"),
      required<&R::victim, U64>("v"),
  };
};

template <>
struct Table<network_deathmatch::HunterKilledMonster> {
  using R = network_deathmatch::HunterKilledMonster;
  static constexpr Shape shape = Shape::StructVariant;
  static constexpr std::string_view name = "HunterKilledMonster";
  static constexpr std::tuple fields{
      required<&R::monster, Enum<MonsterKind>>("m"),
      required<&R::hunter, U64>("h"),
  };
};

// The amount is 16 bits wide while the banked totals in HuntMe and HuntBoardRow have 32, so one
// line covers at most 65535.
template <>
struct Table<network_deathmatch::Banked> {
  using R = network_deathmatch::Banked;
  static constexpr Shape shape = Shape::StructVariant;
  static constexpr std::string_view name = "Banked";
  static constexpr std::tuple fields{
      required<&R::seat, U64>("s"),
      required<&R::amount, U16>("a"),
  };
};

template <>
struct Table<network_deathmatch::HuntWire> {
  using R = network_deathmatch::HuntWire;
  static constexpr Shape shape = Shape::Struct;
  static constexpr std::string_view name = "HuntWire";
  // "me" is the one key written each time, so a hunt with nothing going on is still
  // {"me":{"b":0,"c":0,"l":0,"x":0}}, which a client can tell from a state without "hunt".
  static constexpr std::tuple fields{
      omitted_when_default<&R::monsters, List<Record<network_deathmatch::MonsterWire>>>("mon"),
      omitted_when_default<&R::trophies, List<Record<network_deathmatch::TrophyWire>>>("tro"),
      defaulted<&R::me, Record<network_deathmatch::HuntMe>>("me"),
      omitted_when_default<&R::feed, List<Tagged<network_deathmatch::HuntLineFamily>>>("fd"),
      omitted_when_default<&R::board, Optional<List<Record<network_deathmatch::HuntBoardRow>>>>("bd"),
  };
};

}  // namespace wire
