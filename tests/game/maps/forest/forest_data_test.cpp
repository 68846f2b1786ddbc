// The embedded forest data and what is derived from it: manifest, height grid, bucket grids, albedo
// masks, den windows, clear ground and the forest arena.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <string_view>
#include <thread>
#include <vector>

#include <glm/glm.hpp>

#include "base/assets/embedded.h"
#include "game/maps/forest_albedo.h"
#include "game/maps/forest_arena.h"
#include "game/maps/forest_grids.h"
#include "game/maps/forest_ground.h"
#include "game/maps/forest_manifest.h"
#include "base/zstd_blob/inflate.h"

namespace {

using maps::forest_grid::cell_of;

TEST(ForestManifest, EmbeddedInstanceHasItsShape) {
  const auto& m = maps::forest::manifest();
  EXPECT_EQ(m.version, 1u);
  EXPECT_EQ(m.materials.size(), 33u);
  EXPECT_EQ(m.meshes.size(), 457u);
  EXPECT_EQ(m.objects.size(), 7002u);
  // Fatal, because obstacles are the input of the counts that follow.
  ASSERT_EQ(m.obstacles.size(), 3472u);
  EXPECT_EQ(m.grass_points, 26829u);
  EXPECT_EQ(m.source_tree_count, 835u);
  EXPECT_EQ(m.source_nest_count, 20u);
  std::size_t trunk = 0, rock = 0, relic = 0, log = 0;
  // The four expected counts add up to 3340 + 65 + 61 + 6 = 3472, the whole list, so an obstacle
  // of a fifth kind cannot slip in without breaking one of them.
  for (const auto& o : m.obstacles) {
    trunk += o.kind == "trunk", rock += o.kind == "rock", relic += o.kind == "relic", log += o.kind == "log";
    for (int a = 0; a < 3; ++a) EXPECT_LE(o.min[a], o.max[a]);
  }
  EXPECT_EQ(trunk, 3340u);
  EXPECT_EQ(rock, 65u);
  EXPECT_EQ(relic, 61u);
  EXPECT_EQ(log, 6u);
  EXPECT_EQ(m.materials[0].name, "Peat / fine mineral soil.011");
  EXPECT_TRUE(m.materials[0].terrain);
  EXPECT_TRUE(m.materials[32].water);
  EXPECT_EQ(m.materials[31].emissive[0], 3.0f);
  EXPECT_EQ(m.meshes[0].name, "Terrain / exact heightfield");
  // 401 samples a side enclose 400 x 400 squares; two triangles each give 400 * 400 * 6 = 960000
  // indices.
  EXPECT_EQ(m.meshes[0].vertices, 401u * 401u);
  EXPECT_EQ(m.meshes[0].indices, 960000u);

  // Marks each mesh that some object uses, so a mesh nobody places fails at the end.
  std::vector<bool> placed(m.meshes.size());
  for (const auto& o : m.objects) {
    // Fatal, since the next statement writes at this index.
    ASSERT_LT(o.mesh, m.meshes.size());
    placed[o.mesh] = true;
    EXPECT_LE(std::abs(o.position[0]), 194.0f);
    EXPECT_LE(std::abs(o.position[2]), 194.0f);
    // The squared length of the rotation quaternion; it must be 1, or the rotation would also
    // scale the mesh.
    const float q = o.rotation[0] * o.rotation[0] + o.rotation[1] * o.rotation[1] + o.rotation[2] * o.rotation[2] +
                    o.rotation[3] * o.rotation[3];
    EXPECT_NEAR(q, 1.0f, 1e-4f);
  }
  EXPECT_TRUE(std::all_of(placed.begin(), placed.end(), [](bool b) { return b; }));
}

TEST(ForestManifest, MeshesResolveIntoTheGeometry) {
  const auto& m = maps::forest::manifest();
  const std::vector<std::uint8_t> geometry = zstd_blob::inflate(assets::forest_geometry());
  ASSERT_EQ(geometry.size(), 19'474'896u);
  // The offset where the next mesh must begin. Meshes lie back to back, each with its vertices (32
  // bytes apiece) followed by its indices (4 bytes apiece), so the totals account for the whole
  // blob: 32 * 384000 + 4 * 1796724 = 19474896.
  std::uint64_t next = 0, vertices = 0, indices = 0;
  for (const auto& mesh : m.meshes) {
    EXPECT_EQ(mesh.offset, next) << mesh.name;
    EXPECT_EQ(mesh.index_offset, mesh.offset + 32 * mesh.vertices) << mesh.name;
    // Indices come in whole triangles.
    EXPECT_EQ(mesh.indices % 3, 0u) << mesh.name;
    ASSERT_LT(mesh.material, m.materials.size());
    next = mesh.index_offset + 4 * mesh.indices;
    vertices += mesh.vertices;
    indices += mesh.indices;
    // Indices count from the mesh's own first vertex, not from the start of the blob, so the limit
    // is this mesh's vertex count. The first bad one ends the test instead of reporting up to 1.8
    // million failures.
    for (std::uint64_t i = 0; i < mesh.indices; ++i) {
      std::uint32_t index = 0;
      // Copied out byte by byte because the blob is a plain byte vector; reading it through a cast
      // pointer would break the aliasing rules.
      std::memcpy(&index, &geometry[mesh.index_offset + 4 * i], 4);
      ASSERT_LT(index, mesh.vertices) << mesh.name;
    }
  }
  EXPECT_EQ(next, geometry.size());
  EXPECT_EQ(vertices, 384'000u);
  EXPECT_EQ(indices, 1'796'724u);

  // The terrain mesh stands on the height grid.
  const auto& heights = maps::forest::heights();
  ASSERT_EQ(heights.size(), 401u * 401u);
  // Samples one corner, the middle and the opposite corner. Index 401 * 200 + 200 is column 200 of
  // row 200, which lands on x = 0, z = 0; the last index lands on (200, 200).
  for (const std::size_t k : {std::size_t{0}, std::size_t{401 * 200 + 200}, std::size_t{401 * 401 - 1}}) {
    float v[3];
    // The position is the first 12 bytes of a vertex. Indexing from byte 0 works because the
    // terrain is mesh 0 and the offsets start at zero.
    std::memcpy(v, &geometry[32 * k], 12);
    EXPECT_EQ(v[0], static_cast<float>(k % 401) - 200.0f);
    EXPECT_EQ(v[1], heights[k]);
    EXPECT_EQ(v[2], static_cast<float>(k / 401) - 200.0f);
  }
}

// Each family of the forest's meshes keeps to its triangles, so a view of the forest stays cheap.
TEST(ForestManifest, MeshFamiliesKeepTheirTriangleBudgets) {
  // The triangle figure is a ceiling for each single mesh, while the mesh count is exact. Without
  // the exact count, renaming a mesh would take it out of its family and its budget unnoticed.
  struct Family {
    const char* prefix;
    const char* part;  // a second piece of the name, or empty
    std::uint64_t triangles;
    std::size_t meshes;
  };
  const Family families[] = {
      {"Ironwood", "/ crown", 240, 6},          {"Ironwood", "/ limbs", 96, 6},
      {"Basalt specimen", "", 80, 5},           {"Weathered ridge", "", 96, 5},
      {"Spire cedar / wood", "", 48, 3},        {"Spire cedar / shade", "", 144, 3},
      {"Spire cedar / tips", "", 72, 3},        {"Fern /", "", 96, 3},
      {"Sedge /", "", 64, 1},                   {"Seed / stem", "", 32, 339},
      {"Creek /", "", 1500, 3},
  };
  for (const Family& f : families) {
    std::size_t found = 0;
    for (const auto& mesh : maps::forest::manifest().meshes) {
      // The prefix must open the name, but the second piece may stand anywhere in it; an empty
      // piece matches every name.
      if (!mesh.name.starts_with(f.prefix) || mesh.name.find(f.part) == std::string::npos) continue;
      ++found;
      EXPECT_LE(mesh.indices / 3, f.triangles) << mesh.name;
    }
    EXPECT_EQ(found, f.meshes) << f.prefix << " " << f.part;
  }
}

// A den bird's pieces: body and throat are unit spheres about the origin (the den birds size and place
// them), the beak sits ahead of the body (the head looks toward -z) and the tail behind it.
TEST(ForestManifest, BirdBodyAndThroatAreUnitSpheresAndTheBeakLeadsTheTail) {
  const auto& m = maps::forest::manifest();
  const std::vector<std::uint8_t> geometry = zstd_blob::inflate(assets::forest_geometry());
  // Collects the vertex positions of the meshes with exactly this name, in mesh space: no object's
  // position or rotation is applied. An unknown name gives an empty list, so callers check for
  // that before using it.
  const auto positions = [&](std::string_view name) {
    std::vector<glm::vec3> out;
    for (const auto& mesh : m.meshes) {
      if (mesh.name != name) continue;
      for (std::uint64_t v = 0; v < mesh.vertices; ++v) {
        glm::vec3 p;
        std::memcpy(&p, &geometry[mesh.offset + 32 * v], 12);
        out.push_back(p);
      }
    }
    return out;
  };
  // The plain mean of the points. The list must not be empty, or this divides by zero.
  const auto centre = [](const std::vector<glm::vec3>& points) {
    glm::vec3 sum(0.0f);
    for (const glm::vec3& p : points) sum += p;
    return sum / static_cast<float>(points.size());
  };
  for (const char* sphere : {"Zizavuvoza / body.007", "Zizavuvoza / throat.007"}) {
    const std::vector<glm::vec3> points = positions(sphere);
    ASSERT_FALSE(points.empty()) << sphere;
    for (const glm::vec3& p : points) EXPECT_NEAR(glm::length(p), 1.0f, 1e-5f) << sphere;
    // Unit length alone would also hold for a cap cut from a sphere; a mean close to the origin
    // shows that the points spread round all sides.
    EXPECT_LT(glm::length(centre(points)), 0.05f) << sphere;
  }
  const std::vector<glm::vec3> beak = positions("Zizavuvoza / pointed beak.007");
  const std::vector<glm::vec3> tail = positions("Zizavuvoza / long copper tail.007");
  ASSERT_FALSE(beak.empty());
  ASSERT_FALSE(tail.empty());
  EXPECT_LT(centre(beak).z, -0.2f);
  EXPECT_GT(centre(tail).z, 0.3f);
  for (const glm::vec3& p : beak) EXPECT_LT(glm::length(p), 0.5f);  // in the bird's frame, not the world
  for (const glm::vec3& p : tail) EXPECT_LT(glm::length(p), 0.6f);
}

// The 400 m square is cut into 50 cells of 8 m, so -192 opens cell 1. Positions beyond either edge
// clamp to the border cell: 200 would compute as 50 and becomes 49. NaN must give 0, since an
// unchecked conversion to an integer would be undefined.
TEST(ForestGrids, CellRule) {
  EXPECT_EQ(cell_of(-200.0f), 0);
  EXPECT_EQ(cell_of(199.9f), 49);
  EXPECT_EQ(cell_of(200.0f), 49);
  EXPECT_EQ(cell_of(1e9f), 49);
  EXPECT_EQ(cell_of(-300.0f), 0);
  EXPECT_EQ(cell_of(std::numeric_limits<float>::quiet_NaN()), 0);
  EXPECT_EQ(cell_of(-192.0f), 1);
}

TEST(ForestGrids, ItemsAreListedInEveryTouchedCell) {
  maps::forest::Manifest m;
  // Box 0 widened by 0.05 spans x 7.9 .. 8.1 inside one row; box 1 lies wholly outside the square.
  m.obstacles.push_back({"rock", {7.95f, 0, 1}, {8.05f, 1, 2}});
  m.obstacles.push_back({"log", {300, 0, -400}, {310, 1, -390}});
  const auto fine = maps::forest_grid::obstacle_grid(m, maps::forest_grid::FINE_MARGIN);
  const int row = cell_of(1.5f);
  // Column 25 covers x from 0 to 8 and column 26 from 8 to 16, so the widened box touches both and
  // stops well short of column 27.
  EXPECT_EQ(fine.cells[maps::forest_grid::cell_index(row, 25)], std::vector<std::uint16_t>{0});
  EXPECT_EQ(fine.cells[maps::forest_grid::cell_index(row, 26)], std::vector<std::uint16_t>{0});
  EXPECT_TRUE(fine.cells[maps::forest_grid::cell_index(row, 27)].empty());
  // Outside items are kept, not dropped: x 300 clamps to column 49 and z -400 to row 0, so the box
  // is listed in that corner cell.
  EXPECT_EQ(fine.cells[maps::forest_grid::cell_index(0, 49)], std::vector<std::uint16_t>{1});
  // Lookup follows the same rule as filling. An x of exactly 8 belongs to the upper cell: (8 +
  // 200) / 8 = 26.
  EXPECT_EQ(&fine.at(8.0f, 1.5f), &fine.cells[maps::forest_grid::cell_index(row, 26)]);
}

TEST(ForestGrids, EmbeddedGrids) {
  // The fine grid is the footsteps' (client/sound keeps it); built here as it builds it.
  const auto fine = maps::forest_grid::obstacle_grid(maps::forest::manifest(), maps::forest_grid::FINE_MARGIN);
  const auto& coarse = maps::forest_life::obstacle_cells();
  // Counts, for each obstacle, how many cells list it in either grid.
  std::vector<std::size_t> fine_count(maps::forest::manifest().obstacles.size()), coarse_count(fine_count.size());
  for (const auto& cell : fine.cells) {
    EXPECT_TRUE(std::is_sorted(cell.begin(), cell.end()));
    for (auto i : cell) ++fine_count[i];
  }
  for (const auto& cell : coarse.cells) {
    for (auto i : cell) ++coarse_count[i];
  }
  for (std::size_t i = 0; i < fine_count.size(); ++i) {
    // No obstacle may be missing from the fine grid, and the coarse grid must list each one in at
    // least as many cells.
    EXPECT_GE(fine_count[i], 1u);
    EXPECT_GE(coarse_count[i], fine_count[i]);
  }
  // Every canopy point lies within 5 m (per axis) of each cell that lists it, and there are some.
  std::size_t points = 0;
  const auto& canopy = maps::forest_ground::canopy_cells();
  for (int row = 0; row < 50; ++row) {
    for (int col = 0; col < 50; ++col) {
      // A canopy point holds x first and z second, hence p[0] against columns and p[1] against
      // rows.
      for (const auto& p : canopy.cells[maps::forest_grid::cell_index(row, col)]) {
        ++points;
        // Comparing cell numbers instead of metres keeps the border right: a point at x = 198
        // reaches to 203, which clamps to column 49 and still matches.
        EXPECT_LE(cell_of(p[0] - 5.0f), col);
        EXPECT_GE(cell_of(p[0] + 5.0f), col);
        EXPECT_LE(cell_of(p[1] - 5.0f), row);
      }
    }
  }
  EXPECT_GT(points, 100u);
}

TEST(ForestAlbedo, PixelClasses) {
  using maps::forest_albedo::PixelClass;
  using maps::forest_albedo::classify;
  EXPECT_EQ(classify(100, 120, 60), PixelClass::Green);
  EXPECT_EQ(classify(100, 105, 80), PixelClass::Blue);
  EXPECT_EQ(classify(100, 105, 60), PixelClass::None);
  // Its blue of 80 equals that of the Blue pixel above, yet the result is Green: a pixel gets one
  // class, and here green wins.
  EXPECT_EQ(classify(40, 130, 80), PixelClass::Green);
  // With no red or green, 75 is the lowest blue that counts; 74 gives None.
  EXPECT_EQ(classify(0, 0, 75), PixelClass::Blue);
  EXPECT_EQ(classify(0, 0, 74), PixelClass::None);
}

TEST(ForestAlbedo, MasksAndDenWindows) {
  // A 3 x 3 picture: pixel i is bit i; green and blue never overlap.
  maps::forest_albedo::Picture picture{3, 3, {}};
  const std::uint8_t pixels[9][3] = {{100, 120, 60}, {100, 105, 80}, {100, 105, 60}, {40, 130, 80}, {0, 0, 0},
                                     {0, 0, 200},    {0, 90, 0},     {0, 0, 0},      {255, 255, 255}};
  // The picture data is RGBA, four bytes a pixel, row by row.
  for (const auto& p : pixels) picture.data.insert(picture.data.end(), {p[0], p[1], p[2], 255});
  const auto masks = maps::forest_life::build_masks(picture);
  ASSERT_EQ(masks.green.size(), 1u);
  // Read from the right: pixels 0, 3 and 6 are green.
  EXPECT_EQ(masks.green[0], 0b001001001u);
  // Pixels 1, 5 and 8; plain white counts as blue.
  EXPECT_EQ(masks.blue[0], 0b100100010u);
  EXPECT_EQ(masks.width, 3u);

  // World -200 to 200 is spread over the texels and clamped at both ends: 0 gives 200 / 400 * 2048
  // = 1024, while 200 would give 2048 and is held at 2047.
  EXPECT_EQ(maps::forest_dens::texel_of(-207.0f, 2048), 0u);
  EXPECT_EQ(maps::forest_dens::texel_of(0.0f, 2048), 1024u);
  EXPECT_EQ(maps::forest_dens::texel_of(200.0f, 2048), 2047u);
  // Each texel of this small picture is about 133 m wide, so the window round the point covers a
  // single one. z = 0 falls at 1.5 texels, hence row 1. The window stores three bytes a pixel,
  // without alpha.
  const auto window = maps::forest_dens::den_window(picture, -195.0f, 0.0f);
  EXPECT_EQ(window.first_column, 0u);
  EXPECT_EQ(window.width, 1u);
  EXPECT_EQ(window.first_row, 1u);
  EXPECT_EQ(window.rgb, (std::vector<std::uint8_t>{40, 130, 80}));  // row 1, column 0
}

using ForestAlbedoDeathTest = ::testing::Test;
// GoogleTest runs suites whose names end in DeathTest ahead of the others.
TEST(ForestAlbedoDeathTest, EmptyChunks) {
  // Fifteen bytes for sixteen pixels is less than one byte a pixel. That must end the process with
  // code 101 and this message, not return masks; the exit happens in a child process, so the test
  // run goes on.
  const maps::forest_albedo::Picture picture{4, 4, std::vector<std::uint8_t>(15)};
  EXPECT_EXIT(maps::forest_life::build_masks(picture), ::testing::ExitedWithCode(101), "^chunk size must be non-zero");
}

TEST(ForestAlbedo, EmbeddedPicture) {
  const auto& masks = maps::forest_life::albedo_masks();
  EXPECT_EQ(masks.width, 2048u);
  // One bit a texel, 64 to a word.
  EXPECT_EQ(masks.green.size(), 2048u * 2048u / 64u);
  std::size_t green = 0, blue = 0;
  for (std::size_t i = 0; i < masks.green.size(); ++i) {
    EXPECT_EQ(masks.green[i] & masks.blue[i], 0u);
    green += std::popcount(masks.green[i]);
    blue += std::popcount(masks.blue[i]);
  }
  EXPECT_GT(green, 2048u * 2048u / 4);  // a green valley
  EXPECT_GT(blue, 0u);
  const auto& dens = maps::forest_dens::den_ground();
  EXPECT_EQ(dens.width, 2048u);
  ASSERT_EQ(dens.windows.size(), 6u);
  // Each window holds whole rows only: its bytes divide evenly by three times its width.
  for (const auto& w : dens.windows) EXPECT_EQ(w.rgb.size() % (3 * w.width), 0u);
}

TEST(ForestGround, ClearGroundSearch) {
  const std::vector<float> flat(401 * 401, 0.5f);
  const auto field = world::HeightField::borrow(flat, 401, -200.0f, 1.0f);
  // With no boxes the wish comes back unmoved, so exact equality holds; only the height is filled
  // in from the field.
  EXPECT_EQ(maps::find_clear_ground(field, {}, 3.25f, -7.5f), glm::vec3(3.25f, 0.5f, -7.5f));

  // A post on the wish: the first 16 tries test the wish itself, the 17th is 1 m out.
  const world::ColliderBox post{{-0.2f, 0.0f, -0.2f}, {0.2f, 2.0f, 0.2f}, false};
  const glm::vec3 moved = maps::find_clear_ground(field, {post}, 0.0f, 0.0f);
  EXPECT_GE(std::hypot(moved.x, moved.z), 0.99f);
  EXPECT_EQ(moved.y, 0.5f);
  // Flat slabs and overhead branches never block.
  const world::ColliderBox slab{{-1, 0.0f, -1}, {1, 0.535f, 1}, false};
  const world::ColliderBox branch{{-1, 2.3f, -1}, {1, 3.0f, 1}, false};
  EXPECT_EQ(maps::find_clear_ground(field, {slab, branch}, 0.0f, 0.0f), glm::vec3(0.0f, 0.5f, 0.0f));
  // Exactly 0.8 from a box is blocked; a little more is free.
  const world::ColliderBox near{{0.8f, 0.0f, -1}, {2, 2, 1}, false};
  EXPECT_NE(maps::find_clear_ground(field, {near}, 0.0f, 0.0f), glm::vec3(0.0f, 0.5f, 0.0f));
  const world::ColliderBox far{{0.81f, 0.0f, -1}, {2, 2, 1}, false};
  EXPECT_EQ(maps::find_clear_ground(field, {far}, 0.0f, 0.0f), glm::vec3(0.0f, 0.5f, 0.0f));
}

TEST(ForestGround, SitesAndStarts) {
  EXPECT_EQ(maps::forest_spawn_sites(MapId::LanternWilds).size(), 8u);
  EXPECT_EQ(maps::forest_den_sites(MapId::LanternWilds).size(), 6u);
  // Maps without forest sites give an empty list, not an error.
  EXPECT_TRUE(maps::forest_spawn_sites(MapId::Valley).empty());
  EXPECT_TRUE(maps::forest_den_sites(MapId::Courtyard).empty());
  const glm::vec3 start = maps::forest_start_point(), pair = maps::forest_start_pair();
  EXPECT_NEAR(start.x, -10.0f, 9.0f);
  // The second point lies nearer the map's centre than the first.
  EXPECT_LT(std::hypot(pair.x, pair.z), std::hypot(start.x, start.z));
  EXPECT_NEAR(std::hypot(pair.x - start.x, pair.z - start.z), 2.0f, 9.0f);
}

TEST(ForestArena, BuiltOnceWithItsContent) {
  // Eight threads race for the first call, and all must receive the same object. Each writes only
  // its own slot and the slots are read after the joins, so the vector needs no lock.
  std::vector<const world::Arena*> seen(8);
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < seen.size(); ++i) threads.emplace_back([&, i] { seen[i] = &maps::forest::arena(); });
  for (auto& t : threads) t.join();
  const world::Arena& arena = *seen[0];
  for (const auto* a : seen) EXPECT_EQ(a, &arena);

  const auto& obstacles = maps::forest::manifest().obstacles;
  ASSERT_EQ(arena.boxes.size(), obstacles.size());
  // Box i comes from obstacle i: the arena keeps the manifest's order, spot-checked here on one
  // entry.
  EXPECT_EQ(arena.boxes[5].min, glm::vec3(obstacles[5].min[0], obstacles[5].min[1], obstacles[5].min[2]));
  EXPECT_FALSE(arena.boxes[5].pass_through);
  EXPECT_TRUE(arena.ramps.empty());
  EXPECT_TRUE(arena.holes.empty());
  // Half extents: the arena spans -200 to 200, as the height grid does.
  EXPECT_EQ(arena.hx, 200.0f);
  EXPECT_EQ(arena.hz, 200.0f);
  // Side 0 gets one start and side 1 the other seven. The sizes are fatal checks because the first
  // entry of each is read next, and it must equal that side's spawn.
  ASSERT_EQ(arena.starts[0].size(), 1u);
  ASSERT_EQ(arena.starts[1].size(), 7u);
  EXPECT_EQ(arena.starts[0][0], arena.side_spawns[0]);
  EXPECT_EQ(arena.starts[1][0], arena.side_spawns[1]);
  EXPECT_NEAR(arena.side_spawns[0].x, -6.0f, 9.0f);
  EXPECT_NEAR(arena.side_spawns[1].z, -35.0f, 9.0f);
  ASSERT_TRUE(arena.terrain.has_value());
  EXPECT_EQ(arena.terrain->n, 401u);
  // Compares addresses, not values: the arena must share the one height grid and hold no copy of
  // it.
  EXPECT_EQ(arena.terrain->heights.get(), &maps::forest::heights());
  EXPECT_NE(arena.valid_box_grid(), nullptr);  // built at once
  // Starts stand on the terrain.
  for (const auto& p : arena.starts[0]) EXPECT_NEAR(p.y, arena.terrain_height(p.x, p.z), 1e-4f);
}

}  // namespace
