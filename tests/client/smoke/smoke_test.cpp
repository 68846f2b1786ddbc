// The smoke runs' rules: their scripts as step tables, the still names of the small windows, the respawn
// and intro state machines, the frame spread, the report records and the menu check's step.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "client/preferences/run_settings.h"
#include "client/smoke/checks.h"
#include "client/smoke/records.h"
#include "client/smoke/script.h"
#include "engine/ui_layout/node.h"
#include "engine/ui_layout/systems.h"

#include <cmath>

namespace {

using smoke::Op;
using smoke::Step;
using smoke::Variant;

// Walks the script in table order and resolves each still's name for the window size, so front()
// and back() of the result are the first and last stills taken.
std::vector<std::string> stills_of(Variant v, float w, float h) {
  std::vector<std::string> out;
  for (const Step& s : smoke::script(v))
    if (s.op == Op::Still) out.emplace_back(smoke::still_name(s, v, w, h));
  return out;
}

TEST(SmokeScript, EachTableRunsInFrameOrderAndEndsWithItsReport) {
  // Intro and Respawn are not in this list; their tests below drive functions that are given the
  // state or the countdown instead of a step table.
  for (Variant v : {Variant::Main, Variant::Settings, Variant::Hero, Variant::Skins, Variant::Practice}) {
    const auto steps = smoke::script(v);
    // An assertion that stops the test, because back() below is undefined on an empty table.
    ASSERT_FALSE(steps.empty());
    // Equal frames are allowed, since several steps may share one: frame 2930 of the main script
    // holds both PlaceDuel and Fire.
    for (std::size_t i = 1; i < steps.size(); ++i) EXPECT_LE(steps[i - 1].first, steps[i].first) << int(v) << " row " << i;
    for (const Step& s : steps) EXPECT_LE(s.first, s.last);
    EXPECT_EQ(steps.back().op, Op::Report) << int(v);
    // Together with the check on the last row, a count of one means that no report comes earlier
    // in the table.
    EXPECT_EQ(std::count_if(steps.begin(), steps.end(), [](const Step& s) { return s.op == Op::Report; }), 1);
    // Every still feeds one of the variant's keys.
    for (const Step& s : steps)
      if (s.op == Op::Still && v != Variant::Main) EXPECT_LT(s.key, smoke::check_keys(v).size()) << s.name;
  }
}

TEST(SmokeScript, ReportFramesAreThePartsFrames) {
  const struct {
    Variant v;
    std::uint32_t frame;
  } cases[] = {{Variant::Main, 4220}, {Variant::Settings, 1250}, {Variant::Hero, 480}, {Variant::Practice, 300},
               {Variant::Skins, 600}};
  // The last row is the report, so its first frame is the length of the run up to the report.
  for (const auto& c : cases) EXPECT_EQ(smoke::script(c.v).back().first, c.frame) << int(c.v);
}

TEST(SmokeScript, TheMainScriptTakesTwentyThreeStillsTheFirstOnFrame300) {
  const std::vector<std::string> names = stills_of(Variant::Main, 1600, 900);
  // The count is larger than the last name's prefix of 21, so the number in a name is not the
  // still's position in the list.
  ASSERT_EQ(names.size(), 23u);
  EXPECT_EQ(names.front(), "01-menu.png");
  EXPECT_EQ(names.back(), "21-after-draw.png");
  // A repeated name would collapse in the set and make it smaller than the list.
  EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), names.size());
  const auto at300 = smoke::steps_at(smoke::script(Variant::Main), 300);
  ASSERT_EQ(at300.size(), 1u);
  EXPECT_EQ(at300[0]->name, "01-menu.png");
  EXPECT_TRUE(smoke::steps_at(smoke::script(Variant::Main), 299).empty());
}

