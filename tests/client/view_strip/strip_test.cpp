/*
 * Checks the table of stills the strip films and what is reported about them. frame_list gives the
 * stills in order, each with a pin and a hold; starts_of turns the holds into starting frames, and
 * frame_at finds the still for a filming frame. stage_step decides when filming may begin,
 * pin_timers turns a pinned clock into weapon timers, and entry and report turn the facts into
 * JSON values. Almost all expectations are fixed numbers, so a change to the table, a hold or a
 * refining rule has to be carried through several tests.
 */
#include "client/view_strip/strip.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numeric>

#include <glm/gtc/quaternion.hpp>

namespace {

using rifle::ViewPin;
using view_strip::Mode;
using view_strip::Step;
using Clock = rifle::ViewPin::Clock;

// The names of one group in strip order; an empty group takes every frame.
std::vector<std::string> names(const std::vector<view_strip::StripFrame>& frames, const std::string& group) {
  std::vector<std::string> out;
  for (const auto& f : frames)
    if (group.empty() || f.group == group) out.push_back(f.name);
  return out;
}

TEST(ViewStripFrames, TheStripRunsFromRestThroughTheRefinedActionsToTheKnife) {
  const auto frames = view_strip::frame_list();
  const auto starts = view_strip::starts_of(frames);
  ASSERT_EQ(frames.size(), 97u);
  // The length is the sum of the holds: 87 stills of 20 frames make 1740, the nine scoped ones 91
  // and the knife 60, together 1891.
  EXPECT_EQ(view_strip::strip_length(frames, starts), 1891u);
  const std::vector<std::string> all = names(frames, "");
  EXPECT_EQ(std::vector<std::string>(all.begin(), all.begin() + 12),
            (std::vector<std::string>{"rest", "kick-0.000", "kick-0.008", "kick-0.017", "kick-0.025", "kick-0.050", "kick-0.080",
                                      "kick-0.120", "kick-0.180", "kick-0.270", "kick-0.340", "bolt-0.000"}));
  EXPECT_EQ(names(frames, "bolt"),
            (std::vector<std::string>{"bolt-0.000", "bolt-0.132", "bolt-0.198", "bolt-0.265", "bolt-0.298", "bolt-0.331", "bolt-0.397",
                                      "bolt-0.463", "bolt-0.496", "bolt-0.529", "bolt-0.595", "bolt-0.628", "bolt-0.661", "bolt-0.694",
                                      "bolt-0.728", "bolt-0.794", "bolt-0.926", "bolt-1.058", "bolt-1.190", "bolt-1.323", "bolt-1.455"}));
  const std::vector<std::string> reload = names(frames, "reload");
  ASSERT_EQ(reload.size(), 42u);
  EXPECT_EQ(reload.front(), "reload-0.000");
  EXPECT_EQ(reload[6], "reload-0.317");
  EXPECT_EQ(reload[7], "reload-0.634");
  EXPECT_EQ(reload.back(), "reload-4.119");
  // The last 23 are thirteen motion stills, nine scoped ones and the knife.
  EXPECT_EQ(std::vector<std::string>(all.end() - 23, all.end()),
            (std::vector<std::string>{"walk-000", "walk-090", "walk-180", "walk-270", "strafe-left", "strafe-right", "turn-left",
                                      "turn-right", "turn-up", "turn-down", "land-dip", "breath-top", "breath-bottom", "scoped-f00",
                                      "scoped-f01", "scoped-f02", "scoped-f04", "scoped-f06", "scoped-f09", "scoped-f12", "scoped-f18",
                                      "scoped-f30", "knife-held"}));
}

// refine may add times between those of the seed but keeps both ends. The pass counts pin down how
// far it goes, and with it the 21 bolt and 42 reload stills expected above.
TEST(ViewStripFrames, RefiningEndsAfterThreeBoltAndFourReloadPassesOnTheSameEnds) {
  const view_strip::Refined bolt = view_strip::refine(view_strip::bolt_seed(), Clock::Cycle);
  const view_strip::Refined reload = view_strip::refine(view_strip::reload_seed(), Clock::Reload);
  EXPECT_EQ(bolt.passes, 3u);
  EXPECT_EQ(reload.passes, 4u);
  EXPECT_EQ(bolt.times.front(), 0.0f);
  // 0.0005 s short of 1.455, where the cycle timers run out; the reload ends likewise at 4.1195,
  // just short of 4.12. The last still of each therefore still falls within its action.
  EXPECT_FLOAT_EQ(bolt.times.back(), 1.4545f);
  EXPECT_EQ(reload.times.front(), 0.0f);
  EXPECT_FLOAT_EQ(reload.times.back(), 4.1195f);
  // Neighbours 0.04 s apart or closer are never split, however far apart their poses lie.
  const view_strip::Refined close = view_strip::refine({1.0f, 1.04f}, Clock::Reload);
  EXPECT_EQ(close.times.size(), 2u);
  // A pass that finds nothing to split is counted too, so the result is 1 and not 0.
  EXPECT_EQ(close.passes, 1u);
}

TEST(ViewStripFrames, PinsHoldsAndShotsFollowTheTable) {
  const auto frames = view_strip::frame_list();
  const auto starts = view_strip::starts_of(frames);
  // kick-0.080: the cycle clock at 0.08 s and a kick of 1 - 3.7 t.
  EXPECT_EQ(frames[6].pin.clock, Clock::Cycle);
  EXPECT_FLOAT_EQ(frames[6].pin.kick, 1.0f - 3.7f * 0.08f);
  // Here 1 - 3.7 * 0.34 would be -0.258; the kick is held at zero instead of turning negative.
  EXPECT_EQ(frames[10].pin.kick, 0.0f);  // kick-0.340 is past the kick
  std::vector<std::uint32_t> after, holds;
  std::uint32_t first_scoped = 0;
  for (std::size_t i = 0; i < frames.size(); ++i) {
    if (frames[i].mode != Mode::Scoped) continue;
    // An empty list means this is the first scoped still. Its start is the base for the whole
    // group, because the shot falls 60 frames after it.
    if (after.empty()) first_scoped = starts[i];
    after.push_back(frames[i].frames_after_shot);
    holds.push_back(frames[i].hold);
    // Each scoped still is its frames after the shot, which falls on the first scoped still's frame.
    EXPECT_EQ(starts[i] + frames[i].hold - 1 - (first_scoped + 60), frames[i].frames_after_shot) << frames[i].name;
  }
  EXPECT_EQ(after, (std::vector<std::uint32_t>{0, 1, 2, 4, 6, 9, 12, 18, 30}));
  // The first hold of 61 puts its last frame on the shot. Each later hold is the gap from the
  // still before it, so 18 to 30 gives 12. Counting from the first start S, f04 starts at S+63 and
  // holds 2, so it is taken at S+64, four frames after the shot at S+60. Changing one count means
  // changing the holds on both sides of it.
  EXPECT_EQ(holds, (std::vector<std::uint32_t>{61, 1, 1, 2, 2, 3, 3, 6, 12}));
  EXPECT_EQ(frames.back().mode, Mode::Knife);
  EXPECT_EQ(frames.back().hold, 60u);
  // The knife is filmed with a default pin: a ready clock and no action.
  EXPECT_EQ(frames.back().pin, ViewPin{});
}

TEST(ViewStripFrames, FramesAndStillNamesByFilmingFrame) {
  const auto frames = view_strip::frame_list();
  const auto starts = view_strip::starts_of(frames);
  // The filming frame, the expected still and the frame within its hold. The cases sit on the
  // edges: 19 is the last frame of the first still and 20 the first of the next. The knife starts
  // at 1831, so 1890 is its frame 59, and 1891 is past the end and has no still.
  const struct {
    std::uint32_t n;
    std::optional<std::size_t> index;
    std::uint32_t within;
  } cases[] = {{0, 0, 0}, {19, 0, 19}, {20, 1, 0}, {1890, 96, 59}, {1891, std::nullopt, 0}};
  for (const auto& c : cases) {
    const auto at = view_strip::frame_at(frames, starts, c.n);
    // An assertion, so that a mismatch stops the test before either optional is read.
    ASSERT_EQ(at.has_value(), c.index.has_value()) << c.n;
    if (!at) continue;
    EXPECT_EQ(at->index, *c.index) << c.n;
    EXPECT_EQ(at->within, c.within) << c.n;
  }
  // The number counts from one and is padded to the width of the total, two digits for 97 and
  // three for 100, so the files sort in strip order.
  EXPECT_EQ(view_strip::still_name(0, 97, "rest"), "01-rest.png");
  EXPECT_EQ(view_strip::still_name(96, 97, "knife-held"), "97-knife-held.png");
  EXPECT_EQ(view_strip::still_name(0, 100, "rest"), "001-rest.png");
  EXPECT_EQ(view_strip::timed_name("kick", 1.0f / 120.0f), "kick-0.008");
}

// Set-up comes at frame 120, and every later limit counts from the frame it happened in. With the
// views up, filming begins after 60 frames (180 - 120). With a view down it waits until 1800 have
// passed (1920 - 120) and then begins with a warning. Once filming has started it simply goes on.
TEST(ViewStripStaging, WarmUpSetUpViewWaitAndFilming) {
  const struct {
    const char* name;
    std::uint32_t f;
    std::optional<std::uint32_t> set_up;
    bool started, down;
    Step step;
    bool warn;
  } cases[] = {
      {"warming up", 119, std::nullopt, false, false, Step::Idle, false},
      {"set-up", 120, std::nullopt, false, false, Step::SetUp, false},
      {"views up, settling", 179, 120, false, false, Step::Wait, false},
      {"views up, filming begins (first filming frame 181)", 180, 120, false, false, Step::BeginFilming, false},
      {"a view down waits", 1919, 120, false, true, Step::Wait, false},
      {"a view down at 1800 frames: warned, filming begins", 1920, 120, false, true, Step::BeginFilming, true},
      {"filming", 181, 120, true, false, Step::Film, false},
  };
  for (const auto& c : cases) {
    const view_strip::StageStep s = view_strip::stage_step(c.f, c.set_up, c.started, c.down);
    EXPECT_EQ(s.step, c.step) << c.name;
    EXPECT_EQ(s.warn, c.warn) << c.name;
  }
  EXPECT_EQ(view_strip::views_down_warning({"Rifle", "Arms"}),
            "--view-strip: Rifle, Arms not up after 1800 frames; the stills will not show them");
}

TEST(ViewStripPins, EqualityComparesTheClockTimeOnlyWhileAnActionIsPinned) {
  ViewPin a;
  ViewPin b;
  b.t = 3.0f;
  EXPECT_EQ(a, b);  // ready: t is no part of the clock
  a.clock = b.clock = Clock::Cycle;
  EXPECT_NE(a, b);
  a.t = 3.0f;
  EXPECT_EQ(a, b);
  // The value is copied across, so both pins hold the same bits; they must still differ, because
  // the comparison goes by float value and not by bytes.
  a.sway[1] = std::numeric_limits<float>::quiet_NaN();
  b.sway[1] = a.sway[1];
  EXPECT_NE(a, b);  // not a number is never equal
}

// The wanted timers are in the order of the fields read below. In a cycle, first and bolt hold the
// time left, 1.455 - 0.455 = 1.0, and never drop below 0.0005 even at 2.0 s. In a reload, second
// and reload count down to 3.7 s, so 1.2 s leaves 2.5. After that third counts up, 3.75 - 3.7 =
// 0.05, and reads 0.07 at 4.5 s, while settle counts down to 4.12 s.
TEST(ViewStripPins, WeaponTimersOfEachClock) {
  const struct {
    Clock clock;
    float t;
    rifle::ActionTimers want;
  } cases[] = {
      {Clock::Ready, 1.0f, {}},
      {Clock::Cycle, 0.455f, {1.0f, 0, 0, 0, 1.0f, 0}},
      {Clock::Cycle, 2.0f, {0.0005f, 0, 0, 0, 0.0005f, 0}},
      {Clock::Reload, 1.2f, {0, 2.5f, 0, 0, 0, 2.5f}},
      {Clock::Reload, 3.75f, {0, 0, 0.05f, 0.37f, 0, 0}},
      {Clock::Reload, 4.5f, {0, 0, 0.07f, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    const rifle::ActionTimers t = rifle::pin_timers(c.clock, c.t);
    EXPECT_NEAR(t.first, c.want.first, 1e-5f) << c.t;
    EXPECT_NEAR(t.second, c.want.second, 1e-5f) << c.t;
    EXPECT_NEAR(t.third, c.want.third, 1e-5f) << c.t;
    EXPECT_NEAR(t.settle, c.want.settle, 1e-5f) << c.t;
    EXPECT_NEAR(t.bolt, c.want.bolt, 1e-5f) << c.t;
    EXPECT_NEAR(t.reload, c.want.reload, 1e-5f) << c.t;
  }
}

// Both helpers return references into the value they are given, so the entry or report must be
// kept in a variable while they are in use. A value of another kind makes std::get throw, which
// fails the test.
const report_json::Object& object(const report_json::Value& v) { return std::get<report_json::Object>(v.v); }
const report_json::Value& member(const report_json::Value& v, const char* key) { return object(v).at(key); }

TEST(ViewStripEntries, AnIdentityRootPutsTheMuzzleAboveCentreAndTheEyepieceBehindTheCamera) {
  view_strip::EntryFacts facts;
  facts.file = "01-rest.png";
  facts.group = "rest";
  facts.motion = ViewPin{};
  const report_json::Value e = view_strip::entry(facts);
  const auto& at = std::get<report_json::Array>(member(member(e, "root_muzzle"), "at").v);
  EXPECT_DOUBLE_EQ(std::get<double>(at[0].v), 0.5);
  // Heights are measured downwards from the top, so a value under 0.5 lies above the centre.
  EXPECT_NEAR(std::get<double>(at[1].v), 0.2952, 1e-4);
  const report_json::Value& eyepiece = member(e, "root_eyepiece");
  // Its depth is negative, so it has no place on the screen: the place and ring hold the empty
  // value, while the depth is still given.
  EXPECT_TRUE(std::holds_alternative<std::monostate>(member(eyepiece, "at").v));
  EXPECT_TRUE(std::holds_alternative<std::monostate>(member(eyepiece, "ring_of_height").v));
  EXPECT_NEAR(std::get<double>(member(eyepiece, "depth").v), -0.242, 1e-6);
  // A ready clock has no time; a pinned frame has its motion and no played record.
  EXPECT_FALSE(object(member(e, "weapon")).contains("t"));
  EXPECT_EQ(std::get<std::string>(member(member(e, "weapon"), "clock").v), "ready");
  EXPECT_TRUE(std::holds_alternative<std::monostate>(member(e, "played").v));
  EXPECT_EQ(std::get<std::string>(member(member(e, "handling"), "support").v), "Fore->Fore 0.00");
}

TEST(ViewStripEntries, ShowroomChassisHaveNoEyepieceButAMuzzle) {
  view_strip::EntryFacts facts;
  facts.showroom = true;
  facts.clock = Clock::Cycle;
  facts.t = 0.5f;
  facts.played = view_strip::EntryFacts::Played{4, false, 100};
  const report_json::Value e = view_strip::entry(facts);
  // The text n/a means that there is no eyepiece at all, unlike the empty value above for one that
  // is merely out of view.
  for (const char* key : {"at", "depth", "ring_of_height"})
    EXPECT_EQ(std::get<std::string>(member(member(e, "root_eyepiece"), key).v), "n/a") << key;
  EXPECT_TRUE(std::holds_alternative<report_json::Array>(member(member(e, "root_muzzle"), "at").v));
  EXPECT_TRUE(std::holds_alternative<std::monostate>(member(e, "motion").v));
  EXPECT_EQ(std::get<std::uint64_t>(member(member(e, "played"), "frames_after_shot").v), 4u);
  EXPECT_DOUBLE_EQ(std::get<double>(member(member(e, "weapon"), "t").v), 0.5);
}

TEST(ViewStripEntries, AnglesAndScreenPlaces) {
  // Turned about y, then x, then z, the order yaw_pitch_roll has to undo; composed in another
  // order, the same three angles would not come back.
  const glm::quat q = glm::angleAxis(0.3f, glm::vec3(0, 1, 0)) * glm::angleAxis(-0.2f, glm::vec3(1, 0, 0)) *
                      glm::angleAxis(0.1f, glm::vec3(0, 0, 1));
  const glm::vec3 ypr = view_strip::yaw_pitch_roll(q);
  EXPECT_NEAR(ypr.x, 0.3f, 1e-5f);
  EXPECT_NEAR(ypr.y, -0.2f, 1e-5f);
  EXPECT_NEAR(ypr.z, 0.1f, 1e-5f);
  EXPECT_FLOAT_EQ(view_strip::half_width(glm::vec2(960, 540)), 960.0f / 540.0f * 0.41421357f);
  // With no window size the result is that of a 16:9 window, the same as for 960x540.
  EXPECT_FLOAT_EQ(view_strip::half_width(std::nullopt), 0.7363797f);
  EXPECT_FALSE(view_strip::screen_at({0, 0, -0.01f}, 0.7f).has_value());  // on the near plane
  EXPECT_TRUE(view_strip::screen_at({0, 0, -0.0101f}, 0.7f).has_value());
  const rifle::ActionTimers played = view_strip::played_timers(0.0002f, 0.0f);
  EXPECT_EQ(played.first, 0.0002f);
  // The bolt timer is raised to 0.0005 while first keeps its 0.0002. A timer at zero, like the
  // reload here, stays zero, since it stands for no action.
  EXPECT_EQ(played.bolt, 0.0005f);
  EXPECT_EQ(played.reload, 0.0f);
}

TEST(ViewStripReport, PassesOnlyWithEveryStillOnDiskAndNoFactFlipped) {
  view_strip::Strip base;
  base.frames = view_strip::frame_list();
  // One name repeated is enough, because the check goes by how many stills were taken against how
  // many frames there are.
  base.stills.assign(base.frames.size(), "x.png");
  const struct {
    const char* name;
    void (*flip)(view_strip::Strip&);
    // How many stills were not found on disk; it is passed in separately because the strip itself
    // does not hold it.
    std::size_t missing;
    bool passed;
  } cases[] = {
      {"all held", [](view_strip::Strip&) {}, 0, true},
      {"a still missing on disk", [](view_strip::Strip&) {}, 1, false},
      {"a still never taken", [](view_strip::Strip& s) { s.stills.pop_back(); }, 0, false},
      {"a view was down", [](view_strip::Strip& s) { s.views_down = {"Arms"}; }, 0, false},
      {"a scoped still without its shot", [](view_strip::Strip& s) { s.scoped_without_shot = {"88-scoped-f00.png"}; }, 0, false},
  };
  for (const auto& c : cases) {
    // Each case starts from a fresh copy, so one flipped fact does not carry over into the next.
    view_strip::Strip s = base;
    c.flip(s);
    EXPECT_EQ(view_strip::passed(s, c.missing), c.passed) << c.name;
  }
  view_strip::ReportFacts facts;
  facts.rifle = "shadow-50";
  facts.outfit = view_strip::capitalised("vanguard");
  facts.map = "courtyard";
  facts.window_width = 960;
  facts.window_height = 540;
  const report_json::Value r = view_strip::report(base, facts);
  EXPECT_EQ(std::get<std::string>(member(r, "outfit").v), "Vanguard");
  EXPECT_EQ(std::get<std::uint64_t>(member(r, "hold_frames").v), 20u);
  EXPECT_TRUE(std::get<bool>(member(r, "passed").v));
  EXPECT_EQ(view_strip::summary_line(97, true, "out"), "View strip: 97 stills; passed=true; out");
}

}  // namespace
