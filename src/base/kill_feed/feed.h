#pragma once

// The kill feed's lines and the markers of the HUD rows that show them: plain records the UI state keeps
// and the feed's panel paints.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>

namespace kill_feed {

// One line of the kill feed. Kind 255: fighter `killer` took down fighter `victim`; hunt lines: 0 a
// creature took down hunter `hunter`, 1 the hunter took down a creature, 2 the hunter banked `banked`.
struct FeedEntry {
  std::optional<std::string> killer_name, victim_name;  // absent: named by the fighter or roster rules
  std::uint8_t kind = 255;
  std::uint8_t creature = 0;  // even: the strider, odd: the matriarch
  std::uint16_t banked = 0;
  std::uint64_t hunter = 0;
  std::uint64_t killer = 0, victim = 0;
  float age = 0.0f;  // seconds since the push
  bool killer_drone = false, victim_drone = false;
  std::uint8_t glyph = 0;  // 0..3: the weapon mark of a kind-255 line
  bool operator==(const FeedEntry&) const = default;
};
inline constexpr std::size_t FEED_LIMIT = 4;
inline constexpr float FEED_LIFETIME = 5.0f;

// Adds a line at the front and cuts the list to FEED_LIMIT lines.
void push(std::deque<FeedEntry>& feed, FeedEntry entry);

// A row of the feed's panel (0 = newest) and a part of its text (0 the row's own text: the killer; 1..4
// its spans: the killer's drone mark, the glyph, the victim, the victim's drone mark).
struct FeedRow {
  std::uint8_t row = 0;
};
struct FeedPart {
  std::uint8_t part = 0;
};

}  // namespace kill_feed
