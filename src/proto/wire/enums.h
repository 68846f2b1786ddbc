#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "base/maps/catalogue.h"

// The closed sets of values that travel inside the wire records, each held in one byte and written as
// its word (never as its number). MapId is the map catalogue's own, written by slug.
namespace wire {

// The game mode a lobby's leader chooses.
enum class LobbyMode : std::uint8_t { TwoVsTwo, Duel, Crossload, Deathmatch };

// The phase of a match; a new match starts in Warmup.
enum class Phase : std::uint8_t { Warmup, Active, RoundOver, MatchOver };

// What a drone is doing for the sniper of its side.
enum class DroneOrder : std::uint8_t { Guard, Scout, Retreat, Haul };

// One use of a drone's abilities.
enum class DroneAbility : std::uint8_t { Net, SmokeOwner, SmokeEnemy, Rocket, Emp, RocketDrone };

// The stance a sniper asks of its side's bot drone.
enum class DroneStance : std::uint8_t { Offensive, Objective, Defensive };

// A sniper's command about its side's drone-pilot seat: remove the pilot, or toggle the seat's lock.
enum class SeatAction : std::uint8_t { Kick, Lock };

// The kinds of hunt creature.
enum class MonsterKind : std::uint8_t { Strider, Matriarch };

// The words of each enumeration in index order.
template <class E>
struct EnumWords;

template <>
struct EnumWords<LobbyMode> {
  static constexpr std::array<std::string_view, 4> words = {"2v2", "duel", "crossload", "deathmatch"};
};
template <>
struct EnumWords<Phase> {
  static constexpr std::array<std::string_view, 4> words = {"Warmup", "Active", "RoundOver", "MatchOver"};
};
template <>
struct EnumWords<DroneOrder> {
  static constexpr std::array<std::string_view, 4> words = {"guard", "scout", "retreat", "haul"};
};
template <>
struct EnumWords<DroneAbility> {
  static constexpr std::array<std::string_view, 6> words = {"net",    "smoke_owner", "smoke_enemy",
                                                            "rocket", "emp",         "rocket_drone"};
};
template <>
struct EnumWords<DroneStance> {
  static constexpr std::array<std::string_view, 3> words = {"offensive", "objective", "defensive"};
};
template <>
struct EnumWords<SeatAction> {
  static constexpr std::array<std::string_view, 2> words = {"k", "l"};
};
template <>
struct EnumWords<MonsterKind> {
  static constexpr std::array<std::string_view, 2> words = {"Strider", "Matriarch"};
};

// The map slugs, in catalogue order.
std::span<const std::string_view> map_words();

template <class E>
std::span<const std::string_view> words() {
  if constexpr (std::is_same_v<E, MapId>) {
    return map_words();
  } else {
    return EnumWords<E>::words;
  }
}

template <class E>
std::string_view word(E value) {
  return words<E>()[static_cast<std::size_t>(value)];
}

// The value whose word is exactly `text` (byte for byte), none for any other text.
template <class E>
std::optional<E> from_word(std::string_view text) {
  const auto list = words<E>();
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (list[i] == text) return static_cast<E>(i);
  }
  return std::nullopt;
}

}  // namespace wire
