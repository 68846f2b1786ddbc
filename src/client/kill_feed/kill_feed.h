#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include <glm/vec3.hpp>

#include "base/kill_feed/feed.h"
#include "engine/ecs/ecs.h"
#include "game/simulation/simulation.h"

// The kill feed: the lines of a step's events, and the panel under the HUD root that paints UiState's
// feed.
namespace kill_feed {

// The glyph of a kind-255 line (0..3) and of the hunt kinds (0..2), with its tone.
struct Glyph {
  std::string_view text;
  bool amber = false;
};
Glyph glyph_of(const FeedEntry& entry);

// The column of FEED_LIMIT rows, hidden, under the HUD root.
void spawn_feed(ecs::ChildBuilder& hud);
// Update, after ui::resize_scope: ages the lines (not while a menu pauses play), drops the ones five
// seconds old and paints the rows, fading over the last second.
void draw(ecs::World& world);
// Names `spawn_feed` and `draw` as the UI's feed slots (after ui::add_ui, before start-up).
void install(ecs::App& app);

// Within this distance of a blast point a destroyed drone counts as taken down by the other side's drone.
inline constexpr float DRONE_BLAST_REACH = 2.0f;

// The feed lines of one duel or two-against-two step, in event order: a fighter who went down this
// step (health above 0 before, 0 after) gets one line, from the first shot, knife hit or (in a second
// pass) damage that explains it; every destroyed drone gets a line. `blast_points` are the points of
// the step's explosions. Names are left to the fighter rules and every line starts at age 0.
std::vector<FeedEntry> push_events(std::span<const simulation::SimEvent> events,
                                   std::array<std::uint16_t, 2> health_before,
                                   std::array<std::uint16_t, 2> health_after,
                                   std::span<const glm::vec3> blast_points, const simulation::Simulation& sim);

}  // namespace kill_feed
