/*
 * Checks the navigation graph from construction to use. Small hand-built arenas test which cells
 * get nodes, which nodes are linked and at what cost, and what the path and vantage searches
 * return; real maps serve for the larger checks. The cache tests then cover building a graph
 * inline or in the background and the status line a build leaves. The last test checks that
 * searches sharing a thread do not affect one another.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>

#include "bots/bot_nav/cache.h"
#include "bots/bot_nav/graph.h"
#include "game/maps/assembly.h"

namespace {

using bot_nav::NavGraph;
using glm::vec3;

// A flat 10 x 10 m square (half extents 5): cells every 0.5 m from -4.75, nodes from -4.25 to 4.25.
world::Arena square() {
  world::Arena a;
  a.hx = 5.0f;
  a.hz = 5.0f;
  // Both spawns sit on cell centres: -4.75 + 3 * 0.5 = -3.25.
  a.side_spawns = {vec3(-3.25f, 0.0f, 0.25f), vec3(3.25f, 0.0f, 0.25f)};
  return a;
}

world::ColliderBox box(vec3 min, vec3 max) { return world::ColliderBox{min, max, false}; }

// The nodes of the cell whose centre is (x, z).
std::vector<float> heights_at(const NavGraph& g, float x, float z) {
  std::vector<float> out;
  const auto [c, r] = g.cell_of(vec3(x, 0.0f, z));
  // Cells are stored row by row. One cell can hold several nodes at different heights, or none.
  for (auto id : g.cells[static_cast<std::size_t>(r) * g.columns + c]) out.push_back(g.nodes[id].y);
  return out;
}

std::optional<std::uint32_t> node_at(const NavGraph& g, float x, float y, float z) {
  for (std::uint32_t i = 0; i < g.nodes.size(); ++i) {
    // The tolerance absorbs rounding yet still tells the 8.0 and 8.01 tops apart.
    if (std::fabs(g.nodes[i].x - x) < 1e-4f && std::fabs(g.nodes[i].y - y) < 1e-4f && std::fabs(g.nodes[i].z - z) < 1e-4f) return i;
  }
  return std::nullopt;
}

TEST(NavBuild, GridAndEdgeMargin) {
  const NavGraph g = NavGraph::build(square(), false);
  // 10 m at 0.5 m a cell gives 20 columns, the first centred at -5 + 0.25.
  EXPECT_EQ(g.columns, 20u);
  EXPECT_EQ(g.rows, 20u);
  EXPECT_FLOAT_EQ(g.origin_x, -4.75f);
  // |x| > 5 - 0.6 is skipped: the outer ring of cells (4.75) has no node, 4.25 has.
  EXPECT_TRUE(heights_at(g, -4.75f, 0.25f).empty());
  EXPECT_EQ(heights_at(g, -4.25f, 0.25f), std::vector<float>{0.0f});
  EXPECT_EQ(g.nodes.size(), 18u * 18u);
  EXPECT_TRUE(std::all_of(g.usable.begin(), g.usable.end(), [](bool b) { return b; }));
}

TEST(NavBuild, FloorsHolesAndClearance) {
  world::Arena a = square();
  a.holes.push_back({-0.5f, 0.5f, -0.5f, 0.5f});
  // The hole takes in the centres at -0.25 and 0.25. The post covers just the one at (0.25, 0.25),
  // so that cell gets a node at the post's top while its neighbours in the hole stay empty.
  a.boxes.push_back(box(vec3(0.2f, -1.0f, 0.2f), vec3(0.3f, 0.5f, 0.3f)));  // a post in the hole, top 0.5
  a.boxes.push_back(box(vec3(2.1f, 0.0f, 2.1f), vec3(2.4f, 0.1f, 2.4f)));   // 0.1 high: merged into the ground
  a.boxes.push_back(box(vec3(-3.0f, 0.0f, -3.0f), vec3(-2.96f, 2.0f, -2.5f)));  // edge 0.29 from x = -3.25
  a.boxes.push_back(box(vec3(0.55f, 0.0f, 3.0f), vec3(0.6f, 2.0f, 3.5f)));      // edge 0.3 from x = 0.25
  const NavGraph g = NavGraph::build(a, false);
  EXPECT_TRUE(heights_at(g, -0.25f, -0.25f).empty());
  EXPECT_EQ(heights_at(g, 0.25f, 0.25f), std::vector<float>{0.5f});
  EXPECT_TRUE(heights_at(g, 2.25f, 2.25f).empty());
  EXPECT_TRUE(heights_at(g, -3.25f, -2.75f).empty());
  // The near face of this wall is 0.55 - 0.25 = 0.3 away, which is enough clearance to keep the
  // node.
  EXPECT_EQ(heights_at(g, 0.25f, 3.25f), std::vector<float>{0.0f});
}

TEST(NavLinks, StepTable) {
  struct Case {
    float top;
    bool linked;
    float penalty;
  };
  // Climbing: 0.4 costs the plain 0.5 m between centres, 1.05 costs 3 more, so 3.5, and 1.06 gets
  // no link.
  const Case cases[] = {{0.4f, true, 0.0f}, {1.05f, true, 3.0f}, {1.06f, false, 0.0f}};
  for (const Case& c : cases) {
    world::Arena a = square();
    // The box covers one cell centre and its sides stay 0.4 from the neighbouring centres, so the
    // ground nodes around it survive.
    a.boxes.push_back(box(vec3(0.15f, 0.0f, 0.15f), vec3(0.35f, c.top, 0.35f)));
    const NavGraph g = NavGraph::build(a, false);
    const auto ground = node_at(g, -0.25f, 0.0f, 0.25f);
    const auto top = node_at(g, 0.25f, c.top, 0.25f);
    ASSERT_TRUE(ground && top) << c.top;
    const auto& links = g.links[*ground];
    const auto it = std::find_if(links.begin(), links.end(), [&](const bot_nav::Link& l) { return l.target == *top; });
    ASSERT_EQ(it != links.end(), c.linked) << c.top;
    if (c.linked) {
      EXPECT_FLOAT_EQ(it->cost, 0.5f + c.penalty) << c.top;
    }
  }
  // Going down has its own limit, checked from the top node to the ground: 8.0 is linked, 8.01 is
  // not.
  for (const float top : {8.0f, 8.01f}) {
    world::Arena a = square();
    a.boxes.push_back(box(vec3(0.15f, 0.0f, 0.15f), vec3(0.35f, top, 0.35f)));
    const NavGraph g = NavGraph::build(a, false);
    const auto high = node_at(g, 0.25f, top, 0.25f);
    const auto ground = node_at(g, -0.25f, 0.0f, 0.25f);
    ASSERT_TRUE(high && ground);
    const auto& links = g.links[*high];
    const bool linked = std::any_of(links.begin(), links.end(), [&](const bot_nav::Link& l) { return l.target == *ground; });
    EXPECT_EQ(linked, top == 8.0f) << top;
  }
}

TEST(NavPath, SingleNodeUnreachableGoalAndNoNode) {
  world::Arena a = square();
  a.boxes.push_back(box(vec3(-0.1f, 0.0f, -5.0f), vec3(0.1f, 3.0f, 5.0f)));  // a wall across the square
  const NavGraph g = NavGraph::build(a, false);
  // Both points fall in the cell centred at (-2.25, 1.25), so the path is that single node.
  const auto one = g.find_path(vec3(-2.3f, 0.0f, 1.2f), vec3(-2.2f, 0.0f, 1.3f), true);
  ASSERT_TRUE(one);
  EXPECT_EQ(one->size(), 1u);
  // A goal behind the wall still gives a path, to the reachable node nearest it. The centres at x
  // = -0.25 are just 0.15 from the wall and have no node, so the path ends at -0.75.
  const auto blocked = g.find_path(vec3(-3.25f, 0.0f, 0.25f), vec3(3.25f, 0.0f, 0.25f), true);
  ASSERT_TRUE(blocked);
  EXPECT_GT(blocked->size(), 1u);
  EXPECT_FLOAT_EQ(blocked->back().x, -0.75f);  // the last cell before the wall, nearest the goal
  EXPECT_FLOAT_EQ(blocked->back().z, 0.25f);
  // This goal lies far outside the square with no node near it, so there is no path at all.
  EXPECT_FALSE(g.find_path(vec3(-3.25f, 0.0f, 0.25f), vec3(40.0f, 0.0f, 0.0f), true));
  EXPECT_FALSE(g.nearest_node(vec3(0.0f, -3.0f, 0.0f), false));  // every node more than 1.05 above
}

TEST(NavPath, SideStepsOntoAThinRampAreAvoided) {
  world::Arena a = square();
  a.ramps.push_back(world::Ramp{world::RAMP_WEDGE, 0.0f, -1.1f, 1.1f, 1.1f, 3.4f, 0.36f, 0.36f});
  const NavGraph g = NavGraph::build(a, false);
  // Without recorded side steps the two searches below would have nothing to differ on.
  ASSERT_FALSE(g.ramp_side_steps.empty());
  const vec3 start(0.25f, 0.0f, -2.25f);
  const vec3 on_ramp(0.25f, 0.36f, 2.25f);
  const auto free_path = g.find_path(start, on_ramp, false);
  ASSERT_TRUE(free_path);
  EXPECT_FLOAT_EQ(free_path->back().y, 0.36f);
  // The same search with the last argument true will not step onto the ramp from its side, so it
  // ends on the ground at 0 instead of at 0.36.
  const auto careful = g.find_path(start, on_ramp, true);
  ASSERT_TRUE(careful);
  EXPECT_FLOAT_EQ(careful->back().y, 0.0f);
}

TEST(NavVantage, NearestSpotThatSeesTheTarget) {
  world::Arena a = square();
  // Stands between the start and the target, so the spot has to lie past one of its ends, where
  // |z| is at least 2.
  a.boxes.push_back(box(vec3(-0.6f, 0.0f, -2.0f), vec3(0.6f, 3.0f, 2.0f)));
  const NavGraph g = NavGraph::build(a, false);
  const vec3 target(2.25f, 1.6256f, 0.25f);
  const auto spot = g.find_vantage(a, vec3(-2.25f, 0.0f, 0.25f), target, 120.0f, 1.0f);
  ASSERT_TRUE(spot);
  const vec3 eye = *spot + vec3(0.0f, 1.6256f, 0.0f);
  const float d = glm::length(target - eye);
  // Confirms the view independently of the search: a ray from eye height to the target must hit
  // nothing along its length.
  EXPECT_FALSE(a.ray_cast(eye, (target - eye) / d, d, true));
  EXPECT_GE(std::fabs(spot->z), 2.0f);
  EXPECT_FALSE(g.find_vantage(a, vec3(-2.25f, 0.0f, 0.25f), target, 1.0f, 1.0f));
}

TEST(NavMaps, ShuttleCarCarriesNoNodeAndLinksEverywhereLeaveTheirCell) {
  const world::Arena arena = maps::build_arena(MapId::NightShuttle);
  const NavGraph g = NavGraph::build(arena, bot_nav::leaves_out_pass_through(MapId::NightShuttle));
  ASSERT_FALSE(g.nodes.empty());
  for (std::uint32_t n = 0; n < g.nodes.size(); ++n) {
    // A link must lead to another cell, so nodes stacked in one cell are never joined directly.
    for (const auto& l : g.links[n]) EXPECT_NE(g.cell_of(g.nodes[n]), g.cell_of(g.nodes[l.target]));
  }
  for (const auto& b : arena.boxes) {
    if (!b.pass_through) continue;
    for (const auto& p : g.nodes) {
      // No node may sit on top of a box that is passed through, anywhere within its footprint.
      EXPECT_FALSE(std::fabs(p.y - b.max.y) < 1e-4f && b.min.x <= p.x && p.x <= b.max.x && b.min.z <= p.z && p.z <= b.max.z);
    }
  }
}

TEST(NavCache, MapChangeDuringABackgroundBuildNeverReturnsTheOldGraph) {
  bot_nav::NavSlot slot{{}, "Test", true};
  const world::Arena courtyard = maps::build_arena(MapId::Courtyard);
  const world::Arena shuttle = maps::build_arena(MapId::NightShuttle);
  // With the background flag set, the first call starts the build and returns null.
  EXPECT_EQ(bot_nav::prepare_navigation(slot, MapId::Courtyard, courtyard), nullptr);
  std::shared_ptr<const NavGraph> g;
  for (int i = 0; i < 2000 && !g; ++i) {
    // The courtyard build may still be running when this asks for another map. The first graph
    // returned must belong to the shuttle, however that build ends. Polling lasts at most about 10
    // s.
    g = bot_nav::prepare_navigation(slot, MapId::NightShuttle, shuttle);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_TRUE(g);
  const NavGraph direct = NavGraph::build(shuttle, true);
  EXPECT_EQ(g->nodes.size(), direct.nodes.size());
  bot_nav::NavSlot inline_slot{{}, "Test", false};
  // Without the background flag the graph is ready when the call returns.
  EXPECT_NE(bot_nav::prepare_navigation(inline_slot, MapId::Courtyard, courtyard), nullptr);
}

// A finished build leaves one status line for its owner to write; the cache itself writes nothing.
TEST(NavCache, AFinishedBuildLeavesItsLineOnce) {
  const world::Arena courtyard = maps::build_arena(MapId::Courtyard);
  bot_nav::NavSlot inline_slot{{}, "Test", false};
  const auto built = bot_nav::prepare_navigation(inline_slot, MapId::Courtyard, courtyard);
  ASSERT_NE(built, nullptr);
  const auto line = bot_nav::take_line(inline_slot);
  ASSERT_TRUE(line);
  EXPECT_TRUE(line->starts_with("Test: navigation for COURTYARD (" + std::to_string(built->nodes.size()) + " nodes, "))
      << *line;
  // Taking the line empties the slot, so a second take finds nothing.
  EXPECT_FALSE(bot_nav::take_line(inline_slot));
  bot_nav::prepare_navigation(inline_slot, MapId::Courtyard, courtyard);
  EXPECT_FALSE(bot_nav::take_line(inline_slot));  // the same map again: no new build, no line

  bot_nav::NavSlot background{{}, "Test", true};
  std::shared_ptr<const NavGraph> g;
  for (int i = 0; i < 2000 && !g; ++i) {
    g = bot_nav::prepare_navigation(background, MapId::Courtyard, courtyard);
    // While the graph is not ready there must be no line either; the two appear together.
    if (!g) EXPECT_FALSE(background.line);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_TRUE(g);
  EXPECT_EQ(bot_nav::take_line(background), "Test: navigation for COURTYARD ready (" + std::to_string(g->nodes.size()) + " nodes)");
}

}  // namespace

namespace {

// Searches share their working arrays within a thread: a run of path and vantage searches on one thread
// answers as each search does on a thread of its own, over two graphs of different sizes.
TEST(NavPath, SearchesOnOneThreadAnswerAsFreshOnes) {
  for (const MapId map : {MapId::Courtyard, MapId::TheLock}) {
    const world::Arena arena = maps::build_arena(map);
    const NavGraph g = NavGraph::build(arena, false);
    std::uint64_t state = 5;
    const auto next = [&state](float span) {
      // The step wraps modulo 2^64. The top 24 bits, divided by 2^24, give a value from 0 up to
      // but not including 1, which a float holds exactly; it is then stretched to run from -span
      // to span. The fixed start value repeats the same points on each run.
      state = state * 6364136223846793005ull + 1442695040888963407ull;
      return (static_cast<float>(state >> 40) / 16777216.0f * 2.0f - 1.0f) * span;
    };
    for (int i = 0; i < 40; ++i) {
      const vec3 from(next(arena.hx), 0.0f, next(arena.hz));
      const vec3 to(next(arena.hx), 0.0f, next(arena.hz));
      const vec3 eye = to + vec3(0.0f, 1.6f, 0.0f);
      const auto path = g.find_path(from, to, i % 2 == 0);
      const auto vantage = g.find_vantage(arena, from, eye, 30.0f, 5.0f);
      std::optional<std::vector<vec3>> fresh_path;
      std::optional<vec3> fresh_vantage;
      // A new thread starts with its own working arrays, untouched by earlier searches. It is
      // joined before the results are read, so the captured references stay valid and nothing
      // races.
      std::thread([&] {
        fresh_path = g.find_path(from, to, i % 2 == 0);
        fresh_vantage = g.find_vantage(arena, from, eye, 30.0f, 5.0f);
      }).join();
      // Equality is exact, and two empty results also match, since a random point may have no
      // path.
      ASSERT_EQ(path, fresh_path) << i;
      ASSERT_EQ(vantage, fresh_vantage) << i;
    }
  }
}

}  // namespace
