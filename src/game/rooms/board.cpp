/*
 * Walks the slot list once and copies each taken slot's counters into a row. Empty slots leave no
 * gap, so a row's position can differ from its slot and row.seat carries the slot.
 */
#include "game/rooms/board.h"

namespace rooms {

std::vector<network_deathmatch::BoardRow> board_rows(const simulation::deathmatch::DeathmatchSim& sim) {
  std::vector<network_deathmatch::BoardRow> rows;
  for (std::size_t slot = 0; slot < sim.players.size(); ++slot) {
    if (!sim.players[slot]) continue;
    const auto& p = *sim.players[slot];
    network_deathmatch::BoardRow row;
    row.seat = static_cast<std::uint8_t>(slot);
    row.frags = p.kills;
    row.deaths = p.deaths;
    row.last_kill = p.last_kill_tick;
    row.shots = p.shots_fired;
    row.hits = p.hits;
    row.headshots = p.headshots;
    row.best_streak = p.best_streak;
    rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace rooms
