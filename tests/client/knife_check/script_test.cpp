// The knife check's rules: the script and its stills as tables, the rival's place, the still entries,
// the lookup of an entry by its still and the verdict with one fact flipped at a time.
#include "client/knife_check/script.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

namespace {

using report_json::Object;
using report_json::Value;

TEST(KnifeScript, StillsAreTwentyInOrderTakenAtTheirScriptTimes) {
  std::set<std::string_view> names;
  std::uint32_t previous = 0;
  for (const knife_check::Still& still : knife_check::STILLS) {
    // Counting from 0 with a strict comparison rules out a still at 0 and two stills at one time.
    // Either would make the lookups below ambiguous.
    EXPECT_GT(still.d, previous) << still.name;
    previous = still.d;
    names.insert(still.name);
    // Compares addresses: the lookup returns a pointer into the table itself, not to an equal
    // copy.
    EXPECT_EQ(knife_check::still_at(still.d), &still);
  }
  // A set drops repeats, so 20 names left means none is shared. Two stills with one name would
  // write the same picture file.
  EXPECT_EQ(names.size(), 20u);
  EXPECT_EQ(*names.begin(), "01-rifle");
  EXPECT_EQ(knife_check::still_at(0), nullptr);
  EXPECT_EQ(knife_check::still_at(385), nullptr);
  // All stills before the report may be written: the last is at frame 504.
  EXPECT_LT(knife_check::SCRIPT_START + knife_check::STILLS.back().d, knife_check::REPORT_FROM);
}

TEST(KnifeScript, TheStillsFallWhereTheScriptSaysAfterTheirInputs) {
  // The lambda returns a value, so it cannot use a fatal assertion. For an unknown name it records
  // a failure and returns 0, which is no still's time, so the comparison fails as well.
  const auto d_of = [](std::string_view name) {
    for (const knife_check::Still& still : knife_check::STILLS)
      if (still.name == name) return still.d;
    ADD_FAILURE() << name;
    return 0u;
  };
  // Scans all steps of the frame, since the table may hold more than one for the same time.
  const auto step_at = [](std::uint32_t d, knife_check::Input input) {
    for (const knife_check::Step& step : knife_check::steps_at(d))
      if (step.input == input) return true;
    return false;
  };
  EXPECT_TRUE(step_at(40, knife_check::Input::Knife));
  EXPECT_EQ(d_of("02-swap-050ms"), 43u);  // 3 frames, 50 ms after the knife button
  EXPECT_EQ(d_of("03-swap-133ms"), 48u);  // 8 frames, 133 ms
  EXPECT_TRUE(step_at(90, knife_check::Input::Fire));
  EXPECT_TRUE(step_at(134, knife_check::Input::Pitch));
  EXPECT_EQ(d_of("08-throw-back"), 135u);  // one frame after the look turns down
  EXPECT_TRUE(step_at(140, knife_check::Input::Fire));
  EXPECT_EQ(d_of("09-knife-stuck"), 170u);  // 30 frames after the second throw
  EXPECT_TRUE(step_at(180, knife_check::Input::Knife));
  EXPECT_TRUE(step_at(240, knife_check::Input::Pitch));
  EXPECT_FLOAT_EQ(knife_check::steps_at(134).front().pitch, -0.42f);
  EXPECT_FLOAT_EQ(knife_check::steps_at(240).front().pitch, 0.0f);
  EXPECT_TRUE(knife_check::steps_at(41).empty());
}

TEST(KnifeScript, TheRivalStandsAheadAndLeftFacingThePlayerThenInProfile) {
  simulation::Fighter local;
  local.feet = {10.0f, 1.0f, 5.0f};
  local.yaw = 0.0f;  // facing -Z, +X on the right
  // With yaw 0 the rival stands 2.2 m ahead along -Z (5 - 2.2 = 2.8) and 0.7 m to the left (10 -
  // 0.7 = 9.3), at the same height. A yaw of pi turns him back towards the player.
  const knife_check::RivalPlace facing = knife_check::rival_place(local, 300);
  EXPECT_NEAR(facing.feet.x, 9.3f, 1e-5f);
  EXPECT_NEAR(facing.feet.y, 1.0f, 1e-5f);
  EXPECT_NEAR(facing.feet.z, 2.8f, 1e-5f);
  EXPECT_NEAR(facing.yaw, 3.1415927f, 1e-6f);
  // 329 is the last frame facing the player. From 330 he is turned by a quarter and seen from the
  // side.
  EXPECT_NEAR(knife_check::rival_place(local, 329).yaw, 3.1415927f, 1e-6f);
  EXPECT_NEAR(knife_check::rival_place(local, 330).yaw, -1.5707964f, 1e-6f);
  local.yaw = -1.5707964f;  // facing +X
  // The offsets turn with the player. Facing +X, ahead is +X (10 + 2.2 = 12.2) and left is -Z (5 -
  // 0.7 = 4.3).
  const knife_check::RivalPlace turned = knife_check::rival_place(local, 250);
  EXPECT_NEAR(turned.feet.x, 12.2f, 1e-5f);
  EXPECT_NEAR(turned.feet.z, 4.3f, 1e-5f);
}

TEST(KnifeEntries, AnEntryReadsTheLocalFightersKnifeAndTheWorldsMarks) {
  simulation::Simulation sim;
  sim.fighters[0].knife_out = true;
  sim.fighters[0].swap_timer = 0.1f;
  sim.fighters[0].throw_cooldown = 0.25f;
  sim.fighters[0].knives_thrown = 2;
  // The other fighter gets a different count, so reading the wrong one would write 7 instead of 2.
  sim.fighters[1].knives_thrown = 7;
  sim.knife_marks.resize(1);
  // Compares the whole text, which also pins the sorted keys and the float widened to double: 0.1f
  // is written as 0.10000000149011612.
  const std::string text = report_json::write(knife_check::still_entry("09-knife-stuck.png", sim));
  EXPECT_EQ(text,
            "{\n  \"draw\": 0.10000000149011612,\n  \"file\": \"09-knife-stuck.png\",\n  \"knife_marks\": 1,\n"
            "  \"knife_out\": true,\n  \"knife_serial\": 2,\n  \"throw_cycle\": 0.25\n}");
}

// The serial is only a tag telling the entries apart. As an int it is stored as signed 64 bit,
// which is the type the lookup test reads back.
Value entry(std::string file, int serial) {
  Object o;
  o["file"] = std::move(file);
  o["knife_serial"] = serial;
  return o;
}

TEST(KnifeEntries, FindStillEntryTakesTheFirstWhoseFileIsTheNameAndPng) {
  Object no_file;
  no_file["knife_serial"] = 1;
  Object number_file;
  number_file["file"] = 3;
  // The three unusable values come first, so the search has to step over a value that is no
  // object, a missing file and a file that is a number before it reaches a match. The two entries
  // for "01-rifle" carry 1 and 2 to show that the first wins.
  const std::vector<Value> entries = {Value(true),           no_file, number_file, entry("01-rifle.png", 1),
                                      entry("01-rifle.png", 2), entry("02-swap-050ms.png", 3), entry("1-rifle.png", 4)};
  struct Case {
    const char* name;
    int found;  // the entry's serial; 0 for none
  };
  // Near misses guard against matching by part: "01-rifl" is only a beginning, "1-rifle" must not
  // find "01-rifle.png", and "01-rifle.png" would need a file ending in ".png.png".
  const Case cases[] = {{"01-rifle", 1},     {"02-swap-050ms", 3}, {"1-rifle", 4},  {"01-rifle.png", 0},
                        {"01-rifl", 0},      {"01-rifle.pn", 0},   {"", 0},         {"03-swap-133ms", 0}};
  for (const Case& c : cases) {
    const Value* found = knife_check::find_still_entry(entries, c.name);
    if (c.found == 0) {
      EXPECT_EQ(found, nullptr) << c.name;
      continue;
    }
    ASSERT_NE(found, nullptr) << c.name;
    EXPECT_EQ(std::get<std::int64_t>(std::get<Object>(found->v).at("knife_serial").v), c.found) << c.name;
  }
  EXPECT_EQ(knife_check::find_still_entry({}, "01-rifle"), nullptr);
}

// The entries of a run in which every knife did what the script asked.
struct GoodRun {
  std::vector<std::string> files;
  std::vector<Value> states;
  GoodRun() {
    for (const knife_check::Still& still : knife_check::STILLS) {
      Object o;
      o["file"] = std::string(still.name) + ".png";
      // The knife is out from its button at 40 until the button at 180 brings the rifle back.
      o["knife_out"] = still.d >= 40 && still.d < 180;
      o["draw"] = 0.0f;
      o["throw_cycle"] = 0.0f;
      o["knife_serial"] = std::uint64_t{still.d >= 135 ? 2u : still.d >= 94 ? 1u : 0u};
      o["knife_marks"] = std::uint64_t{still.d >= 170 ? 1u : 0u};
      // Still 08 is taken at 135, where the line above already gives 2. The second throw is asked
      // for only at 140, so the count goes back to 1 here.
      if (still.name == "08-throw-back") o["knife_serial"] = std::uint64_t{1};
      // The name must be copied out before the object is moved into `states` on the next line.
      files.push_back(std::get<std::string>(o["file"].v));
      states.push_back(std::move(o));
    }
  }
  // Gives write access to an entry in place. The cast is allowed because `states` itself is not
  // const. The name must be present, as a null result would be dereferenced.
  Object& of(std::string_view name) {
    return std::get<Object>(const_cast<Value*>(knife_check::find_still_entry(states, name))->v);
  }
};

TEST(KnifeVerdict, PassesWhenEveryCheckedStillHoldsAndFailsWithAnyOneFactFlipped) {
  EXPECT_TRUE(knife_check::passed(true, GoodRun().files, GoodRun().states));
  EXPECT_FALSE(knife_check::passed(false, GoodRun().files, GoodRun().states));  // a still never reached the disk
  struct Flip {
    const char* what;
    void (*apply)(GoodRun&);
  };
  // Some flips change only the type: a draw of integer 0 or a serial of 1.0 must fail although the
  // number looks right. The two that go by index rely on table order: index 10 is the eleventh
  // still and index 3 the fourth.
  const Flip flips[] = {
      {"nineteen stills", [](GoodRun& r) { r.files.pop_back(); }},
      {"knife not out", [](GoodRun& r) { r.of("04-knife-held")["knife_out"] = false; }},
      {"still drawing", [](GoodRun& r) { r.of("04-knife-held")["draw"] = 0.05f; }},
      {"draw of another type", [](GoodRun& r) { r.of("04-knife-held")["draw"] = 0; }},
      {"no throw yet", [](GoodRun& r) { r.of("08-throw-back")["knife_serial"] = std::uint64_t{0}; }},
      {"serial as a number", [](GoodRun& r) { r.of("08-throw-back")["knife_serial"] = 1.0; }},
      {"one throw only", [](GoodRun& r) { r.of("09-knife-stuck")["knife_serial"] = std::uint64_t{1}; }},
      {"nothing stuck", [](GoodRun& r) { r.of("09-knife-stuck")["knife_marks"] = std::uint64_t{0}; }},
      {"rifle not back", [](GoodRun& r) { r.of("11-rifle-back")["knife_out"] = true; }},
      {"rifle back missing", [](GoodRun& r) { std::get<Object>(r.states[10].v)["file"] = "11-rifle-gone.png"; }},
      {"entry not an object", [](GoodRun& r) { r.states[3] = Value("04-knife-held.png"); }},
  };
  for (const Flip& f : flips) {
    // A new run for each flip keeps the changes from adding up, so a failure belongs to that one
    // fact.
    GoodRun run;
    f.apply(run);
    EXPECT_FALSE(knife_check::passed(true, run.files, run.states)) << f.what;
  }
}

}  // namespace