// Each paced window of the main script lies between the step that stages its moment and the one that reads it.
TEST(SmokeScript, PacedWindowsSitBetweenTheirStagingAndTheirReading) {
  // Collects the ops into a set, which drops their order within the frame; that is enough here,
  // where only membership is asked.
  const auto ops_at = [](std::uint32_t frame) {
    std::set<Op> ops;
    for (const Step* s : smoke::steps_at(smoke::script(Variant::Main), frame)) ops.insert(s->op);
    return ops;
  };
  const auto windows = smoke::paced_windows(Variant::Main);
  // The two windows are indexed below, so a wrong count has to stop the test first.
  ASSERT_EQ(windows.size(), 2u);
  EXPECT_TRUE(ops_at(windows[0].first - 1).contains(Op::Fire));
  EXPECT_TRUE(ops_at(windows[0].last).contains(Op::ParticleRequest));  // read as drawn, a frame later
  EXPECT_TRUE(ops_at(windows[1].first - 1).contains(Op::Timer));
  // This window is read on the frame after it closes, while the first is read on its own last
  // frame. Moving a step or a window edge by one frame breaks the pairing.
  EXPECT_TRUE(ops_at(windows[1].last + 1).contains(Op::QueueTimeoutDraw));
  EXPECT_TRUE(smoke::paced_windows(Variant::Settings).empty());
}

TEST(SmokeScript, RangesActOnEveryFrameOfTheirSpan) {
  const auto main = smoke::script(Variant::Main);
  const auto has = [&](std::uint32_t frame, Op op) {
    for (const Step* s : smoke::steps_at(main, frame))
      if (s->op == op) return true;
    return false;
  };
  // Both ends of a range are included: the crouch acts on frames 1820 to 1889, 70 frames in all,
  // and not on 1819 or 1890.
  EXPECT_FALSE(has(1819, Op::RivalCrouch));
  EXPECT_TRUE(has(1820, Op::RivalCrouch));
  EXPECT_TRUE(has(1889, Op::RivalCrouch));
  EXPECT_FALSE(has(1890, Op::RivalCrouch));
  EXPECT_TRUE(has(1949, Op::RivalVelocityZ));
  EXPECT_FALSE(has(1950, Op::RivalVelocityZ));
  // Steps of one frame keep the table's order: the duel placed before the fire press.
  const auto at2930 = smoke::steps_at(main, 2930);
  ASSERT_FALSE(at2930.empty());
  EXPECT_EQ(at2930.front()->op, Op::PlaceDuel);
  EXPECT_EQ(at2930.back()->op, Op::Fire);
}

TEST(SmokeScript, SmallWindowsTakeTheSecondNames) {
  // The size match has some slack: 960.9 by 539.1 still counts as 960x540, but 962 by 540 does
  // not. Hero works the other way round from the rest: its second name belongs to 1920x1080, and
  // 960x540 keeps the plain one.
  const struct {
    Variant v;
    float w, h;
    std::string first;
  } cases[] = {
      {Variant::Settings, 960, 540, "25-title-960x540.png"},  {Variant::Settings, 960.9f, 539.1f, "25-title-960x540.png"},
      {Variant::Settings, 962, 540, "25-title.png"},          {Variant::Settings, 1920, 1080, "25-title.png"},
      {Variant::Hero, 1920, 1080, "30-title-1920x1080.png"},  {Variant::Hero, 960, 540, "30-title.png"},
      {Variant::Practice, 960, 540, "42-practice-end-960x540.png"}, {Variant::Skins, 960, 540, "36-skins-960x540.png"},
  };
  for (const auto& c : cases) EXPECT_EQ(stills_of(c.v, c.w, c.h).front(), c.first) << c.w << "x" << c.h;
  // Stills without a second name keep their one name.
  const std::vector<std::string> skins = stills_of(Variant::Skins, 960, 540);
  EXPECT_EQ(skins.back(), "38-peer-skin.png");
  EXPECT_EQ(stills_of(Variant::Settings, 960, 540).size(), 17u);
}

