#pragma once

#include <cstdint>

// What the reward for match wins tells the player (resource, raised by the client's win tracker and
// shown by the HUD), and the tracker's memory of one kind of match.
namespace decals {

// A match watched for its end: armed while it runs, decided once it has been judged.
struct MatchWatch {
  bool armed = false;
  bool decided = false;
  bool operator==(const MatchWatch&) const = default;
};

namespace notice {

enum class DropKind : std::uint8_t { Decal = 0, Credits = 1, Progress = 2 };

struct DropNotice {
  bool raised = false;        // false: no notice yet
  DropKind kind = DropKind::Progress;
  std::uint16_t decal = 0;    // the won decal (Decal only)
  std::uint32_t value = 0;    // Credits: the credits won; Progress: the wins now counted
  float shown_at = 0.0f;      // real-time seconds when raised
  bool operator==(const DropNotice&) const = default;
};

}  // namespace notice
}  // namespace decals
