/*
 * Spawns the menu's buttons, cards and corner bars as entity trees, and works out the words and
 * sizes shown on them. The builders attach to the caller's child builder and hand back the outer
 * entity's commands, so a caller can add further components to it. The title, status and metrics
 * helpers take plain values and touch no world, so they can be called in any order.
 */
#include "client/ui/widgets.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>

namespace ui {

Color ink() { return rgba(0.91f, 0.89f, 0.80f, 1.0f); }
Color teal() { return rgba(0.24f, 0.82f, 0.78f, 1.0f); }
Color muted() { return rgba(0.76f, 0.82f, 0.80f, 1.0f); }
Color dim() { return rgba(0.65f, 0.72f, 0.70f, 0.86f); }
Color box_fill() { return rgba(0.075f, 0.12f, 0.13f, 0.92f); }
Color box_edge() { return rgba(0.25f, 0.40f, 0.40f, 0.90f); }
Color cell_edge() { return rgba(0.25f, 0.48f, 0.47f, 0.80f); }

// The words are copied into the node, so the view passed in need not outlive the call.
ui_layout::Text text(std::string_view words, float size, Color color, ui_text::Justify justify, bool wrap) {
  ui_layout::Text t;
  t.text = std::string(words);
  t.size = size;
  t.color = color;
  t.justify = justify;
  t.wrap = wrap;
  return t;
}

ecs::EntityCommands spawn_text(ecs::ChildBuilder& b, std::string_view words, float size, Color color) {
  return b.spawn(ui_layout::Node{}, text(words, size, color));
}

namespace {

struct ButtonLook {
  Color background, border, label;
  float size;
};

// A primary button keeps its colours at both sizes; for the others, large also brightens the label
// from dim to muted.
ButtonLook button_look(bool primary, bool large) {
  if (primary) return {rgba(0.10f, 0.35f, 0.35f, 0.92f), teal(), ink(), large ? 17.0f : 14.0f};
  return {box_fill(), box_edge(), large ? muted() : dim(), large ? 17.0f : 14.0f};
}

}  // namespace

// The action goes on the button and again on its label's ActionLabel, so the caption can be
// matched to its action without walking up to the parent.
ecs::EntityCommands action_button(ecs::ChildBuilder& b, Action action, std::string_view label, bool primary,
                                  OnScreens screens, bool large) {
  Style s;
  s.width = pct(100);
  s.height = px(42);
  s.margin.top = px(3);
  s.border = all(px(1));
  s.align_items = ui_layout::Align::Center;
  s.justify = ui_layout::Justify::Center;
  const ButtonLook look = button_look(primary, large);
  ecs::EntityCommands button =
      b.spawn(ui_layout::Node{s}, ui_layout::Background{look.background}, ui_layout::BorderColor{look.border},
              ui_layout::CornerRadius{5}, ui_layout::Button{}, ui_layout::Interact{}, action, MenuActionButton{},
              screens);
  button.with_children([&](ecs::ChildBuilder& c) {
    ecs::EntityCommands l = c.spawn(ui_layout::Node{}, text(label, look.size, look.label, ui_text::Justify::Center, false),
                                    ActionLabel{action});
    // Only small, non-primary labels join the secondary texts. Both sizes equal the 14 they are
    // spawned with, so choosing either leaves the size as it was.
    if (!primary && !large) l.insert(Secondary{14, 14});
  });
  return button;
}

// The height is a minimum, so a subtitle that wraps onto more lines can make the card taller.
// Unlike action_button, the card carries no MenuActionButton, so a query on that marker passes it
// by.
ecs::EntityCommands card_button(ecs::ChildBuilder& b, Action action, std::string_view label,
                                std::string_view subtitle, OnScreens screens) {
  Style s;
  s.width = pct(100);
  s.min_height = px(86);
  s.margin.top = px(3);
  s.padding = sides(px(14), px(10));
  s.border = all(px(1));
  s.row_gap = px(5);
  s.direction = ui_layout::Direction::Column;
  s.align_items = ui_layout::Align::Center;
  s.justify = ui_layout::Justify::Center;
  ecs::EntityCommands card = b.spawn(ui_layout::Node{s}, ui_layout::Background{box_fill()},
                                     ui_layout::BorderColor{box_edge()}, ui_layout::CornerRadius{5},
                                     ui_layout::Button{}, ui_layout::Interact{}, action, screens);
  card.with_children([&](ecs::ChildBuilder& c) {
    c.spawn(ui_layout::Node{}, text(label, 22, ink(), ui_text::Justify::Center, false), ActionLabel{action});
    c.spawn(ui_layout::Node{}, text(subtitle, 14, muted(), ui_text::Justify::Center, true));
  });
  return card;
}

void corner_marks(ecs::ChildBuilder& b, float length, float thickness, float inset) {
  const Color color = rgba(0.38f, 0.96f, 0.92f, 1.0f);
  // (left?, top?) per corner: top-left, top-right, bottom-right, bottom-left.
  constexpr std::array<std::array<bool, 2>, 4> corners = {{{true, true}, {false, true}, {false, false}, {true, false}}};
  for (const auto& [left, top] : corners) {
    // Bar 0 lies flat and bar 1 stands upright. Both start at the same inset corner and overlap in
    // a thickness by thickness square, which doesn't show because the colour is opaque.
    for (int bar = 0; bar < 2; ++bar) {
      Style s;
      s.position = ui_layout::Position::Absolute;
      s.width = px(bar == 0 ? length : thickness);
      s.height = px(bar == 0 ? thickness : length);
      (left ? s.left : s.right) = px(inset);
      (top ? s.top : s.bottom) = px(inset);
      b.spawn(ui_layout::Node{s}, ui_layout::Background{color});
    }
  }
}

void set_text_if_changed(ecs::Mut<ui_layout::Text> t, std::string_view words) {
  if (t.get().text == words) return;
  // The comparison above reads through get(); mutable access is taken only here, once the words
  // are known to differ.
  std::string& target = t->text;
  target.assign(words.data(), words.size());
}

std::string update_required_line() {
  std::string line = "UPDATE REQUIRED  /  ";
  // The cast to unsigned char is needed because toupper is undefined for negative values, which a
  // plain char can hold.
  for (const char c : DEFAULT_SERVER_HOST) line.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
  return line;
}

// The whole line must match, capitals included: "TIMED OUT" is an alert, "Timed out" or "TIMED OUT
// 3" is not.
bool is_alert_status(std::string_view line) {
  static constexpr std::array<std::string_view, 6> alerts = {
      "ROOM FULL", "TIMED OUT", "SEND ERROR", "DISCONNECTED", "COULD NOT REACH HOST", "UPDATE GAME FOR THIS MAP"};
  if (std::find(alerts.begin(), alerts.end(), line) != alerts.end()) return true;
  // Built once, on the first call that gets past the fixed list, then reused.
  static const std::string required = update_required_line();
  return line == required;
}

namespace {

struct MapTitle {
  std::string_view full, short_title;
};
// Rows are looked up by the number of the MapId, so their order must follow that enum. An empty
// second field means there is no short title.
constexpr std::array<MapTitle, maps::MAP_COUNT> MAP_TITLES = {{
    {"COURTYARD", ""}, {"SWITCHYARD", ""}, {"OBSERVATORY", ""}, {"BREAKWATER", ""}, {"SHUTTLE", ""},
    {"CABLE SPAN", ""}, {"CLERESTORY", ""}, {"THE LOCK", ""}, {"WELL COURT", ""}, {"LIGHT WELL", ""},
    {"GALLERY", ""}, {"GRAND COURT", ""}, {"VALLEY", ""}, {"VIREZUV EDERA", "LANTERN"},
}};

}  // namespace

// A map number outside the table gets the first row's title instead of reading past the end.
std::string_view map_title(MapId map) {
  const auto i = static_cast<std::size_t>(map);
  return i < maps::MAP_COUNT ? MAP_TITLES[i].full : MAP_TITLES[0].full;
}

// The last row gives "LANTERN" here but "VIREZUV EDERA" from map_title; a row without a short
// title gives the same words from both.
std::string_view map_button_title(MapId map) {
  const auto i = static_cast<std::size_t>(map);
  const MapTitle& t = MAP_TITLES[i < maps::MAP_COUNT ? i : 0];
  return t.short_title.empty() ? t.full : t.short_title;
}

std::string map_button_label(MapId map) { return std::string(map_button_title(map)) + "  >"; }

std::string map_caption(MapId map) { return "Vantor / " + std::string(map_title(map)); }

std::string_view version_label() { return "V0.7.12"; }

// Either side being short is enough for the small set: 1200 x 700 still gets the large one, 1199 x
// 900 the small. The compact field is set per row and doesn't simply repeat that test, as the
// settings, controls, arsenal and graphics rows leave it false in both sets. Pause has one set for
// every window.
MenuMetrics menu_metrics(MenuScreen screen, float width, float height) {
  const bool compact = width < 1200.0f || height < 700.0f;
  auto pick = [&](MenuMetrics large, MenuMetrics small) { return compact ? small : large; };
  switch (screen) {
    case MenuScreen::Title: return pick({{56, 48}, 420, 28, 10, 72, 52, false}, {{56, 48}, 400, 20, 8, 48, 40, true});
    case MenuScreen::Servers:
    case MenuScreen::Connecting:
      return pick({{48, 36}, 468, 22, 8, 36, 42, false}, {{24, 16}, 508, 16, 6, 26, 32, true});
    case MenuScreen::Settings: return pick({{48, 24}, 536, 22, 6, 30, 42, false}, {{24, 16}, 508, 16, 6, 26, 42, false});
    case MenuScreen::Controls:
    case MenuScreen::Arsenal:
    case MenuScreen::Graphics:
      return pick({{48, 36}, 536, 22, 8, 30, 42, false}, {{24, 16}, 508, 16, 6, 26, 42, false});
    case MenuScreen::Pause: return {{56, 48}, 380, 28, 8, 36, 42, false};
    case MenuScreen::Maps: return pick({{48, 36}, 1000, 22, 8, 30, 42, false}, {{24, 16}, 1000, 16, 6, 26, 32, true});
    case MenuScreen::Rooms:
    case MenuScreen::Lobby: return pick({{56, 48}, 900, 24, 8, 34, 46, false}, {{56, 48}, 860, 16, 6, 26, 36, true});
    case MenuScreen::Play: return pick({{56, 48}, 440, 24, 10, 36, 46, false}, {{56, 48}, 420, 18, 8, 28, 40, true});
    case MenuScreen::Solo: return pick({{56, 48}, 460, 24, 8, 34, 46, false}, {{56, 48}, 440, 16, 6, 26, 36, true});
  }
  // Reached only by a screen value that no case lists; it gets the large title metrics.
  return {{56, 48}, 420, 28, 10, 72, 52, false};
}

// The tighter side decides: 2560 x 1080 gives 1.6 and 1.2, so the scale is 1.2. A 1000 x 600
// window gives 0.625 and is raised to 0.75.
float window_scale(float width, float height) {
  const float a = width / 1600.0f, b = height / 900.0f;
  float s;
  if (std::isnan(a)) s = b;
  else if (std::isnan(b)) s = a;
  else s = std::min(a, b);
  // Still NaN here only if both ratios were; it is returned as it is, outside the 0.75 to 2 range.
  if (std::isnan(s)) return s;
  return std::clamp(s, 0.75f, 2.0f);
}

}  // namespace ui
