/*
 * Checks the scripted theme run in two layers. The larger part calls its rules directly: the step
 * plan, the still names, the camera, sun, city and label checks, and the final report.
 * look_camera, good_suns and run_of_stages build values that pass, and the tests then change one
 * thing and expect a failure, so a failing row points at one rule. The last tests drive
 * theme_check::run on a bare app, with its resources set by hand to reach the report step without
 * playing the steps before it.
 */
#include "client/theme_check/theme_check.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "client/midnight/environment.h"
#include "client/preferences/run_settings.h"
#include "client/view/records.h"

namespace {

using report_json::Array;
using report_json::Object;
using report_json::Value;
using theme_check::StepPlan;
using ui::ActionKind;

// The script repeats every 320 steps: presses fall at 300 + 320k for k from 0 to 8, and the
// sampled records at 200, 520 and 3080 fit 200 + 320k. Stage two is thus taken 220 steps after the
// press at 300. The theme action is released 15 steps ahead of its press, as 285 and 2205 show for
// 300 and 2220.
TEST(ThemeCheck, ScriptsItsPressesStagesAndClosingInFixedSteps) {
  const struct {
    std::uint32_t step;
    std::optional<ActionKind> release, press;
    bool record;
  } cases[] = {
      {1, {}, {}, false},
      {200, {}, {}, true},
      {285, ActionKind::CycleTheme, {}, false},
      {300, {}, ActionKind::CycleTheme, false},
      {520, {}, {}, true},
      {1580, {}, ActionKind::CycleReflections, false},
      {1900, {}, ActionKind::CycleReflections, false},
      {2205, ActionKind::CycleTheme, {}, false},
      {2860, {}, ActionKind::CycleReflections, false},
      {3080, {}, {}, true},
      {3400, {}, {}, false},
  };
  for (const auto& c : cases) {
    const StepPlan p = theme_check::plan(c.step);
    EXPECT_EQ(p.release, c.release) << c.step;
    EXPECT_EQ(p.press, c.press) << c.step;
    EXPECT_EQ(p.record, c.record) << c.step;
  }
  std::vector<std::uint32_t> presses, records;
  // Walking the whole range catches an extra press or record between the sampled steps.
  for (std::uint32_t step = 1; step <= 4000; ++step) {
    const StepPlan p = theme_check::plan(step);
    if (p.press) presses.push_back(step);
    if (p.record) records.push_back(step);
  }
  EXPECT_EQ(presses, (std::vector<std::uint32_t>{300, 620, 940, 1260, 1580, 1900, 2220, 2540, 2860}));
  EXPECT_EQ(records.size(), theme_check::STAGE_COUNT);
  EXPECT_TRUE(theme_check::plan(3110).show_match);
  EXPECT_TRUE(theme_check::plan(3140).open_menu);
  EXPECT_TRUE(theme_check::plan(3190).paused_still);
  // Both sides of the boundary are pinned: no report at 3319, a report at 3320.
  EXPECT_FALSE(theme_check::plan(3319).report);
  EXPECT_TRUE(theme_check::plan(3320).report);
}

// The names replay the presses: four theme changes alternate the first five stages, two reflection
// changes go from HIGH through LOW to OFF, two theme changes visit CLASSIC and return with OFF
// kept, and the last reflection change wraps to HIGH. The index counts from zero while the file
// name counts from one in two digits, so index 9 gives 10.
TEST(ThemeCheck, NamesEachStillAfterTheSettingsInForce) {
  std::vector<std::string> names;
  for (std::size_t i = 0; i < theme_check::STAGE_COUNT; ++i)
    names.push_back(theme_check::still_name(i, theme_check::STAGES[i].theme, theme_check::STAGES[i].reflections));
  EXPECT_EQ(names, (std::vector<std::string>{"01-FUTURE-HIGH.png", "02-CLASSIC-HIGH.png", "03-FUTURE-HIGH.png", "04-CLASSIC-HIGH.png",
                                             "05-FUTURE-HIGH.png", "06-FUTURE-LOW.png", "07-FUTURE-OFF.png", "08-CLASSIC-OFF.png",
                                             "09-FUTURE-OFF.png", "10-FUTURE-HIGH.png"}));
  // A run that starts in CLASSIC names its stills after what it finds.
  EXPECT_EQ(theme_check::still_name(0, Theme::Classic, Quality::High), "01-CLASSIC-HIGH.png");
}

// The cameras as the client's look builds them for the settings.
render::Camera look_camera(bool world, Theme theme, Quality aa, Quality reflections) {
  const bool classic = theme == Theme::Classic;
  const midnight::CameraEffects e = midnight::camera_effects(classic, aa, reflections);
  render::Camera c;
  c.hdr = !classic;
  c.msaa_samples = e.samples;
  if (world) {
    c.bloom = e.world_bloom;
    c.reflections = e.world_reflections;
    c.prepasses.depth = c.prepasses.deferred = !classic;
    // In CLASSIC the world camera tonemaps and writes its own picture, in FUTURE it does neither.
    // The check refuses a FUTURE camera with just one of the two fields changed, as two rows of
    // the failing test show.
    c.tonemapping = classic ? render::Tonemapping::TonyMcMapface : render::Tonemapping::None;
    c.output = classic ? render::CameraOutput::Write : render::CameraOutput::Skip;
  } else {
    c.fxaa = e.gun_fxaa;
    c.fxaa_sensitivity = e.gun_fxaa_sensitivity;
  }
  return c;
}

// Two themes, three anti-aliasing levels and three reflection levels make 18 combinations, each
// tried on the world and the gun camera. The two flags after the camera say which of the pair it
// is.
TEST(ThemeCheck, PassesTheCamerasTheLookBuilds) {
  for (const Theme theme : {Theme::Future, Theme::Classic}) {
    for (const Quality aa : {Quality::High, Quality::Low, Quality::Off}) {
      for (const Quality r : {Quality::High, Quality::Low, Quality::Off}) {
        EXPECT_TRUE(theme_check::camera_passes(look_camera(true, theme, aa, r), true, false, theme, aa, r));
        EXPECT_TRUE(theme_check::camera_passes(look_camera(false, theme, aa, r), false, true, theme, aa, r));
      }
    }
  }
  // HIGH anti-aliasing: FUTURE smooths with ultra FXAA on the gun camera, CLASSIC with four samples.
  const render::Camera gun_future = look_camera(false, Theme::Future, Quality::High, Quality::High);
  EXPECT_EQ(gun_future.msaa_samples, 1u);
  EXPECT_EQ(gun_future.fxaa_sensitivity, render::FxaaSensitivity::Ultra);
  const render::Camera gun_classic = look_camera(false, Theme::Classic, Quality::High, Quality::High);
  EXPECT_EQ(gun_classic.msaa_samples, 4u);
  EXPECT_FALSE(gun_classic.fxaa);
}

// Before its flip, each row's camera is among the combinations the previous test accepts, so the
// single change is what makes the check fail. A row that writes through reflections-> needs
// settings for which look_camera fills that field.
TEST(ThemeCheck, FailsACameraWithOneSettingWrong) {
  using Flip = void (*)(render::Camera&);
  const struct {
    const char* name;
    bool world;
    Theme theme;
    Quality aa, reflections;
    Flip flip;
  } cases[] = {
      {"leftover reflections at OFF", true, Theme::Future, Quality::Low, Quality::Off,
       [](render::Camera& c) { c.reflections = render::ScreenSpaceReflections{}; }},
      {"reflections of LOW at HIGH", true, Theme::Future, Quality::Low, Quality::High,
       [](render::Camera& c) { c.reflections->linear_steps = 12; }},
      {"rough reflections", true, Theme::Future, Quality::Low, Quality::Low,
       [](render::Camera& c) { c.reflections->perceptual_roughness_threshold = 0.25f; }},
      {"no bloom at night", true, Theme::Future, Quality::Low, Quality::High, [](render::Camera& c) { c.bloom.reset(); }},
      {"day with a depth prepass", true, Theme::Classic, Quality::Low, Quality::High, [](render::Camera& c) { c.prepasses.depth = true; }},
      {"world camera tonemapping at night", true, Theme::Future, Quality::Low, Quality::High,
       [](render::Camera& c) { c.tonemapping = render::Tonemapping::TonyMcMapface; }},
      {"world camera writing at night", true, Theme::Future, Quality::Low, Quality::High,
       [](render::Camera& c) { c.output = render::CameraOutput::Write; }},
      {"world camera with FXAA", true, Theme::Classic, Quality::Low, Quality::High, [](render::Camera& c) { c.fxaa = true; }},
      {"HDR by day", false, Theme::Classic, Quality::Low, Quality::High, [](render::Camera& c) { c.hdr = true; }},
      {"samples at night", false, Theme::Future, Quality::High, Quality::High, [](render::Camera& c) { c.msaa_samples = 4; }},
      {"FXAA of LOW at HIGH", false, Theme::Future, Quality::High, Quality::High,
       [](render::Camera& c) { c.fxaa_sensitivity = render::FxaaSensitivity::High; }},
      {"FXAA at OFF", false, Theme::Future, Quality::Off, Quality::High, [](render::Camera& c) { c.fxaa = true; }},
  };
  for (const auto& c : cases) {
    render::Camera camera = look_camera(c.world, c.theme, c.aa, c.reflections);
    c.flip(camera);
    EXPECT_FALSE(theme_check::camera_passes(camera, c.world, !c.world, c.theme, c.aa, c.reflections)) << c.name;
  }
}

// The bounds grow by a constant ratio from the first to the farthest: the cube root of 140 / 12 is
// about 2.268, giving 12, 27.2, 61.7 and 140.
TEST(ThemeCheck, BuildsTheCascadeBoundsOfEachShadowLevel) {
  const std::vector<float> high = theme_check::cascade_far_bounds(4, 12.0f, 140.0f);
  ASSERT_EQ(high.size(), 4u);
  EXPECT_FLOAT_EQ(high[0], 12.0f);
  EXPECT_NEAR(high[1], 27.2f, 0.05f);
  EXPECT_NEAR(high[2], 61.7f, 0.05f);
  EXPECT_NEAR(high[3], 140.0f, 0.001f);
  EXPECT_EQ(theme_check::cascade_far_bounds(2, 24.0f, 140.0f).size(), 2u);
  EXPECT_TRUE(theme_check::sun_cascades_fit(midnight::sun_cascades(false), Shadows::High));
  EXPECT_TRUE(theme_check::sun_cascades_fit(midnight::sun_cascades(true), Shadows::Low));
  EXPECT_FALSE(theme_check::sun_cascades_fit(midnight::sun_cascades(true), Shadows::High));
}

// Both suns share light strength and rotation and differ in layer and in which one casts shadows.
// The order matters: index 0 is the view sun and index 1 the caster, and the table in the next
// test edits them by index.
std::vector<theme_check::Sun> good_suns() {
  theme_check::Sun caster, view_sun;
  caster.light.shadows = true;
  caster.light.cascades = midnight::sun_cascades(false);
  caster.light.illuminance = view_sun.light.illuminance = 6500.0f;
  caster.layers = view::WORLD_LAYER;
  view_sun.layers = view::WEAPON_LAYER;
  caster.rotation = view_sun.rotation = midnight::sun_turn(-0.65f, -0.45f);
  return {view_sun, caster};
}

TEST(ThemeCheck, PassesTheTwoSunsOnlyAsTheLookPairsThem) {
  EXPECT_TRUE(theme_check::suns_pass(good_suns(), Shadows::High, 4096));
  // The shadow map size belongs to the level too: HIGH passes with 4096 and fails with 2048.
  EXPECT_FALSE(theme_check::suns_pass(good_suns(), Shadows::High, 2048));
  using Flip = void (*)(std::vector<theme_check::Sun>&);
  const struct {
    const char* name;
    Flip flip;
  } cases[] = {
      {"a third sun", [](std::vector<theme_check::Sun>& s) { s.push_back(s[0]); }},
      {"one sun", [](std::vector<theme_check::Sun>& s) { s.pop_back(); }},
      {"both cast shadows", [](std::vector<theme_check::Sun>& s) { s[0].light.shadows = true; }},
      {"caster on both layers", [](std::vector<theme_check::Sun>& s) { s[1].layers = view::WORLD_LAYER | view::WEAPON_LAYER; }},
      {"view sun on the world", [](std::vector<theme_check::Sun>& s) { s[0].layers = view::WORLD_LAYER; }},
      {"low cascades", [](std::vector<theme_check::Sun>& s) { s[1].light.cascades = midnight::sun_cascades(true); }},
      {"brighter view sun", [](std::vector<theme_check::Sun>& s) { s[0].light.illuminance += 1.0f; }},
      {"other colour", [](std::vector<theme_check::Sun>& s) { s[0].light.color = render::srgb(1.0f, 0.5f, 0.5f); }},
      {"turned apart", [](std::vector<theme_check::Sun>& s) { s[0].rotation = midnight::sun_turn(-0.85f, -0.45f); }},
  };
  for (const auto& c : cases) {
    // Each row starts from a fresh pair, because flip edits the vector in place and would
    // otherwise carry its change into the next row.
    std::vector<theme_check::Sun> suns = good_suns();
    c.flip(suns);
    EXPECT_FALSE(theme_check::suns_pass(suns, Shadows::High, 4096)) << c.name;
  }
}

// In these rows the third count follows the theme, one in FUTURE and none in CLASSIC, while the
// first two follow the map: Courtyard needs 1 and 8, Switchyard 0 and 0.
TEST(ThemeCheck, ExpectsTheCityOnlyWhereItStands) {
  const struct {
    MapId map;
    Theme theme;
    theme_check::SceneCounts counts;
    bool ok;
  } cases[] = {
      {MapId::Courtyard, Theme::Future, {1, 8, 1}, true},
      {MapId::Courtyard, Theme::Future, {2, 8, 1}, false},
      {MapId::Courtyard, Theme::Future, {1, 0, 1}, false},
      {MapId::Switchyard, Theme::Future, {0, 0, 1}, true},
      {MapId::Switchyard, Theme::Future, {0, 0, 0}, false},
      {MapId::Switchyard, Theme::Classic, {0, 0, 0}, true},
      {MapId::Switchyard, Theme::Classic, {0, 0, 1}, false},
      {MapId::Switchyard, Theme::Future, {0, 1, 1}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(theme_check::scene_content_ok(c.map, c.theme, c.counts), c.ok) << maps::slug(c.map);
}

// The whole text has to match. In CLASSIC with reflections OFF the label must read FUTURE ONLY,
// and a plain OFF is refused.
TEST(ThemeCheck, ReadsTheSettingsLabels) {
  EXPECT_TRUE(theme_check::label_ok("FUTURE", "LOW", Theme::Future, Quality::Low));
  EXPECT_TRUE(theme_check::label_ok("CLASSIC", "FUTURE ONLY", Theme::Classic, Quality::Off));
  EXPECT_FALSE(theme_check::label_ok("CLASSIC", "OFF", Theme::Classic, Quality::Off));
  EXPECT_FALSE(theme_check::label_ok("FUTURE FIXED", "HIGH", Theme::Future, Quality::High));
  EXPECT_FALSE(theme_check::label_ok("FUTURE", "HIGH", Theme::Future, Quality::Low));
}

Value stage(const char* theme, std::uint64_t entities, bool passed = true) {
  Object o;
  o["theme"] = theme;
  o["world_entities"] = entities;
  o["passed"] = passed;
  return o;
}

// Stages of one theme get the same entity count, 300 or 240, which is what the report calls
// stable; the two themes may differ.
Array run_of_stages() {
  Array stages;
  for (const auto& row : theme_check::STAGES) stages.push_back(stage(row.theme == Theme::Future ? "FUTURE" : "CLASSIC", row.theme == Theme::Future ? 300 : 240));
  return stages;
}

// A missing key or a value of another type throws here, so a renamed report field fails the test
// instead of reading as false.
bool flag(const Value& v, const char* key) { return std::get<bool>(std::get<Object>(v.v).at(key).v); }

TEST(ThemeCheck, PassesOnlyTenStagesWithStableScenes) {
  EXPECT_TRUE(flag(theme_check::report(run_of_stages()), "all_passed"));
  Array one_more = run_of_stages();
  // Index 8 is the ninth stage, a FUTURE one, so 301 disagrees with the 300 of the other FUTURE
  // stages. The explicit std::uint64_t keeps the type that stage() stores.
  std::get<Object>(one_more[8].v)["world_entities"] = std::uint64_t{301};
  EXPECT_FALSE(flag(theme_check::report(one_more), "stable_scene_counts"));
  EXPECT_FALSE(flag(theme_check::report(one_more), "all_passed"));
  Array nine = run_of_stages();
  nine.pop_back();
  EXPECT_FALSE(flag(theme_check::report(nine), "stable_scene_counts"));
  Array failed = run_of_stages();
  std::get<Object>(failed[3].v)["passed"] = false;
  // A failed stage spoils all_passed alone; the scene counts are judged apart from it.
  EXPECT_TRUE(flag(theme_check::report(failed), "stable_scene_counts"));
  EXPECT_FALSE(flag(theme_check::report(failed), "all_passed"));
}

}  // namespace

namespace {

// The run's last steps on a bare world: the report waits for the stills on disk, at most 300 frames.
struct ReportStep : ::testing::Test {
  ecs::App app;
  std::filesystem::path dir = std::filesystem::temp_directory_path() / ("vantor-theme-report-" + std::to_string(::getpid()));

  void SetUp() override {
    // A folder left by an earlier process with the same id could already hold the still or
    // report.json and spoil the waiting test, so it is emptied first.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    Settings settings;
    settings.theme_check = true;
    settings.check_dir = dir;
    app.insert_resource(settings);
    theme_check::ThemeCheck check;
    // One short of the report step, so the first call of step() lands on it.
    check.frame = theme_check::REPORT_STEP - 1;
    check.stills = {"01-FUTURE-HIGH.png"};
    app.insert_resource(std::move(check));
    app.init_resource<ecs::FrameCount>();
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  std::optional<int> exit_sent() {
    std::optional<int> code;
    const auto& events = app.world().resource<ecs::Events<ecs::AppExit>>();
    // Reads both event buffers directly, without a reader, so asking consumes nothing; with
    // several exits the newest code wins.
    for (const auto* buffer : {&events.older, &events.newer})
      for (const auto& e : *buffer) code = e.event.code;
    return code;
  }
  void step(std::uint32_t frames_later) {
    // Sets the frame count rather than adding to it; the tests call step(0) first, so later
    // arguments count from there.
    app.world().resource_mut<ecs::FrameCount>()->value = frames_later;
    theme_check::run(app.world());
  }
};

TEST_F(ReportStep, WaitsForTheStillsThenReports) {
  step(0);
  EXPECT_FALSE(exit_sent());
  EXPECT_FALSE(std::filesystem::exists(dir / "report.json"));
  // The temporary stream closes at the end of this statement, so the still is complete on disk
  // before the next step looks for it.
  std::ofstream(dir / "01-FUTURE-HIGH.png") << "png";
  step(theme_check::STILLS_WAIT_FRAMES);
  EXPECT_EQ(exit_sent(), 1);  // no stages: the run fails, but it reports
  EXPECT_TRUE(std::filesystem::exists(dir / "report.json"));
}

// The limit is inclusive: at STILLS_WAIT_FRAMES the run still waits, and one frame later it ends
// the process. EXPECT_EXIT runs that last step in a child process, so this one survives to remove
// its folder.
TEST_F(ReportStep, FailsWhenTheStillsNeverReachTheDisk) {
  step(0);
  step(theme_check::STILLS_WAIT_FRAMES);
  EXPECT_FALSE(exit_sent());
  EXPECT_EXIT(step(theme_check::STILLS_WAIT_FRAMES + 1), ::testing::ExitedWithCode(1),
              "--theme-check: the stills did not reach disk");
}

// Five calls leave the frame at zero, so without the flag run() does not even count its steps.
TEST(ThemeCheckIdle, DoesNothingWithoutItsFlag) {
  ecs::App app;
  app.insert_resource(Settings{});
  app.init_resource<theme_check::ThemeCheck>();
  for (int i = 0; i < 5; ++i) theme_check::run(app.world());
  EXPECT_EQ(app.world().resource<theme_check::ThemeCheck>().frame, 0u);
}

}  // namespace
