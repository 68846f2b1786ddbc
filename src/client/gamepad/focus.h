#pragma once

#include <cstdint>
#include <vector>

#include "client/ui/state.h"

// Gamepad focus on the menus: one entry of the screen on show holds the focus, the pad moves it
// through the screen's fixed list (wrapping at both ends) and confirm carries out its action. A row
// that adjusts a value is one entry of two actions, left first.
namespace gamepad {

struct FocusEntry {
  enum class Kind : std::uint8_t { None, Single, Pair };
  Kind kind = Kind::None;
  ui::Action first;   // the single action, or the pair's left one
  ui::Action second;  // the pair's right one

  static FocusEntry none() { return {}; }
  static FocusEntry single(ui::Action a) { return {Kind::Single, a, {}}; }
  static FocusEntry pair(ui::Action left, ui::Action right) { return {Kind::Pair, left, right}; }
};

// The conditions that change a screen's list.
struct FocusFlags {
  bool resumable = false;         // a match RESUME returns to
  bool online = false;            // a room connection exists
  bool match_over = false;
  bool map_step_offered = false;  // the online pause menu offers the map step
};

// Equal tags, and equal payloads for the actions whose payload names what they act on.
bool actions_equal(ui::Action a, ui::Action b);
// Same kind (single or pair) and equal actions; no-focus entries are never equal to a focus.
bool entries_equal(const FocusEntry& a, const FocusEntry& b);

std::vector<FocusEntry> focus_list(ui::MenuScreen screen, const FocusFlags& flags);
// The entry `direction` steps on; from no focus (or one not in the list), the first entry downward and
// the last upward.
FocusEntry focus_step(const std::vector<FocusEntry>& list, const FocusEntry& current, std::int8_t direction);
// The current entry while the screen lists it, else no focus.
FocusEntry focus_check(const FocusEntry& current, ui::MenuScreen screen, const FocusFlags& flags);

}  // namespace gamepad
