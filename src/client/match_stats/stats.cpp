/*
 * Builds the match statistics table once as a hidden node tree and refreshes it from UiState
 * whenever draw runs with the table shown. draw finds its nodes through the marker components
 * StatsPanel, StatsTitle and StatsRow, and writes to a node only where the value differs.
 * header_line and stats_line each spell out the column widths, so a width changed in one has to
 * change in the other. install hands spawn_panel and draw to the UI through PanelSlots.
 */
#include "client/match_stats/stats.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "client/ui/update.h"
#include "engine/ui_layout/systems.h"

namespace match_stats {

using ui::Color;
using ui::rgba;

std::string header_line() {
  struct Column {
    std::string_view text;
    std::size_t width;
    bool right;
    std::string_view after;
  };
  constexpr std::array<Column, 9> columns = {{{"#", 2, true, "  "}, {"PLAYER", 16, false, " "}, {"K", 3, true, " "},
                                              {"D", 3, true, " "}, {"K/D", 5, true, " "}, {"ACC", 5, true, " "},
                                              {"HITS", 4, true, " "}, {"HS", 4, true, " "}, {"BEST", 4, true, ""}}};
  std::string line;
  for (const Column& c : columns) {
    // The subtraction is unsigned and would wrap to a huge count if a heading were wider than its
    // column, so that case gets no padding.
    const std::string pad(c.width > c.text.size() ? c.width - c.text.size() : 0, ' ');
    line += c.right ? pad + std::string(c.text) : std::string(c.text) + pad;
    line += c.after;
  }
  return line;
}

void spawn_panel(ecs::ChildBuilder& hud) {
  ui::Style overlay;
  overlay.position = ui_layout::Position::Absolute;
  overlay.width = overlay.height = ui::pct(100);
  // Starts hidden; draw switches between None and Flex.
  overlay.display = ui_layout::Display::None;
  overlay.align_items = ui_layout::Align::Center;
  overlay.justify = ui_layout::Justify::Center;
  hud.spawn(ui_layout::Node{overlay}, StatsPanel{}, ui_layout::DebugName{"match stats"}).with_children([](ecs::ChildBuilder& o) {
    ui::Style panel;
    panel.padding = ui::sides(ui::px(18), ui::px(14));
    panel.border = ui::all(ui::px(1));
    panel.row_gap = ui::px(1);
    panel.direction = ui_layout::Direction::Column;
    o.spawn(ui_layout::Node{panel}, ui_layout::Background{ui::rgba(0.02f, 0.04f, 0.045f, 0.86f)},
            ui_layout::BorderColor{ui::rgba(0.24f, 0.82f, 0.78f, 0.72f)}, ui_layout::CornerRadius{3})
        .with_children([](ecs::ChildBuilder& p) {
          ui::Style title;
          title.margin.bottom = ui::px(6);
          p.spawn(ui_layout::Node{title}, ui::text("MATCH STATS", 16, ui::teal()), StatsTitle{});
          ui::Style header;
          header.margin.bottom = ui::px(3);
          header.padding.left = header.padding.right = ui::px(4);
          // A fixed-width face: the table's columns must line up.
          ui_layout::Text head = ui::text(header_line(), 12, ui::rgba(0.65f, 0.72f, 0.70f, 1.0f), ui_text::Justify::Left, false);
          head.face = ui_text::Face::Mono;
          p.spawn(ui_layout::Node{header}, head);
          // All rows exist from the start and draw only shows or hides them, so players past the
          // 32nd have no row to appear in.
          for (std::uint8_t i = 0; i < STATS_ROWS; ++i) {
            ui::Style row;
            row.padding.left = row.padding.right = ui::px(4);
            row.display = ui_layout::Display::None;
            ui_layout::Text t = ui::text("", 12, ui::ink(), ui_text::Justify::Left, false);
            t.face = ui_text::Face::Mono;
            p.spawn(ui_layout::Node{row}, t, ui_layout::Background{render::kTransparent}, StatsRow{i});
          }
        });
  });
}


namespace {

// Bytes of the first `count` characters of a UTF-8 text (a broken sequence counts as one character).
std::size_t prefix_bytes(std::string_view s, std::size_t count, std::size_t& taken) {
  std::size_t i = 0;
  taken = 0;
  while (i < s.size() && taken < count) {
    const unsigned char lead = static_cast<unsigned char>(s[i]);
    // The top bits of the lead byte give the length: 110 is two bytes, 1110 three, 11110 four. A
    // stray continuation byte falls through to one, so the loop always moves on.
    std::size_t len = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 1;
    std::size_t k = 1;
    while (k < len && i + k < s.size() && (static_cast<unsigned char>(s[i + k]) & 0xC0) == 0x80) ++k;
    // k stops at the end of the text or at the first byte that is not a continuation, so a cut-off
    // sequence does not swallow the character after it.
    i += k;
    ++taken;
  }
  return i;
}

}  // namespace

void stats_line(std::size_t n, const ui::StatsLine& r, std::string& out) {
  char head[8];
  // The rank stops at 99 to stay two digits wide; a wider one would shift the row against the
  // header.
  std::snprintf(head, sizeof head, "%2u  ", static_cast<unsigned>(std::min<std::size_t>(n + 1, 99)));
  out.assign(head);
  // The name is cut and padded by characters, never through the middle of one.
  std::size_t chars = 0;
  out.append(r.name, 0, prefix_bytes(r.name, 16, chars));
  // prefix_bytes takes at most 16 characters, so this cannot wrap. A four-character name stored in
  // five bytes still gets 12 spaces.
  out.append(16 - chars, ' ');
  char accuracy[8];
  if (r.shots == 0) {
    std::snprintf(accuracy, sizeof accuracy, "-");
  } else {
    // Hits are capped at the shots, which keeps the figure at 100% or less; 7 of 9 gives 77.8 and
    // prints as 78%.
    const float pct = static_cast<float>(std::min(r.hits, r.shots)) * 100.0f / static_cast<float>(r.shots);
    std::snprintf(accuracy, sizeof accuracy, "%d%%", static_cast<int>(std::round(pct)));
  }
  // No deaths count as one, so 5 kills without a death show 5.00 instead of dividing by zero.
  const float ratio = static_cast<float>(r.kills) / static_cast<float>(std::max<std::uint16_t>(r.deaths, 1));
  char tail[64];
  // The widths are minimums: a number with more digits than its column pushes the rest of the line
  // to the right.
  std::snprintf(tail, sizeof tail, " %3u %3u %5.2f %5s %4u %4u %4u", unsigned{r.kills}, unsigned{r.deaths},
                static_cast<double>(ratio), accuracy, unsigned{r.hits}, unsigned{r.tally}, unsigned{r.best_streak});
  out.append(tail);
}

void draw(ecs::World& world) {
  const ui::UiState& st = world.resource<ui::UiState>();
  // Match statistics: shown over the match, never over a menu.
  const bool stats = st.stats_shown && !st.menu_open;
  const ui_layout::Display want = stats ? ui_layout::Display::Flex : ui_layout::Display::None;
  world.query<const StatsPanel, ui_layout::Node>().each([&](const StatsPanel&, ecs::Mut<ui_layout::Node> n) {
    // get() only reads, while the arrow takes write access, so the test keeps an unchanged node
    // from being touched.
    if (n.get().style.display != want) n->style.display = want;
  });
  // A hidden table is left with its old text. It is refilled in the same call that shows it, so
  // the old text does not come back with it.
  if (stats) {
    world.query<const StatsTitle, ui_layout::Text>().each(
        [&](const StatsTitle&, ecs::Mut<ui_layout::Text> t) { ui::set_text_if_changed(t, st.match_stats.title); });
    // One buffer serves all rows and later calls, which saves an allocation per line.
    thread_local std::string line;
    const Color local_bg = rgba(0.10f, 0.35f, 0.35f, 0.55f);
    world.query<const StatsRow, ui_layout::Text, ui_layout::Node, ui_layout::Background>().each(
        [&](const StatsRow& r, ecs::Mut<ui_layout::Text> t, ecs::Mut<ui_layout::Node> n, ecs::Mut<ui_layout::Background> bg) {
          const bool used = r.row < st.match_stats.rows.size();
          const ui_layout::Display shown = used ? ui_layout::Display::Flex : ui_layout::Display::None;
          if (n.get().style.display != shown) n->style.display = shown;
          if (!used) return;
          const ui::StatsLine& row = st.match_stats.rows[r.row];
          stats_line(r.row, row, line);
          ui::set_text_if_changed(t, line);
          const Color color = row.is_local ? ui::teal() : ui::ink();
          if (!(t.get().color == color)) t->color = color;
          // Set for remote players too, since the local player may move to another row and the old
          // row must lose its tint.
          bg.set_if_neq({row.is_local ? local_bg : render::kTransparent});
        });
  }
}

void install(ecs::App& app) {
  // The slots are written without a check, so the PanelSlots resource has to exist by now.
  app.world().resource_mut<ui::PanelSlots>()->stats_panel = &spawn_panel;
  app.world().resource_mut<ui::PanelSlots>()->stats_draw = &draw;
}

}  // namespace match_stats
