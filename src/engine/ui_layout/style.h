#pragma once

#include <cstdint>

// The style of one UI node: a subset of flexbox (one line, no wrapping), border-box sizes, a grid of
// equal columns and absolute offsets. Lengths are logical pixels or percent of the parent; the layout
// multiplies pixels by the UI scale.
namespace ui_layout {

struct Val {
  enum class Kind : std::uint8_t { Auto, Px, Percent };
  Kind kind = Kind::Auto;
  float value = 0.0f;

  bool operator==(const Val&) const = default;
  bool is_auto() const { return kind == Kind::Auto; }
};

inline constexpr Val auto_val() { return {}; }
inline constexpr Val px(float v) { return {Val::Kind::Px, v}; }
inline constexpr Val pct(float v) { return {Val::Kind::Percent, v}; }

struct Edges {
  Val left = px(0), right = px(0), top = px(0), bottom = px(0);

  bool operator==(const Edges&) const = default;
};

inline constexpr Edges all(Val v) { return {v, v, v, v}; }
inline constexpr Edges sides(Val horizontal, Val vertical) { return {horizontal, horizontal, vertical, vertical}; }

enum class Display : std::uint8_t { Flex, None, Grid };
enum class Direction : std::uint8_t { Row, Column };
enum class Position : std::uint8_t { Relative, Absolute };
enum class Justify : std::uint8_t { Start, Center, End, SpaceBetween };
// Auto is only meaningful for align_self (take the parent's align_items).
enum class Align : std::uint8_t { Auto, Stretch, Start, End, Center, Baseline };

struct Style {
  Display display = Display::Flex;
  Position position = Position::Relative;
  Direction direction = Direction::Row;
  Justify justify = Justify::Start;
  Align align_items = Align::Stretch;
  Align align_self = Align::Auto;
  Val width, height;
  Val min_width, min_height;  // auto: a flex item does not shrink below its content
  Val left, right, top, bottom;  // offsets of an absolute node
  Edges margin, padding;
  Edges border;  // pixels only
  float grow = 0.0f;
  float shrink = 1.0f;
  Val basis;
  Val row_gap = px(0), column_gap = px(0);
  std::uint16_t grid_columns = 1;  // Display::Grid: that many equal columns
  bool clip = false;               // children are cut at the padding box

  bool operator==(const Style&) const = default;
};

}  // namespace ui_layout
