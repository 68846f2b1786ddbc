/*
 * Builds the rooms page: a row of three mode cards above a room list button. Each card pairs an
 * entry of CARDS with a small text picture chosen by the same index, and its buttons carry
 * OnlineMode actions with different payloads. A picture depends only on index and time: background
 * fills a Grid, one scene function draws over it, and scene_text_into joins the rows into a
 * string. Cards are spawned with the picture for time 0 and tagged with ModeScene.
 */
#include <array>
#include <climits>
#include <cmath>

#include "client/ui/tree.h"

namespace ui {

using ui_layout::Align;
using ui_layout::Background;
using ui_layout::BorderColor;
using ui_layout::CornerRadius;
using ui_layout::Direction;
using ui_layout::Justify;
using ui_layout::Node;

namespace mode_cards {

namespace {

// The scene functions place figures by fixed rows and columns within this size, so changing it
// means redrawing them.
constexpr int ROWS = 7, COLS = 32;

// Conversions toward zero that saturate (NaN gives 0).
std::int32_t to_i32(float v) {
  if (std::isnan(v)) return 0;
  // INT_MAX has no exact float, so the test is against 2 to the power 31, the first value that
  // does not fit.
  if (v >= 2147483648.0f) return INT_MAX;
  if (v <= -2147483648.0f) return INT_MIN;
  return static_cast<std::int32_t>(v);
}
std::int64_t to_i64(float v) {
  if (std::isnan(v)) return 0;
  if (v >= 9223372036854775808.0f) return LLONG_MAX;
  if (v <= -9223372036854775808.0f) return LLONG_MIN;
  return static_cast<std::int64_t>(v);
}
std::uint32_t to_u32(float v) {
  if (std::isnan(v) || v <= 0.0f) return 0;
  if (v >= 4294967296.0f) return UINT_MAX;
  return static_cast<std::uint32_t>(v);
}

// Drops writes outside the grid, so a scene may let a shape run off an edge. Columns are signed
// for that reason, as one left of the grid is negative.
struct Grid {
  std::array<std::array<char, COLS>, ROWS> cells{};
  void put(int row, std::int64_t col, char c) {
    if (row < 0 || row >= ROWS || col < 0 || col >= COLS) return;
    cells[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)] = c;
  }
};

// Sets each cell from a hash of card, row, column and time step. Step and column are added
// together, so one step later each column shows what its right neighbour showed: the specks drift
// left three columns a second. Unsigned arithmetic keeps the overflow well defined.
void background(Grid& g, std::uint8_t index, float t) {
  const float s = 3.0f * t;
  const auto b = static_cast<std::uint32_t>(to_i32(s));
  const std::uint32_t c = static_cast<std::uint32_t>(index) * 0x378D8469u;
  for (std::uint32_t r = 0; r < ROWS; ++r) {
    for (std::uint32_t k = 0; k < COLS; ++k) {
      std::uint32_t x = (c + r * 0x85EBCA77u) ^ ((b + 3u * r + k) * 0x9E3779B1u);
      x ^= x >> 15;
      x *= 0x2C1B3C6Du;
      x ^= x >> 12;
      char ch = ' ';
      if (r < 6) {
        if (x * 0x677D46CFu <= 0x0572620Au) ch = '.';
      } else {
        // The bottom row is ground: remainder 0 gives a dot and 1 a dash, about one cell in 47 for
        // each.
        const std::uint32_t m = x % 47u;
        ch = m == 0 ? '.' : (m == 1 ? '_' : ' ');
      }
      g.cells[r][k] = ch;
    }
  }
}

void put_row(Grid& g, int row, std::int64_t col, std::string_view chars) {
  for (std::size_t i = 0; i < chars.size(); ++i) g.put(row, col + static_cast<std::int64_t>(i), chars[i]);
}

void hit_star(Grid& g, int top, int col, bool legs_crossed) {
  put_row(g, top, col, "\\|/");
  put_row(g, top + 1, col, "-*-");
  if (legs_crossed) put_row(g, top + 2, col, "/|\\");
}

// Two figures take turns to shoot, one shot per 2.4 seconds. Even turns fly right and odd turns
// left. The arrow flies for 0.9 seconds, the burst shows until 1.2, and the rest of the turn has
// neither.
void duel(Grid& g, float t) {
  g.put(2, 2, 'o');
  put_row(g, 3, 1, "/|==-");
  g.put(4, 1, '/');
  g.put(4, 3, '\\');
  g.put(2, 29, 'o');
  put_row(g, 3, 26, "-==|\\");
  g.put(4, 28, '/');
  g.put(4, 30, '\\');
  const float h = t / 2.4f;
  const std::int64_t n = to_i64(h);
  const float u = (h - std::floor(h)) * 2.4f;
  const bool odd = n % 2 != 0;
  if (u < 1.2f) {
    const float p = std::min(u / 0.9f, 1.0f);
    if (odd) {
      if (p >= 1.0f) {
        put_row(g, 2, 1, "\\|/");
        put_row(g, 3, 1, "-*-");
        // The legs already stand on both sides of this cell, so one bar completes the burst's
        // bottom row.
        g.put(4, 2, '|');
      } else {
        const std::int64_t q = to_i32(-22.0f * p);
        put_row(g, 3, q + 24, "<---");
      }
    } else {
      if (p >= 1.0f) {
        hit_star(g, 2, 27, true);
      } else {
        // At 0.45 seconds p is 0.5 and q is 10, so the arrow starts at column 14.
        const std::int64_t q = to_i32(21.0f * p);
        put_row(g, 3, q + 4, "--->");
      }
    }
  }
  // A star that blinks twice a second, drawn last so that it covers an arrow in the same cell.
  const float f = 2.0f * t;
  if (f - std::floor(f) < 0.5f) g.put(3, odd ? 6 : 25, '*');
}

// The figures stand one row lower than in duel, which leaves the top two rows to the drones. A
// turn lasts 2 seconds: 0.8 of flight, a burst until 1.0, then a pause.
void duel_with_drones(Grid& g, float t) {
  g.put(3, 1, 'o');
  put_row(g, 4, 0, "/|==-");
  g.put(5, 0, '/');
  g.put(5, 2, '\\');
  g.put(3, 29, 'o');
  put_row(g, 4, 26, "-==|\\");
  g.put(5, 28, '/');
  g.put(5, 30, '\\');
  // The sway is at most 4 columns either way, so this drone starts in columns 2 to 10 and the
  // other in 18 to 26, and they cannot overlap.
  const std::int64_t x1 = to_i32(4.0f * std::sin(1.3f * t));
  put_row(g, std::sin(2.1f * t) > 0.3f ? 1 : 0, x1 + 6, "<o>");
  const std::int64_t x2 = to_i32(4.0f * std::sin(1.1f * t + 2.0f));
  put_row(g, std::sin(1.7f * t + 1.0f) > 0.3f ? 1 : 0, x2 + 22, "<o>");
  const float h = 0.5f * t;
  const std::int64_t n = to_i64(h);
  const float u = (h - std::floor(h)) * 2.0f;
  if (u < 1.0f) {
    const float p = std::min(u / 0.8f, 1.0f);
    if (n % 2 != 0) {
      if (p >= 1.0f) {
        hit_star(g, 3, 0, true);
      } else {
        put_row(g, 4, to_i32(-23.0f * p) + 24, "<---");
      }
    } else {
      if (p >= 1.0f) {
        hit_star(g, 3, 27, true);
      } else {
        put_row(g, 4, to_i32(22.0f * p) + 3, "--->");
      }
    }
  }
}

// Eleven fighters drift on separate sine paths. The one drawn as x changes every 0.7 seconds, and
// blinking brackets surround the next in line: at 1.5 seconds k is 2 and the brackets are round
// fighter 3. Where paths cross, the higher index is drawn on top.
void fighters(Grid& g, float t) {
  const std::uint32_t k = to_u32(t / 0.7f) % 11u;
  std::array<std::int32_t, 11> rows{}, cols{};
  for (std::uint32_t i = 0; i < 11; ++i) {
    const float fi = static_cast<float>(i);
    const float theta = 2.399f * fi;
    cols[i] = to_i32(14.0f * std::sin((0.05f * fi + 0.35f) * t + theta) + 16.0f);
    rows[i] = to_i32(2.8f * std::cos(1.7f * theta + (0.07f * fi + 0.5f) * t) + 3.5f);
    if (rows[i] >= 0 && rows[i] < ROWS && cols[i] >= 0 && cols[i] < COLS) g.put(rows[i], cols[i], i == k ? 'x' : 'o');
  }
  // Wraps from the last fighter to the first, in step with the remainder taken for k.
  const std::uint32_t j = k == 10 ? 0 : k + 1;
  const float s = 3.0f * t;
  if (s - std::floor(s) < 0.7f && rows[j] >= 0 && rows[j] < ROWS) {
    g.put(rows[j], static_cast<std::int64_t>(cols[j]) - 1, '[');
    g.put(rows[j], static_cast<std::int64_t>(cols[j]) + 1, ']');
  }
}

}  // namespace

// Background must come first because it overwrites the whole grid. Any index above 1 draws the
// fighters. The result is 230 characters: seven rows of 32 and six line breaks, with none at the
// end.
void scene_text_into(std::string& out, std::uint8_t index, float t) {
  Grid g;
  background(g, index, t);
  if (index == 0) duel(g, t);
  else if (index == 1) duel_with_drones(g, t);
  else fighters(g, t);
  out.clear();
  for (int r = 0; r < ROWS; ++r) {
    if (r > 0) out.push_back('\n');
    out.append(g.cells[static_cast<std::size_t>(r)].data(), COLS);
  }
}

std::string scene_text(std::uint8_t index, float t) {
  std::string s;
  s.reserve(ROWS * (COLS + 1));
  scene_text_into(s, index, t);
  return s;
}

namespace {

// payload is the action value for a press on the card itself, and in each entry it equals that of
// the first button. Only the first button_count buttons are real; the others are padding.
struct CardInfo {
  std::string_view name, description;
  std::uint8_t payload;
  std::array<std::pair<std::string_view, std::uint8_t>, 2> buttons;
  std::size_t button_count;
  bool placeholder;
};
// The order is shared with scene_text_into, so moving an entry also means moving its picture.
constexpr std::array<CardInfo, 3> CARDS = {{
    {"1V1", "RIFLE AGAINST RIFLE", 0, {{{"CLASSIC", 0}, {"", 0}}}, 1, true},
    {"2V2", "SNIPER AND PILOT A SIDE", 2, {{{"HUMAN DRONE", 2}, {"", 0}}}, 1, true},
    {"DEATHMATCH", "16 FIGHTERS  /  FIRST TO 20", 3, {{{"JOIN ROOM", 3}, {"JOIN HUNT", 4}}}, 2, false},
}};

// Zero basis with equal growth gives the buttons in a row equal widths, whatever their labels.
Style card_button_style() {
  Style s;
  s.height = px(34);
  s.border = all(px(1));
  s.basis = px(0);
  s.grow = 1;
  s.align_items = Align::Center;
  s.justify = Justify::Center;
  return s;
}

void spawn_card_button(ecs::ChildBuilder& b, Action action, std::string_view label) {
  const Color fill = rgba(0.075f, 0.12f, 0.13f, 0.92f), edge = rgba(0.25f, 0.40f, 0.40f, 0.90f);
  b.spawn(Node{card_button_style()}, Background{fill}, BorderColor{edge}, CornerRadius{5}, ui_layout::Button{},
          ui_layout::Interact{}, action)
      .with_children([&](ecs::ChildBuilder& c) { c.spawn(Node{}, text(label, 13, ink(), ui_text::Justify::Left, false)); });
}

}  // namespace

// The index is not checked and must be below the size of CARDS.
void spawn_card(ecs::ChildBuilder& b, std::uint8_t index) {
  const CardInfo& info = CARDS[index];
  Style s;
  s.min_width = px(0);
  s.basis = px(0);
  s.grow = 1;
  s.padding = all(px(12));
  s.border = all(px(1));
  s.row_gap = px(8);
  s.clip = true;
  s.direction = Direction::Column;
  s.align_items = Align::Stretch;
  b.spawn(Node{s}, ModeCard{index}, ui_layout::Button{}, ui_layout::Interact{}, act(ActionKind::OnlineMode, info.payload),
          ui_layout::RelativeCursor{}, Background{box_fill()}, BorderColor{box_edge()}, CornerRadius{5})
      .with_children([&](ecs::ChildBuilder& c) {
        c.spawn(Node{}, text(info.name, 24, ink(), ui_text::Justify::Left, false), ModeCardName{index});
        c.spawn(Node{}, text(info.description, 11, muted(), ui_text::Justify::Left, false));
        Style pic;
        pic.height = px(92.4f);
        pic.margin.top = pic.margin.bottom = px(4);
        ui_layout::Text picture = text(scene_text(index, 0.0f), 11, rgba(0.45f, 0.62f, 0.60f, 0.70f), ui_text::Justify::Left, false);
        // A fixed-width face, so the picture's columns line up.
        picture.face = ui_text::Face::Mono;
        c.spawn(Node{pic}, picture, ModeScene{index});
        Style actions;
        actions.margin = {px(0), px(0), auto_val(), px(0)};
        actions.column_gap = px(6);
        c.spawn(Node{actions}).with_children([&](ecs::ChildBuilder& a) {
          for (std::size_t k = 0; k < info.button_count; ++k) {
            spawn_card_button(a, act(ActionKind::OnlineMode, info.buttons[k].second), info.buttons[k].first);
          }
          if (info.placeholder) {
            // Looks like a button but has no Button, Interact or action, so it is only a label.
            a.spawn(Node{card_button_style()}, BorderColor{rgba(0.25f, 0.40f, 0.40f, 0.45f)}, CornerRadius{5})
                .with_children([](ecs::ChildBuilder& p) {
                  p.spawn(Node{}, text("PAYLOAD  SOON", 12, rgba(0.65f, 0.72f, 0.70f, 0.55f), ui_text::Justify::Left, false));
                });
          }
        });
      });
}

}  // namespace mode_cards

void spawn_rooms_page(ecs::ChildBuilder& b) {
  const OnScreens rooms{screen_bit(MenuScreen::Rooms)};
  Style s;
  s.width = pct(100);
  s.margin.top = px(2);
  s.row_gap = px(10);
  s.direction = Direction::Column;
  b.spawn(Node{s}, rooms).with_children([&](ecs::ChildBuilder& pg) {
    Style row;
    row.width = pct(100);
    row.column_gap = px(12);
    row.align_items = Align::Stretch;
    pg.spawn(Node{row}).with_children([](ecs::ChildBuilder& r) {
      // The count must match CARDS, since spawn_card indexes it directly.
      for (std::uint8_t i = 0; i < 3; ++i) mode_cards::spawn_card(r, i);
    });
    // Payload 5 is used by none of the cards, which keeps this button's action distinct from
    // theirs.
    action_button(pg, act(ActionKind::OnlineMode, 5), "ROOM LIST", false, rooms, true);
  });
}

}  // namespace ui