// Flags are added and never cleared, so each expectation shows the new flag winning over all those
// set before it. From strongest to weakest the order is Hero, Respawn, Skins, Intro, Practice,
// Settings, with Main when none of them is set.
TEST(SmokeScript, VariantsDispatchInTheirOrder) {
  Settings s;
  s.check_dir = "out";
  EXPECT_EQ(smoke::variant_of(s), Variant::Main);
  s.smoke_settings = true;
  EXPECT_EQ(smoke::variant_of(s), Variant::Settings);
  s.smoke_practice = true;
  EXPECT_EQ(smoke::variant_of(s), Variant::Practice);
  s.intro_check = true;
  EXPECT_EQ(smoke::variant_of(s), Variant::Intro);
  s.smoke_skins = true;
  EXPECT_EQ(smoke::variant_of(s), Variant::Skins);
  s.smoke_respawn = true;
  EXPECT_EQ(smoke::variant_of(s), Variant::Respawn);
  s.smoke_hero = true;
  EXPECT_EQ(smoke::variant_of(s), Variant::Hero);
  EXPECT_TRUE(smoke::smoke_active(s));
  s.check_run = true;  // a scene check run has systems of its own
  // The check run wins even though all the smoke flags above are still on.
  EXPECT_FALSE(smoke::smoke_active(s));
  Settings none;
  EXPECT_FALSE(smoke::smoke_active(none));
}

TEST(SmokeRespawn, StagesFollowTheCountdownAndTheRespawn) {
  // The state carries over from row to row, so the rows only make sense in this order.
  smoke::RespawnShots shots;
  const struct {
    std::uint32_t frame;
    // The seconds left to the respawn. An empty value means no countdown is running, which is true
    // both before the fall (frame 1, stage 0) and after the return (frame 8, stage 4).
    std::optional<float> wait;
    std::uint8_t stage;
    std::optional<std::string_view> still;
    bool report;
  } rows[] = {
      {1, std::nullopt, 0, std::nullopt, false},   {2, 3.0f, 1, std::nullopt, false},
      {3, 2.8f, 1, std::nullopt, false},           {4, 2.7f, 2, smoke::RESPAWN_STILLS[0], false},
      {5, 1.6f, 2, std::nullopt, false},           {6, 1.5f, 3, smoke::RESPAWN_STILLS[1], false},
      {7, 0.0f, 3, std::nullopt, false},           {8, std::nullopt, 4, std::nullopt, false},
      {37, std::nullopt, 4, std::nullopt, false},  {38, std::nullopt, 5, smoke::RESPAWN_STILLS[2], false},
      {67, std::nullopt, 5, std::nullopt, false},  {68, std::nullopt, 5, std::nullopt, true},
  };
  for (const auto& r : rows) {
    // The first still is due once the wait is down to 2.7 and the second at 1.5; 2.8 and 1.6 are
    // still too early. The fighter is back on frame 8, so the third still comes 30 frames later on
    // 38, and the report another 30 later on 68.
    const smoke::RespawnStep step = smoke::respawn_step(shots, r.frame, r.wait);
    EXPECT_EQ(shots.stage, r.stage) << r.frame;
    EXPECT_EQ(step.still, r.still) << r.frame;
    EXPECT_EQ(step.report, r.report) << r.frame;
  }
}

// A countdown that vanishes at stage 1 jumps straight to stage 4, without the two countdown
// stills. The frame of the return, 11, becomes the mark that the later waits count from.
TEST(SmokeRespawn, AFighterUpBeforeTheStillsSkipsToTheMarks) {
  smoke::RespawnShots shots;
  smoke::respawn_step(shots, 10, 3.0f);
  smoke::respawn_step(shots, 11, std::nullopt);
  EXPECT_EQ(shots.stage, 4);
  EXPECT_EQ(shots.first_mark, 11u);
}

TEST(SmokeIntro, TheCoverHoldsFadesAndGoes) {
  // In states 0, 1 and 3 the times do not matter: five seconds after the start, state 1 still
  // covers fully and the other two not at all.
  EXPECT_EQ(smoke::intro_cover(1, 0.0f, 5.0f), 1.0f);
  EXPECT_EQ(smoke::intro_cover(0, 0.0f, 5.0f), 0.0f);
  EXPECT_EQ(smoke::intro_cover(3, 0.0f, 5.0f), 0.0f);
  EXPECT_EQ(smoke::intro_cover(2, 1.0f, 1.0f), 1.0f);
  // The fade takes 1.2 from its start at 1.0, so at 1.6 it is halfway: 1 - 0.6 / 1.2 = 0.5.
  // Rounding in the subtraction calls for the tolerant comparison.
  EXPECT_FLOAT_EQ(smoke::intro_cover(2, 1.0f, 1.6f), 0.5f);
  EXPECT_EQ(smoke::intro_cover(2, 1.0f, 2.2f), 0.0f);
}

