// The forest's trails and their marker sites: the grid, the search's ties, shortening and resampling,
// the sight test, the site search on small forests, and the embedded forest's eight trails.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

#include "game/maps/forest_grids.h"
#include "game/maps/forest_ground.h"
#include "game/maps/forest_placement.h"
#include "client/maps/forest_trails.h"

namespace {

namespace ft = maps::forest_trails;
using ft::Point;
constexpr std::uint32_t SIDE = ft::GRID_SIDE;
constexpr float INF = std::numeric_limits<float>::infinity();

std::uint32_t cell(int col, int row) { return static_cast<std::uint32_t>(row) * SIDE + static_cast<std::uint32_t>(col); }

TEST(ForestTrailGrid, CellOfAPoint) {
  struct Case {
    float x, z;
    std::uint32_t cell;
  };
  const Case cases[] = {
      {-195, -195, cell(0, 0)},   {195, 195, cell(195, 195)},     {-300, 400, cell(0, 195)},
      {-194, -195, cell(1, 0)},   {-196, -195, cell(0, 0)},       {0, 0, cell(98, 98)},  // (0 + 195) / 2 = 97.5 rounds up
      {std::numeric_limits<float>::quiet_NaN(), -193, cell(0, 1)},
  };
  for (const Case& c : cases) EXPECT_EQ(ft::cell_of(c.x, c.z), c.cell) << c.x << ", " << c.z;
  EXPECT_EQ(ft::cell_point(cell(0, 0)).x, -195.0f);
  EXPECT_EQ(ft::cell_point(cell(195, 3)).x, 195.0f);
  EXPECT_EQ(ft::cell_point(cell(195, 3)).z, -189.0f);
}

// On an even field every step costs the same, so many cells are reached at equal cost by two ways:
// the one relaxed first holds, and cells settle in the order of cost, then cell index.
TEST(ForestTrailSearch, TiesSettleByCostThenCellIndex) {
  const std::vector<float> even(SIDE * SIDE, 1.0f);
  const int c = 100, r = 100;
  const auto s = ft::shortest_paths(even, cell(c, r));
  struct Edge {
    int dc, dr;    // the cell, from the start
    int pc, pr;    // its predecessor, from the start
    float best;
  };
  const Edge edges[] = {
      {1, 0, 0, 0, 2.0f},
      {1, 1, 0, 0, 2.0f * 1.4142135f},
      {2, 1, 1, 0, 2.0f * 1.4142135f + 2.0f},    // over (1, 0), settled before (1, 1)
      {1, 2, 0, 1, 2.0f * 1.4142135f + 2.0f},    // over (0, 1), settled before (1, 1)
      {-2, -1, -1, 0, 2.0f * 1.4142135f + 2.0f},  // over (-1, 0): equal cost to (0, -1), and a smaller index than (1, 0)
      {0, 2, 0, 1, 4.0f},
  };
  for (const Edge& e : edges) {
    const auto at = cell(c + e.dc, r + e.dr);
    EXPECT_EQ(s.predecessor[at], cell(c + e.pc, r + e.pr)) << e.dc << ", " << e.dr;
    EXPECT_FLOAT_EQ(s.best[at], e.best);
  }
  EXPECT_EQ(s.predecessor[cell(c, r)], ft::NO_CELL);
}

TEST(ForestTrailSearch, NoCornerCuttingAndUnreachedCells) {
  std::vector<float> cost(SIDE * SIDE, 1.0f);
  const int c = 50, r = 50;
  cost[cell(c + 1, r)] = INF;
  cost[cell(c, r + 1)] = INF;
  // A walled pocket the search never reaches.
  for (int dc = -1; dc <= 1; ++dc) {
    for (int dr = -1; dr <= 1; ++dr) cost[cell(150 + dc, 150 + dr)] = (dc == 0 && dr == 0) ? 1.0f : INF;
  }
  const auto s = ft::shortest_paths(cost, cell(c, r));
  EXPECT_NE(s.predecessor[cell(c + 1, r + 1)], cell(c, r));
  EXPECT_GT(s.best[cell(c + 1, r + 1)], 2.0f * 1.4142135f);
  EXPECT_EQ(s.predecessor[cell(c + 1, r)], ft::NO_CELL);
  EXPECT_EQ(s.predecessor[cell(150, 150)], ft::NO_CELL);
  // A site in the pocket gets no trail; one beside the start gets site, start centre, start point.
  const Point start_point{ft::cell_point(cell(c, r)).x + 0.3f, ft::cell_point(cell(c, r)).z};
  EXPECT_TRUE(ft::trace_trail(ft::cell_point(cell(150, 150)), cell(c, r), s.predecessor, cost, start_point).empty());
  const Point site = ft::cell_point(cell(c - 1, r));
  const auto line = ft::trace_trail(site, cell(c, r), s.predecessor, cost, start_point);
  ASSERT_EQ(line.size(), 4u);
  EXPECT_EQ(line[0].x, site.x);
  EXPECT_EQ(line[1].x, site.x);
  EXPECT_EQ(line[2].x, ft::cell_point(cell(c, r)).x);
  EXPECT_EQ(line[3].x, start_point.x);
}

TEST(ForestTrailSearch, NearestOpenCell) {
  std::vector<float> cost(SIDE * SIDE, INF);
  const Point p = ft::cell_point(cell(20, 20));
  EXPECT_FALSE(ft::nearest_open_cell(cost, p.x, p.z));
  cost[cell(23, 20)] = 1.0f;  // three cells off: inside the window
  cost[cell(20, 24)] = 1.0f;  // four: outside
  EXPECT_EQ(ft::nearest_open_cell(cost, p.x, p.z), cell(23, 20));
  cost[cell(17, 20)] = 1.0f;  // equally near, smaller index
  EXPECT_EQ(ft::nearest_open_cell(cost, p.x, p.z), cell(17, 20));
}

TEST(ForestTrailShape, Resampling) {
  const auto straight = ft::resample_trail({{0, 0}, {3.5f, 0}});
  ASSERT_EQ(straight.size(), 5u);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(straight[i].s, static_cast<float>(i));
  EXPECT_EQ(straight[4].s, 3.5f);
  EXPECT_EQ(straight[4].x, 3.5f);
  EXPECT_EQ(straight[4].dx, 1.0f);

  const auto whole = ft::resample_trail({{0, 0}, {0, 2}, {0, 2}});
  ASSERT_EQ(whole.size(), 4u);  // 0, 1, 2 and the end point again
  EXPECT_EQ(whole[3].s, 2.0f);
  EXPECT_EQ(whole[2].z, whole[3].z);
  EXPECT_EQ(whole[3].dz, 1.0f);

  const auto still = ft::resample_trail({{4, 5}, {4, 5}, {4, 5}});
  ASSERT_EQ(still.size(), 1u);
  EXPECT_EQ(still[0].dx, 1.0f);
  EXPECT_EQ(still[0].dz, 0.0f);
  EXPECT_EQ(still[0].s, 0.0f);
}

// A small forest over the embedded terrain: no obstacles unless added, all grass, start far off.
struct SmallForest {
  maps::forest::Manifest manifest;
  maps::forest_grid::IndexGrid buckets;
  maps::forest_life::AlbedoMasks masks{{~std::uint64_t{0}}, {0}, 1};
  maps::forest::ForestGround ground(float sx = 180, float sz = 180) {
    buckets = maps::forest_grid::obstacle_grid(manifest, maps::forest_grid::COARSE_MARGIN);
    return {&manifest, &buckets, &masks, sx, sz};
  }
};

TEST(ForestTrailShape, ShortcutsTakeOnlyNoDearerLines) {
  SmallForest f;
  const auto g = f.ground();
  const std::vector<float> even(SIDE * SIDE, 1.0f);
  // A bend on an even field is no cheaper than the straight line: the corner goes.
  const ft::Polyline bend{{-20, 58}, {-15, 63}, {-10, 58}};
  const auto cut = ft::simplify_trail(g, even, bend);
  ASSERT_EQ(cut.size(), 2u);
  EXPECT_EQ(cut[1].x, -10.0f);
  // A wall of impassable cells across the straight line keeps the detour.
  std::vector<float> walled = even;
  for (float z = 50; z <= 66; z += 2) walled[ft::cell_of(-15, z)] = INF;  // a wall across z = 58 only
  EXPECT_EQ(ft::simplify_trail(g, walled, {{-20, 58}, {-15, 80}, {-10, 58}}).size(), 3u);
  EXPECT_EQ(ft::simplify_trail(g, even, {{1, 2}}).size(), 1u);
}

TEST(ForestTrailCost, CellCosts) {
  SmallForest f;
  const float h = maps::forest_life::ground_height(-10, 58);
  f.manifest.obstacles.push_back({"rock", {-11, h - 0.2f, 57}, {-9, h + 1, 59}});
  const auto g = f.ground();
  EXPECT_TRUE(std::isinf(ft::trail_cost(g, -10, 58, {})));
  EXPECT_TRUE(std::isinf(ft::trail_cost(g, -9 + 0.69f, 58, {})));  // within the 0.7 m margin
  EXPECT_TRUE(std::isinf(ft::trail_cost(g, 196, 0, {})));
  EXPECT_FALSE(std::isinf(ft::trail_cost(g, 195, 0, {})));
  const float grass = ft::trail_cost(g, -30, 58, {});
  const Point den{-30, 58};
  EXPECT_FLOAT_EQ(ft::trail_cost(g, -30, 58, {&den, 1}), grass + 6.0f);
  const Point far_den{-30, 78};
  EXPECT_FLOAT_EQ(ft::trail_cost(g, -30, 58, {&far_den, 1}), grass);
  maps::forest_life::AlbedoMasks bare{{0}, {0}, 1};
  maps::forest::ForestGround bare_ground = g;
  bare_ground.masks = &bare;
  EXPECT_NEAR(grass - ft::trail_cost(bare_ground, -30, 58, {}), 0.4f, 1e-5f);
}

TEST(ForestTrailMarkers, SightTestFastMatchesPlain) {
  const auto& g = maps::forest::embedded_ground();
  int clear = 0, blocked = 0;
  for (std::uint32_t i = 0; i < 1500; ++i) {
    const Point a{(maps::forest_life::forest_unit(i, 1) - 0.5f) * 380, (maps::forest_life::forest_unit(i, 2) - 0.5f) * 380};
    const float angle = maps::forest_life::forest_unit(i, 3) * 6.2831853f, reach = 35 * maps::forest_life::forest_unit(i, 4);
    const Point b{a.x + reach * std::cos(angle), a.z + reach * std::sin(angle)};
    const bool plain = ft::clear_line_plain(*g.manifest, a, b);
    ASSERT_EQ(ft::clear_line(g, a, b), plain) << a.x << ", " << a.z << " to " << b.x << ", " << b.z;
    (plain ? clear : blocked) += 1;
  }
  EXPECT_GT(clear, 100);
  EXPECT_GT(blocked, 100);
}

TEST(ForestTrailMarkers, SightTouchingABoxFaceIsAHit) {
  SmallForest f;
  const float h = maps::forest_life::ground_height(-20, 58);
  // The eye line runs at about h + 1.6 .. h + 0.9; a thin wall whose top meets it blocks.
  f.manifest.obstacles.push_back({"relic", {-15, h - 5, 50}, {-15, h + 10, 66}});
  EXPECT_FALSE(ft::clear_line_plain(f.manifest, {-20, 58}, {-10, 58}));
  EXPECT_TRUE(ft::clear_line_plain(f.manifest, {-20, 58}, {-16, 58}));
  EXPECT_FALSE(ft::clear_line(f.ground(), {-20, 58}, {-10, 58}));
}

TEST(ForestTrailMarkers, SiteBesideTrail) {
  SmallForest f;
  const auto g = f.ground();
  const ft::KeepOff keep{{}, {}, {180, 180}};
  ft::Trail trail;
  for (int s = 0; s <= 20; ++s) trail.push_back({-7.0f + static_cast<float>(s), 58.0f, 1, 0, static_cast<float>(s)});
  const Point first{-7, 58};
  const std::vector<float> sides{1.2f, -1.2f}, one{1.2f};
  const float z = 58.0f + 1.2f;  // the +1.2 m side, as the search computes it
  const auto search = [&](const ft::KeepOff& k, ft::Range range, const std::vector<float>& offsets,
                          const std::vector<ft::TrailMarker>& markers) {
    return ft::site_beside_trail(g, k, trail, range, offsets, first, 7.8f, false, markers);
  };
  // From the far end: s = 8 lies beyond the 7.8 m reach at every offset, s = 7 at +1.2 is the site.
  const auto site = search(keep, {3.5f, 8}, sides, {});
  ASSERT_TRUE(site);
  EXPECT_EQ(site->s, 7.0f);
  EXPECT_EQ(site->position.x, 0.0f);
  EXPECT_EQ(site->position.z, z);
  // A marker exactly 6 m off keeps it; a nearer one moves the site to the other side.
  std::vector<ft::TrailMarker> markers{{std::nullopt, {6, z}, 0}};
  EXPECT_EQ(search(keep, {3.5f, 8}, sides, markers)->position.z, z);
  markers[0].position.x = 5.99f;
  EXPECT_EQ(search(keep, {3.5f, 8}, sides, markers)->position.z, 58.0f - 1.2f);
  // Exactly 4.2 m from a trunk centre, exactly on a keep-off radius and exactly 14 m from the start
  // point are accepted; a little nearer is not.
  struct Case {
    ft::KeepOff keep;
    bool found;
  };
  const Case cases[] = {
      {{{{4.2f, z}}, {}, {180, 180}}, true},
      {{{{4.19f, z}}, {}, {180, 180}}, false},
      {{{}, {{{0.8f, z}, 0.8f}}, {180, 180}}, true},
      {{{}, {{{0.8f, z}, 0.81f}}, {180, 180}}, false},
      {{{}, {}, {-14, z}}, true},
      {{{}, {}, {-13.9f, z}}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(search(c.keep, {6.5f, 7}, one, {}).has_value(), c.found);
}

TEST(ForestTrailMarkers, LaterTrailJoinsAnEarlierOne) {
  SmallForest f;
  const auto g = f.ground();
  const ft::KeepOff keep{{}, {}, {180, 180}};
  // Trail 0 runs along z = 58 from x = -80 to 0; trail 1 comes down from z = 90 at x = -40 and meets it.
  ft::Trail t0, t1;
  for (int s = 0; s <= 80; ++s) t0.push_back({-80.0f + static_cast<float>(s), 58.0f, 1, 0, static_cast<float>(s)});
  for (int s = 0; s <= 30; ++s) t1.push_back({-40.0f, 90.0f - static_cast<float>(s), 0, -1, static_cast<float>(s)});
  for (int s = 1; s <= 40; ++s) t1.push_back({-40.0f + static_cast<float>(s), 60.0f - 0.0f, 1, 0, 30.0f + static_cast<float>(s)});
  const auto markers = ft::plan_markers(g, keep, {t0, t1});
  std::size_t first1 = markers.size();
  for (std::size_t i = 0; i < markers.size(); ++i) {
    if (markers[i].trail == 1) first1 = std::min(first1, i);
    if (markers[i].next) {
      ASSERT_LT(*markers[i].next, markers.size());
      // A link stays on its own trail or reaches an earlier one.
      EXPECT_LE(markers[*markers[i].next].trail, markers[i].trail);
    }
    for (std::size_t k = 0; k < i; ++k) EXPECT_GE(std::hypot(markers[i].position.x - markers[k].position.x, markers[i].position.z - markers[k].position.z), 6.0f);
  }
  ASSERT_LT(first1, markers.size());
  // Trail 1's chain ends by linking to a marker of trail 0.
  std::size_t m = first1;
  int guard = 0;
  while (markers[m].next && markers[*markers[m].next].trail == 1 && ++guard < 100) m = *markers[m].next;
  ASSERT_TRUE(markers[m].next);
  EXPECT_EQ(markers[*markers[m].next].trail, 0u);
  // Trail 0 has no earlier trail to join: its chain ends with no successor.
  for (std::size_t i = 0; i < first1; ++i) {
    if (!markers[i].next) {
      EXPECT_EQ(i, first1 - 1);
    }
  }
}

TEST(ForestTrailMarkers, EmbeddedTrailsAndMarkers) {
  const auto trails = ft::embedded_trails();
  ASSERT_EQ(trails.size(), 8u);
  const auto sites = maps::forest_spawn_sites(MapId::LanternWilds);
  const auto& g = maps::forest::embedded_ground();
  for (std::size_t i = 0; i < trails.size(); ++i) {
    ASSERT_GE(trails[i].size(), 10u) << i;
    EXPECT_EQ(trails[i].front().x, sites[i].x);
    EXPECT_EQ(trails[i].front().z, sites[i].z);
    EXPECT_EQ(trails[i].back().x, g.start_x);
    EXPECT_EQ(trails[i].back().z, g.start_z);
    for (std::size_t k = 1; k < trails[i].size(); ++k) EXPECT_GE(trails[i][k].s, trails[i][k - 1].s);
  }
  const auto& markers = ft::trail_grid();
  EXPECT_EQ(&markers, &ft::trail_grid());
  std::set<std::size_t> with_markers;
  for (std::size_t i = 0; i < markers.size(); ++i) {
    with_markers.insert(markers[i].trail);
    EXPECT_GE(std::hypot(markers[i].position.x - g.start_x, markers[i].position.z - g.start_z), 14.0f);
    if (markers[i].next) {
      EXPECT_LT(*markers[i].next, markers.size());
    }
  }
  EXPECT_EQ(with_markers.size(), 8u);
  EXPECT_GE(markers.size(), 24u);
  // Built again from the same inputs, the same list.
  const auto again = ft::plan_markers(g, ft::keep_off(g, maps::forest_life::placements()), trails);
  ASSERT_EQ(again.size(), markers.size());
  for (std::size_t i = 0; i < again.size(); ++i) {
    EXPECT_EQ(again[i].position.x, markers[i].position.x);
    EXPECT_EQ(again[i].next, markers[i].next);
  }
}

}  // namespace
