/*
 * Checks the map check's steps in the order a run needs them, without opening a window or drawing
 * anything. A list of wanted slugs becomes an ordered list of cases, and a case gives a still's
 * file name and a pose for the fighter. What was measured for a case becomes one row of pass
 * flags, and the rows are folded into a final report. Rows and reports are JSON values, so the
 * later tests read their results back by key.
 */
#include "client/map_check/map_check.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

#include "game/maps/assembly.h"
#include "game/maps/spawns.h"

namespace {

using map_check::Case;
using map_check::Mode;
using report_json::Array;
using report_json::Object;
using report_json::Value;

// Names are split at commas and trimmed, Unicode spaces such as U+2003 and U+00A0 included, and
// empty pieces are dropped. Letter case is kept. One invalid byte discards the whole value, even
// the good "courtyard" before it.
TEST(MapCheck, ReadsTheWantedSlugs) {
  const struct {
    std::optional<std::string_view> value;
    std::vector<std::string> wanted;
  } cases[] = {
      {std::nullopt, {}},
      {"", {}},
      {" , ,,\t", {}},
      {"valley, breakwater", {"valley", "breakwater"}},
      {"\u2003courtyard\u00a0,lantern_wilds\n", {"courtyard", "lantern_wilds"}},
      {"Valley", {"Valley"}},
      {"courtyard,\xff", {}},  // not UTF-8: as if unset
  };
  for (const auto& c : cases) EXPECT_EQ(map_check::wanted_slugs(c.value), c.wanted) << (c.value ? *c.value : "(unset)");
}

TEST(MapCheck, ChecksEveryMapWhenNoneIsWanted) {
  // An empty list asks for every map, which is not the same as a list of unknown names: that one
  // gives no cases, as the end of this test shows.
  const std::vector<Case> all = map_check::build_cases({});
  EXPECT_EQ(all.size(), 134u);
  const struct {
    MapId map;
    std::size_t cases;
  } per_map[] = {{MapId::Courtyard, 5}, {MapId::LanternWilds, 5}, {MapId::Breakwater, 12}, {MapId::NightShuttle, 12},
                 {MapId::Switchyard, 10}, {MapId::Valley, 10}};
  for (const auto& m : per_map) {
    EXPECT_EQ(std::count_if(all.begin(), all.end(), [&](const Case& c) { return c.map == m.map; }), static_cast<long>(m.cases))
        << maps::slug(m.map);
  }
  // The compact titles close the list, the last map's first.
  EXPECT_EQ(all[134 - 26], (Case{Theme::Classic, Mode::CompactTitle, MapId::LanternWilds}));
  // Index 108 holds the first of the 26 compact titles and 109 the next, so both the theme and the
  // map change between these two neighbours.
  EXPECT_EQ(all[134 - 25], (Case{Theme::Future, Mode::CompactTitle, MapId::Courtyard}));
  // Slugs are matched exactly. The capital V survives the parsing of the wanted list and then
  // matches no map.
  EXPECT_EQ(map_check::build_cases({"Valley"}).size(), 0u);
  EXPECT_EQ(map_check::build_cases({"none"}).size(), 0u);
}

TEST(MapCheck, TakesTheWantedMapsInMapOrder) {
  // Asked for in the reverse of map order on purpose. The 22 cases are Breakwater's 12 and
  // Valley's 10, and Breakwater still leads.
  const std::vector<Case> cases = map_check::build_cases({"valley", "breakwater"});
  ASSERT_EQ(cases.size(), 22u);
  EXPECT_EQ(cases.front().map, MapId::Breakwater);
  EXPECT_EQ(cases[12].map, MapId::Valley);
}

TEST(MapCheck, WalksCourtyardThroughItsFiveCases) {
  const std::vector<Case> cases = map_check::build_cases({"courtyard"});
  const std::vector<Case> wanted = {{Theme::Future, Mode::Title, MapId::Courtyard},
                                    {Theme::Future, Mode::Gameplay, MapId::Courtyard},
                                    {Theme::Future, Mode::Scoped, MapId::Courtyard},
                                    {Theme::Future, Mode::RestoredTitle, MapId::Courtyard},
                                    {Theme::Future, Mode::CompactTitle, MapId::Courtyard}};
  EXPECT_EQ(cases, wanted);
  std::vector<std::string> names;
  // Stills are numbered from 1 while the list is indexed from 0. Numbers are padded to two digits,
  // and a third digit is written out, as 100 shows. Underscores in a slug stay, while the words of
  // a mode are joined by hyphens.
  for (std::size_t i = 0; i < cases.size(); ++i) names.push_back(map_check::still_name(i + 1, cases[i]));
  EXPECT_EQ(names, (std::vector<std::string>{"01-courtyard-future-title.png", "02-courtyard-future-gameplay.png",
                                             "03-courtyard-future-scoped.png", "04-courtyard-future-restored-title.png",
                                             "05-courtyard-future-compact-title.png"}));
  EXPECT_EQ(map_check::still_name(100, {Theme::Classic, Mode::ScopedFar, MapId::NightShuttle}),
            "100-night_shuttle-classic-scoped-far.png");
}

TEST(MapCheck, PutsSwitchyardsCompactTitlesClassicFirst) {
  const std::vector<Case> cases = map_check::build_cases({"switchyard"});
  ASSERT_EQ(cases.size(), 10u);
  // Future's cases come first here and Classic's start at index 4, but the compact pair at the end
  // runs the other way round. Changing the order also changes the numbers in the stills' file
  // names.
  EXPECT_EQ(cases[3], (Case{Theme::Future, Mode::RestoredTitle, MapId::Switchyard}));
  EXPECT_EQ(cases[4], (Case{Theme::Classic, Mode::Title, MapId::Switchyard}));
  EXPECT_EQ(cases[8], (Case{Theme::Classic, Mode::CompactTitle, MapId::Switchyard}));
  EXPECT_EQ(cases[9], (Case{Theme::Future, Mode::CompactTitle, MapId::Switchyard}));
}

TEST(MapCheck, PosesTheFighterAtEachCasesMark) {
  const auto spawns = maps::spawn_pair(MapId::Switchyard);
  const map_check::Pose play = map_check::pose_for({Theme::Future, Mode::Gameplay, MapId::Switchyard});
  EXPECT_EQ(play.first, spawns[0]);
  EXPECT_EQ(play.rival, spawns[1]);
  // Switchyard's gameplay case looks at a fixed point of its own, while The Lock's looks 1.5 above
  // the rival's spawn. Scoped cases aim 1.45 above the rival's feet.
  EXPECT_EQ(play.target, glm::vec3(8.0f, 2.0f, 12.0f));
  const map_check::Pose lock = map_check::pose_for({Theme::Future, Mode::Gameplay, MapId::TheLock});
  EXPECT_EQ(lock.target, maps::spawn_pair(MapId::TheLock)[1] + glm::vec3(0.0f, 1.5f, 0.0f));
  const map_check::Pose scoped = map_check::pose_for({Theme::Future, Mode::Scoped, MapId::Switchyard});
  EXPECT_EQ(scoped.target, spawns[1] + glm::vec3(0.0f, 1.45f, 0.0f));
  const map_check::Pose far = map_check::pose_for({Theme::Classic, Mode::ScopedFar, MapId::Breakwater});
  // The far pose uses marks of its own in place of the spawns. They lie 4.5 apart in x and 105.5
  // in z, about 105.6 in all.
  EXPECT_EQ(far.first, glm::vec3(26.25f, 0.0f, -58.25f));
  EXPECT_EQ(far.rival, glm::vec3(30.75f, 0.0f, 47.25f));
  EXPECT_EQ(far.target, glm::vec3(30.75f, 1.45f, 47.25f));
  // A far scoped case on a map without such a pose ends the program; it does not fall back to the
  // spawns.
  EXPECT_DEATH(map_check::pose_for({Theme::Future, Mode::ScopedFar, MapId::Valley}), "far scoped cases have a pose");
}

TEST(MapCheck, LooksAlongTheFightersAxes) {
  const float pi = std::numbers::pi_v<float>;
  // Yaw 0 looks along -z and grows towards -x, so a target on +x gives -pi/2. Pitch is positive
  // upwards: 5 up and 5 ahead is pi/4. Both points are shifted by (1, 2, 3), so angles taken from
  // the target's position alone would fail.
  const struct {
    glm::vec3 to;
    float yaw, pitch;
  } cases[] = {{{0, 0, -5}, 0.0f, 0.0f}, {{5, 0, 0}, -pi / 2, 0.0f}, {{-5, 0, 0}, pi / 2, 0.0f}, {{0, 5, -5}, 0.0f, pi / 4}};
  for (const auto& c : cases) {
    const glm::vec2 look = map_check::look_angles(glm::vec3(1, 2, 3), glm::vec3(1, 2, 3) + c.to);
    EXPECT_NEAR(look.x, c.yaw, 1e-6f);
    EXPECT_NEAR(look.y, c.pitch, 1e-6f);
  }
}

TEST(MapCheck, ComparesTheWorldsCollisionWithTheMaps) {
  const world::Arena built = maps::build_arena(MapId::Switchyard);
  ASSERT_FALSE(built.boxes.empty());
  EXPECT_TRUE(map_check::same_arena(built, maps::build_arena(MapId::Switchyard)));
  EXPECT_FALSE(map_check::same_arena(built, maps::build_arena(MapId::Breakwater)));
  world::Arena moved = built;
  // One box top raised by a hundredth is already a different arena, so any tolerance in the
  // comparison has to be finer than that.
  moved.boxes.back().max.y += 0.01f;
  EXPECT_FALSE(map_check::same_arena(built, moved));
  world::Arena wider = built;
  wider.hx += 1.0f;
  EXPECT_FALSE(map_check::same_arena(built, wider));
  world::Arena nan = built;
  nan.hz = std::numeric_limits<float>::quiet_NaN();
  // The same object on both sides still differs, because NaN is unequal to itself. A comparison of
  // raw bytes, or a shortcut for equal addresses, would break this.
  EXPECT_FALSE(map_check::same_arena(nan, nan));
  world::Arena ramped = built;
  ramped.ramps.push_back({});
  EXPECT_FALSE(map_check::same_arena(built, ramped));
}

TEST(MapCheck, FitsTheFieldOfViewToTheMode) {
  // Half of a 45 degree angle's opening is scaled by 0.75 before going back to an angle: 2
  // atan(0.75) is about 1.287 radians. The scoped value starts from 5 degrees and comes to about
  // 0.131. The cases put the tolerance between 0.00005, which passes, and 0.001, which fails.
  const float open = 2.0f * std::atan(0.75f * std::tan(0.7853982f));
  const float scoped = 2.0f * std::atan(0.75f * std::tan(0.08726646f));
  const struct {
    float fov;
    Mode mode;
    bool ok;
  } cases[] = {{open, Mode::Title, true},          {open, Mode::Gameplay, true},   {open, Mode::CompactTitle, true},
               {open + 0.00005f, Mode::RestoredTitle, true}, {open + 0.001f, Mode::Title, false}, {open, Mode::Scoped, false},
               {scoped, Mode::Scoped, true},       {scoped, Mode::ScopedFar, true}, {scoped, Mode::Gameplay, false},
               {std::numeric_limits<float>::quiet_NaN(), Mode::Title, false}};
  for (const auto& c : cases) EXPECT_EQ(map_check::field_of_view_ok(c.fov, c.mode), c.ok) << c.fov;
}

// A measurement that passes for a title case of this map and theme, from which the tests below
// change single facts. The label is worked out from the map and the flag, so it also fits maps
// whose theme is fixed. The scope keeps its default.
map_check::Measured good_title(MapId map, Theme flag) {
  map_check::Measured m;
  m.selected = map;
  m.theme_flag = flag;
  m.simulation_map = map;
  m.collision_ok = true;
  m.menu_open = true;
  m.cameras_ok = true;
  m.ui_map = static_cast<std::uint8_t>(map);
  m.ui_theme_label = theme_label(map, flag);
  m.ui_title = true;
  m.world_entities = 120;
  m.rival_distance = 40.0f;
  return m;
}

// A missing key or a value that is not a bool throws, so a misspelt key fails the test and cannot
// pass for a false flag.
bool flag(const Value& row, const char* key) { return std::get<bool>(std::get<Object>(row.v).at(key).v); }

TEST(MapCheck, FailsARowOnAnyFactFlipped) {
  const Case title{Theme::Classic, Mode::Title, MapId::Switchyard};
  const map_check::Measured good = good_title(MapId::Switchyard, Theme::Classic);
  EXPECT_TRUE(flag(map_check::row(title, "01.png", good), "passed"));
  using Flip = void (*)(map_check::Measured&);
  // Each change must differ from the good row to prove anything: the label works because the base
  // is Classic, and the map number 3 only while Switchyard has another. The empty world has no
  // flag of its own and shows only in "passed".
  const struct {
    const char* name;
    Flip flip;
    const char* key;
  } cases[] = {
      {"other map selected", [](map_check::Measured& m) { m.selected = MapId::Breakwater; }, "selection_ok"},
      {"other theme", [](map_check::Measured& m) { m.theme_flag = Theme::Future; }, "selection_ok"},
      {"simulation elsewhere", [](map_check::Measured& m) { m.simulation_map = MapId::Valley; }, "simulation_ok"},
      {"collision", [](map_check::Measured& m) { m.collision_ok = false; }, "collision_ok"},
      {"menu closed", [](map_check::Measured& m) { m.menu_open = false; }, "menu_ok"},
      {"cameras", [](map_check::Measured& m) { m.cameras_ok = false; }, "cameras_ok"},
      {"ui map", [](map_check::Measured& m) { m.ui_map = 3; }, "ui_ok"},
      {"ui label", [](map_check::Measured& m) { m.ui_theme_label = "FUTURE"; }, "ui_ok"},
      {"ui not on the title", [](map_check::Measured& m) { m.ui_title = false; }, "ui_ok"},
      {"empty world", [](map_check::Measured& m) { m.world_entities = 0; }, "passed"},
  };
  for (const auto& c : cases) {
    // A fresh copy for each case, so that a failure comes from one changed fact and not from those
    // before it.
    map_check::Measured m = good;
    c.flip(m);
    const Value r = map_check::row(title, "01.png", m);
    EXPECT_FALSE(flag(r, c.key)) << c.name;
    EXPECT_FALSE(flag(r, "passed")) << c.name;
  }
}

TEST(MapCheck, HoldsTheScopeAndTheFixedThemes) {
  map_check::Measured play = good_title(MapId::Breakwater, Theme::Future);
  // Outside the title modes the menu has to be closed and the interface off its title, so the
  // title's good values are turned round here.
  play.menu_open = false;
  play.ui_title = false;
  const Case scoped{Theme::Future, Mode::ScopedFar, MapId::Breakwater};
  EXPECT_FALSE(flag(map_check::row(scoped, "x.png", play), "scope_ok"));
  play.first_scope = 2;
  EXPECT_TRUE(flag(map_check::row(scoped, "x.png", play), "passed"));
  // Courtyard shows FUTURE FIXED and lantern_wilds CLASSIC FIXED whatever the theme flag says.
  EXPECT_TRUE(flag(map_check::row({Theme::Future, Mode::Title, MapId::Courtyard}, "c.png", good_title(MapId::Courtyard, Theme::Classic)), "passed"));
  EXPECT_TRUE(
      flag(map_check::row({Theme::Classic, Mode::Title, MapId::LanternWilds}, "l.png", good_title(MapId::LanternWilds, Theme::Future)), "passed"));
  map_check::Measured far = good_title(MapId::Courtyard, Theme::Future);
  // JSON has no infinity, so the distance is written as null. The row still passes: the distance
  // is reported but not judged.
  far.rival_distance = std::numeric_limits<float>::infinity();
  const Value r = map_check::row({Theme::Future, Mode::Title, MapId::Courtyard}, "c.png", far);
  EXPECT_TRUE(std::holds_alternative<std::monostate>(std::get<Object>(r.v).at("rival_distance").v));
  EXPECT_TRUE(flag(r, "passed"));
}

// Map and theme are the same in every row, which leaves the mode, the entity count and the verdict
// as the only things that can change a report.
Value scene_row(const char* mode, std::uint64_t entities, bool passed = true) {
  Object o;
  o["mode"] = mode;
  o["map"] = "switchyard";
  o["theme"] = "FUTURE";
  o["world_entities"] = entities;
  o["passed"] = passed;
  o["file"] = "x.png";
  return o;
}

TEST(MapCheck, ReportsAllPassedOnlyWhenEveryPartHolds) {
  const Array good = {scene_row("title", 120), scene_row("restored-title", 120)};
  // A restored title must find a title row with the same entity count: 121 against 120 fails, and
  // a gameplay row does not stand in for the title. That flag ignores failed rows and missing
  // stills, which only bring down "all_passed". No rows for no cases counts as passed.
  const struct {
    const char* name;
    Array rows;
    std::size_t cases;
    bool saved;
    bool restored, all;
  } cases[] = {
      {"all good", good, 2, true, true, true},
      {"a still missing", good, 2, false, true, false},
      {"a row short", good, 3, true, true, false},
      {"a row failed", {scene_row("title", 120), scene_row("restored-title", 120, false)}, 2, true, true, false},
      {"the return rebuilt more", {scene_row("title", 120), scene_row("restored-title", 121)}, 2, true, false, false},
      {"no title to return to", {scene_row("gameplay", 120), scene_row("restored-title", 120)}, 2, true, false, false},
      {"no cases", {}, 0, true, true, true},
  };
  for (const auto& c : cases) {
    const Value out = map_check::report(c.rows, c.cases, c.saved);
    EXPECT_EQ(flag(out, "restored_scene_counts"), c.restored) << c.name;
    EXPECT_EQ(flag(out, "all_passed"), c.all) << c.name;
    // Counts the rows handed in, not the cases expected: "a row short" reports 2 although 3 were
    // due.
    EXPECT_EQ(std::get<std::uint64_t>(std::get<Object>(out.v).at("capture_count").v), c.rows.size()) << c.name;
  }
}

}  // namespace
