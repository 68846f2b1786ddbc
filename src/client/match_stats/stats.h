#pragma once

// The match statistics panel over the HUD: the table of UiState's match statistics, shown over the match
// while the stats key is held.

#include <cstddef>
#include <cstdint>
#include <string>

#include "client/ui/tree.h"
#include "engine/ecs/ecs.h"

namespace match_stats {

struct StatsPanel {};
struct StatsTitle {};
struct StatsRow {
  std::uint8_t row = 0;
};
inline constexpr std::size_t STATS_ROWS = 32;
// "#" to "BEST", padded to the column widths: 55 characters.
std::string header_line();
// The full-screen overlay with the title, the header and STATS_ROWS rows, hidden, under the HUD root.
void spawn_panel(ecs::ChildBuilder& hud);
// The table line of row n (0 = first): rank, the name cut and padded to 16 characters, kills, deaths,
// ratio, accuracy, hits, tally, best streak.
void stats_line(std::size_t n, const ui::StatsLine& row, std::string& out);
// Update, after kill_feed::draw: the match statistics table, shown over the match only.
void draw(ecs::World& world);
// Names `spawn_panel` and `draw` as the UI's stats slots (after ui::add_ui, before start-up).
void install(ecs::App& app);

}  // namespace match_stats
