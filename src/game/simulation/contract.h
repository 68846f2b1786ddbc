#pragma once

// The creature contract: the clips, gameplay events and hit zones of one hunt creature, read from
// its embedded JSON document. Reading checks nothing beyond the reading rules; the hunt's loader
// checks names and counts against the kind and the motion table.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "base/assets/embedded.h"
#include "base/authored/reader.h"

enum class MonsterKind : std::uint8_t { Strider = 0, Matriarch = 1 };

namespace simulation {

struct RawEvent {
  std::string name;
  float t = 0;                   // seconds from the clip's start
  std::array<float, 3> at{};     // metres, in the root's frame at that moment (+Y up, -Z forward)
  float radius = 0;              // metres; 0 for events without an area
};

struct RawClip {
  std::string name;
  float seconds = 0;  // its motion table holds round(seconds x 30) + 1 frames
  bool loop = false;
  float speed = 0;    // metres per second of root travel while it plays
  std::vector<RawEvent> events;
};

struct RawZone {
  std::string zone;  // hit-zone class
  float radius = 0;
};

struct RawContract {
  std::string slug;
  std::vector<RawClip> clips;
  std::vector<RawZone> zones;
};

authored::Parsed<RawContract> read_contract(std::string_view text);

// The kind's fixed texts: its JSON name ("Strider"), slug ("strider") and title shown by the hunt.
std::string_view monster_name(MonsterKind kind);
std::string_view monster_slug(MonsterKind kind);
std::string_view monster_title(MonsterKind kind);

// A kind written as JSON: the exact name text, or (as some message readers give it) the variant
// index 0 or 1. Anything else fails with the reader's description.
authored::Parsed<MonsterKind> monster_kind_from_json(const nlohmann::json& value);

namespace monster {

// The embedded contract text ("<slug>.json") and motion table ("<slug>.motion.bin") of a kind.
std::string_view contract_text(MonsterKind kind);
assets::Bytes motion_blob(MonsterKind kind);

}  // namespace monster
}  // namespace simulation

template <>
struct authored::Record<simulation::RawEvent> {
  using R = simulation::RawEvent;
  static constexpr std::string_view NAME = "struct RawEvent";
  static constexpr auto FIELDS =
      std::make_tuple(field("name", &R::name), field("t", &R::t), field("at", &R::at), field("radius", &R::radius));
};
template <>
struct authored::Record<simulation::RawClip> {
  using R = simulation::RawClip;
  static constexpr std::string_view NAME = "struct RawClip";
  static constexpr auto FIELDS = std::make_tuple(field("name", &R::name), field("seconds", &R::seconds),
                                                 field("loop", &R::loop), field("speed", &R::speed),
                                                 field("events", &R::events));
};
template <>
struct authored::Record<simulation::RawZone> {
  using R = simulation::RawZone;
  static constexpr std::string_view NAME = "struct RawZone";
  static constexpr auto FIELDS = std::make_tuple(field("zone", &R::zone), field("radius", &R::radius));
};
template <>
struct authored::Record<simulation::RawContract> {
  using R = simulation::RawContract;
  static constexpr std::string_view NAME = "struct RawContract";
  static constexpr auto FIELDS = std::make_tuple(field("slug", &R::slug), field("clips", &R::clips), field("zones", &R::zones));
};