TEST(SmokeIntro, PassesOnlyOnHoldFadeAndClear) {
  // Only the fourth field varies between shots, so the verdict turns on the cover values and on
  // how many shots there are.
  const auto shots = [](std::vector<float> terminals) {
    std::vector<smoke::IntroShot> out;
    for (float t : terminals) out.push_back(smoke::IntroShot{"x.png", "Active", 0.0f, t, 0.0f});
    return out;
  };
  // A pass takes exactly three shots: full cover, something strictly between, then none. A middle
  // value of 1.0 or 0.0 means the fade was not caught, and a fourth shot fails the run even when
  // the first three are right.
  const struct {
    std::vector<float> terminals;
    bool passed;
  } cases[] = {
      {{1.0f, 0.5f, 0.0f}, true}, {{1.0f, 0.0f, 0.0f}, false}, {{1.0f, 1.0f, 0.0f}, false},
      {{0.9f, 0.5f, 0.0f}, false}, {{1.0f, 0.5f, 0.1f}, false}, {{1.0f, 0.5f}, false},
      {{1.0f, 0.5f, 0.0f, 0.0f}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(smoke::intro_passed(shots(c.terminals)), c.passed) << c.terminals.size();
}

TEST(SmokeNumbers, FrameSpreadTakesItsIndexes) {
  // The samples come unsorted, so the function has to order them before it picks by index. For an
  // even count the median is the upper of the two middle values, not their mean.
  const smoke::Spread four = smoke::frame_spread({4.0f, 1.0f, 3.0f, 2.0f});
  EXPECT_EQ(four.median, 3.0f);  // the third smallest of four
  EXPECT_EQ(four.p95, 4.0f);
  EXPECT_EQ(four.worst, 4.0f);
  // No frames gives zeros, where picking by index would read outside the list.
  const smoke::Spread none = smoke::frame_spread({});
  EXPECT_EQ(none.median, 0.0f);
  EXPECT_EQ(none.worst, 0.0f);
  std::vector<float> hundred;
  for (int i = 100; i >= 1; --i) hundred.push_back(static_cast<float>(i));
  const smoke::Spread h = smoke::frame_spread(hundred);
  // Sorted, the values run from 1 to 100, so index 50 holds 51 and index 95 holds 96.
  EXPECT_EQ(h.median, 51.0f);
  EXPECT_EQ(h.p95, 96.0f);
  EXPECT_EQ(h.worst, 100.0f);
}

TEST(SmokeRecords, TheMainReportFailsOnAnyOneFlagOrAMissingStill) {
  smoke::Smoke all;
  bool* flags[] = {&all.movement, &all.scope, &all.shot, &all.reload, &all.hidden_models, &all.hologram_hidden,
                   &all.particles_visible, &all.surface_marks_visible, &all.final_result_clean, &all.timeout_draw_clean,
                   &all.draw_restarted};
  for (bool* f : flags) *f = true;
  // Digs the single verdict out of the report. Both at() and std::get throw on a missing key or
  // another type, so a changed record layout fails the test too.
  const auto passed = [](const smoke::Smoke& s, bool stills) {
    const report_json::Value r = smoke::main_report(s, stills, {}, {}, glm::vec3(0.0f), 4220, 9);
    return std::get<bool>(std::get<report_json::Object>(r.v).at("all_passed").v);
  };
  EXPECT_TRUE(passed(all, true));
  EXPECT_FALSE(passed(all, false));
  for (std::size_t i = 0; i < std::size(flags); ++i) {
    smoke::Smoke one = all;
    // The pointers in flags lead into `all`, so the copy needs a list of its own. Both lists must
    // keep the same fields in the same order: a shorter one here would be indexed past its end.
    bool* fields[] = {&one.movement, &one.scope, &one.shot, &one.reload, &one.hidden_models, &one.hologram_hidden,
                      &one.particles_visible, &one.surface_marks_visible, &one.final_result_clean, &one.timeout_draw_clean,
                      &one.draw_restarted};
    *fields[i] = false;
    EXPECT_FALSE(passed(one, true)) << i;
  }
}

TEST(SmokeRecords, ConfigAndPerformanceKeys) {
  Settings s;
  s.benchmark = true;
  // JSON has no NaN, so a width that is not finite must come out as null, which is checked on
  // window[0] below.
  s.window_width = std::numeric_limits<float>::quiet_NaN();
  // Without an adapter the key stays in the record with a null value, so readers always find the
  // same keys.
  const report_json::Value config = smoke::config_record(s, nullptr);
  const auto& o = std::get<report_json::Object>(config.v);
  std::vector<std::string> keys;
  for (const auto& [k, v] : o) keys.push_back(k);
  // The comparison is exact, so adding or renaming a config key means changing this list; it is
  // sorted because the object is walked in key order.
  EXPECT_EQ(keys, (std::vector<std::string>{"adapter", "anti_aliasing", "benchmark", "fullscreen", "look", "map",
                                            "menu_look", "reflections", "shadows", "theme", "vsync", "window"}));
  EXPECT_TRUE(std::get<bool>(o.at("benchmark").v));
  EXPECT_TRUE(std::holds_alternative<std::monostate>(o.at("adapter").v));
  const auto& window = std::get<report_json::Array>(o.at("window").v);
  EXPECT_TRUE(std::holds_alternative<std::monostate>(window[0].v));

  smoke::FrameStats stats;
  // The mean frame is 25 ms, so the average is 1000 / 25 = 40 fps. Eight changed texts over four
  // frames make 2 per frame, and the median takes the upper middle value, 30.
  stats.frame_ms = {10.0f, 20.0f, 30.0f, 40.0f};
  stats.changed_texts = 8;
  const report_json::Value performance = smoke::performance_record(stats);
  const auto& p = std::get<report_json::Object>(performance.v);
  EXPECT_DOUBLE_EQ(std::get<double>(p.at("average_fps").v), 40.0);
  EXPECT_DOUBLE_EQ(std::get<double>(p.at("changed_text_per_frame").v), 2.0);
  EXPECT_DOUBLE_EQ(std::get<double>(p.at("median_ms").v), 30.0);
  EXPECT_EQ(std::get<std::string>(p.at("clock").v), "real");
  EXPECT_EQ(std::get<std::uint64_t>(p.at("frames").v), 4u);

  // The llvmpipe renderer runs on the processor, hence the device type Cpu. The driver joins the
  // second and third strings with a space and drops the trailing blank.
  render::AdapterInfo adapter{"llvmpipe (LLVM 15.0.6, 256 bits)", "Mesa", "4.5 (Core Profile) Mesa 22.3.6 "};
  const report_json::Value record = smoke::adapter_record(adapter);
  const auto& a = std::get<report_json::Object>(record.v);
  EXPECT_EQ(std::get<std::string>(a.at("device_type").v), "Cpu");
  EXPECT_EQ(std::get<std::string>(a.at("backend").v), "Gl");
  EXPECT_EQ(std::get<std::string>(a.at("driver").v), "Mesa 4.5 (Core Profile) Mesa 22.3.6");
}

TEST(SmokeRecords, ThemeRule) {
  Settings s;
  // Switchyard follows the theme setting, while the other two rows go against it: Courtyard is not
  // classic although Classic is set, and LanternWilds is classic although Future is set.
  const struct {
    MapId map;
    Theme theme;
    bool classic;
  } cases[] = {{MapId::Courtyard, Theme::Classic, false}, {MapId::LanternWilds, Theme::Future, true},
               {MapId::Switchyard, Theme::Classic, true}, {MapId::Switchyard, Theme::Future, false}};
  for (const auto& c : cases) {
    s.map = c.map;
    s.theme = c.theme;
    EXPECT_EQ(smoke::classic_theme(s), c.classic) << int(c.map);
  }
}

TEST(MenuCheck, WaitsForPlayAndTheAdapterThenGivesUp) {
  // The first frame waits even when both conditions hold, and from the second on a report needs
  // both. Frame 1799 still waits for a missing one; 1800 gives up, whichever is missing.
  const struct {
    std::uint32_t counter;
    bool play, adapter;
    smoke::MenuStep step;
  } cases[] = {
      {1, true, true, smoke::MenuStep::Wait},     {2, true, true, smoke::MenuStep::Report},
      {2, false, true, smoke::MenuStep::Wait},    {500, true, false, smoke::MenuStep::Wait},
      {1799, false, true, smoke::MenuStep::Wait}, {1800, false, true, smoke::MenuStep::GiveUp},
      {1800, true, false, smoke::MenuStep::GiveUp},
  };
  for (const auto& c : cases) EXPECT_EQ(smoke::menu_step(c.counter, c.play, c.adapter), c.step) << c.counter;
}

// The menu check counts the title's "PLAY" only when the interface drew it, wholly on the surface.
TEST(MenuCheck, PlayCountsOnlyWhenDrawnInView) {
  ecs::World world;
  ui_layout::insert_ui_resources(world);
  // One interface frame: layout comes before drawing, and the question is asked last because it
  // reads what was drawn.
  const auto frame = [&] {
    ui_layout::layout(world);
    ui_layout::draw(world);
    world.increment_change_tick();
    return smoke::play_drawn(world);
  };
  EXPECT_FALSE(frame());
  ui_layout::Style button;
  button.width = ui_layout::px(200);
  button.height = ui_layout::px(40);
  const ecs::Entity play = world.spawn(ui_layout::Node{button}, ui_layout::Text{"PLAY", 17});
  EXPECT_TRUE(frame());
  world.insert(play, ui_layout::Visible{ui_layout::Visibility::Hidden});  // the menu not drawn
  EXPECT_FALSE(frame());
  // Shown again, so that the next failure can only come from the position.
  world.insert(play, ui_layout::Visible{ui_layout::Visibility::Inherited});
  ui_layout::Style away = button;  // laid out past the window's edge
  away.position = ui_layout::Position::Absolute;
  away.left = ui_layout::px(-4000);
  world.get_mut<ui_layout::Node>(play).bypass().style = away;
  EXPECT_FALSE(frame());
  // Back in view, so only the words differ now: a text that merely begins with PLAY does not
  // count.
  world.get_mut<ui_layout::Node>(play).bypass().style = button;
  world.get_mut<ui_layout::Text>(play).bypass().text = "PLAY AGAIN";
  EXPECT_FALSE(frame());
}

// The survival check's verdict is the game's run: ended, with a drone downed and a finite time.
TEST(SurvivalCheck, PassesOnlyOnAnEndedRunThatDownedADrone) {
  const auto run = [](std::uint8_t over, std::uint32_t kills, float time) {
    survival::Run r;
    r.over = over;
    r.kills = kills;
    r.final_time = time;
    return r;
  };
  // A time of zero passes, since the time only has to be finite.
  EXPECT_TRUE(smoke::survival_passed(run(1, 1, 0.0f)));
  EXPECT_TRUE(smoke::survival_passed(run(1, 3, 12.5f)));
  EXPECT_FALSE(smoke::survival_passed(run(1, 0, 12.5f)));  // nobody downed
  EXPECT_FALSE(smoke::survival_passed(run(0, 1, 12.5f)));  // the run never ended
  // The run ended with a kill, so NaN alone fails it.
  EXPECT_FALSE(smoke::survival_passed(run(1, 1, NAN)));
}

// The survival check's script counts frames: on the check clock its frame 24 falls on the same step of
// the run however slowly the frames draw. Without the option the clock is the measured one.
TEST(SurvivalCheck, RunsOnTheCheckClock) {
  for (const bool check : {true, false}) {
    ecs::App app;
    Settings settings;
    if (check) settings.survival_check_dir = std::filesystem::temp_directory_path() / "vantor_survival_clock";
    app.insert_resource(settings);
    // Settings go in first, and no update follows, so the clock must already be chosen during the
    // install.
    smoke::install_checks(app);
    // An empty manual step leaves the measured clock in charge; with the option set, each frame
    // advances by CHECK_FRAME_TIME.
    const std::optional<ecs::Duration> wanted = check ? std::optional(ecs::CHECK_FRAME_TIME) : std::nullopt;
    EXPECT_EQ(app.world().resource<ecs::TimeUpdateStrategy>().manual, wanted) << check;
  }
}

}  // namespace
