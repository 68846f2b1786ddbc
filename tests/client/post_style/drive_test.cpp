/*
 * Feeds drive_frame with invented frames and checks the view it returns for the look pass, where
 * an empty result means that no look is drawn. DriveState carries the intro, the pointer's trail
 * and the readout from one call to the next. Tests of timed behaviour therefore keep one state and
 * step the clock by hand, while independent cases start with a fresh one. Menu frames are stamped
 * with real time and match frames with virtual time. Two further tests cover the reading of the
 * look document and the distance to panels.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <glm/glm.hpp>
#include <nlohmann/json.hpp>

#include "client/post_style/drive.h"
#include "client/post_style/uniform.h"
#include "client/ui/state.h"
#include "client/ui/update.h"

namespace post_style {
namespace {

// real_delta is fixed at 1/60 s, so a loop that reuses this input has to advance real_now by the
// same step to keep the two in agreement.
DriveInput menu_frame(std::uint8_t menu_look, float now) {
  DriveInput in;
  in.menu_look = menu_look;
  in.menu_open = true;
  in.backdrop = true;
  in.window = {1920.0f, 1080.0f};
  in.real_now = now;
  in.real_delta = 1.0f / 60.0f;
  return in;
}

// The tests use phase 0 for a match not yet live, 1 for a live round and 3 for a finished match.
DriveInput match_frame(std::uint8_t look, std::uint8_t phase, float virtual_now) {
  DriveInput in;
  in.look = look;
  in.menu_open = false;
  in.phase = phase;
  in.window = {1920.0f, 1080.0f};
  in.virtual_now = virtual_now;
  in.real_delta = 1.0f / 60.0f;
  return in;
}

TEST(HeroLook, DocumentValuesDefaultsAndClamps) {
  const HeroLook shipped = embedded_hero_look();
  // The shipped document holds the defaults: an empty or broken one gives the same look.
  EXPECT_EQ(hero_look(nlohmann::json()), shipped);
  // With exceptions switched off, parse returns a discarded value instead of throwing, and
  // hero_look has to cope with that as it does with null.
  EXPECT_EQ(hero_look(nlohmann::json::parse("{\"gain\": ", nullptr, false)), shipped);
  EXPECT_FLOAT_EQ(shipped.tone.x, 2.2f);
  EXPECT_FLOAT_EQ(shipped.rim.w, 0.6f);
  EXPECT_NEAR(shipped.shadow.x, 5.0f / 255.0f, 1e-6f);
  // Fields are judged one by one: the radius of 500 is pulled down to 260 and the bad colour falls
  // back to the shipped one, while the valid sweep of 0 is kept.
  const HeroLook edited = hero_look(nlohmann::json{{"radius", 500}, {"sweep", 0}, {"warm", "#12345g"}, {"cell", "7"}});
  EXPECT_FLOAT_EQ(edited.radius, 260.0f);
  EXPECT_FLOAT_EQ(edited.sweep, 0.0f);
  EXPECT_EQ(edited.warm, shipped.warm);        // not six hexadecimal digits
  EXPECT_FLOAT_EQ(edited.cells.w, 7.0f);       // not a number
  PostStyleView view;
  // copy_groups fills in the look's values and leaves per-frame data alone, so the trail length
  // stays at its initial 0.
  copy_groups(shipped, view);
  EXPECT_EQ(view.shadow, shipped.shadow);
  EXPECT_EQ(view.rim, shipped.rim);
  EXPECT_EQ(view.trail_len, 0u);
}

TEST(Drive, MenuLooksAndScale) {
  const HeroLook hero = embedded_hero_look();
  const struct {
    std::uint8_t menu_look;
    std::optional<std::uint32_t> mode;
    bool palette;
  } cases[] = {{0, std::nullopt, false}, {1, DITHER, false}, {2, TERMINAL, false}, {3, UNSCOPED, true}};
  for (const auto& c : cases) {
    DriveState state;
    const std::optional<PostStyleView> view = drive_frame(menu_frame(c.menu_look, 1.0f), hero, state);
    ASSERT_EQ(view.has_value(), c.mode.has_value()) << int(c.menu_look);
    if (!view) continue;
    EXPECT_EQ(view->mode, *c.mode);
    EXPECT_EQ(view->flags, BACKDROP);
    EXPECT_FLOAT_EQ(view->scale, 1.0f);
    // Only UNSCOPED uses the hero look's values, so tone stays zero in the other modes.
    EXPECT_EQ(view->tone != glm::vec4(0.0f), c.palette) << int(c.menu_look);
  }
  DriveState state;
  DriveInput small = menu_frame(1, 1.0f);
  // The scale is the height over 1080, here 200 / 1080 or about 0.185, and it is held at 0.25 or
  // more.
  small.window = {400.0f, 200.0f};
  EXPECT_FLOAT_EQ(drive_frame(small, hero, state)->scale, 0.25f);  // not 0.185
}

TEST(Drive, MatchIntroPlaysTerminalThenTheMatchLook) {
  const HeroLook hero = embedded_hero_look();
  for (const std::uint8_t look : {0, 1}) {
    DriveState state;
    std::optional<PostStyleView> v = drive_frame(match_frame(look, 0, 0.0f), hero, state);
    ASSERT_TRUE(v);
    EXPECT_EQ(v->mode, TERMINAL);
    EXPECT_FLOAT_EQ(v->amount, 1.0f);
    EXPECT_EQ(v->under, look);
    EXPECT_EQ(state.intro.state, 1u);
    v = drive_frame(match_frame(look, 1, 10.0f), hero, state);  // the round goes live: the fade starts
    EXPECT_EQ(state.intro.state, 2u);
    // The fade counts from the frame that first saw the live phase, at 10.0. After 0.6 s the
    // amount is down to half, and by 11.25 the intro is done.
    v = drive_frame(match_frame(look, 1, 10.6f), hero, state);
    ASSERT_TRUE(v);
    EXPECT_NEAR(v->amount, 0.5f, 1e-4f);
    v = drive_frame(match_frame(look, 1, 11.25f), hero, state);
    EXPECT_EQ(state.intro.state, 3u);
    // Once the intro is over, look 1 goes on as dither at full amount, while look 0 needs no pass
    // and gives an empty view.
    if (look == 1) {
      ASSERT_TRUE(v);
      EXPECT_EQ(v->mode, DITHER);
      EXPECT_FLOAT_EQ(v->amount, 1.0f);
    } else {
      EXPECT_FALSE(v);
    }
    // A finished match followed by a fresh one replays the intro.
    drive_frame(match_frame(look, 3, 20.0f), hero, state);
    v = drive_frame(match_frame(look, 0, 21.0f), hero, state);
    ASSERT_TRUE(v);
    EXPECT_EQ(v->mode, TERMINAL);
  }
}

TEST(Drive, ScopeLensLeavesTheLensClean) {
  const HeroLook hero = embedded_hero_look();
  DriveState state;
  DriveInput in = match_frame(1, 1, 0.0f);
  in.scores = {1, 0};
  in.scoped = true;
  std::optional<PostStyleView> v = drive_frame(in, hero, state);
  ASSERT_TRUE(v);
  EXPECT_EQ(v->flags, LENS);
  EXPECT_FLOAT_EQ(v->clean.x, 960.0f);
  // 0.455 * 1080 is 491.4, and half the ring's 30 px comes off, giving a radius of 476.4 around
  // the window's centre.
  EXPECT_FLOAT_EQ(v->clean.z, 0.455f * 1080.0f - 30.0f * 0.5f);  // the ring width clamps to 30 px
  EXPECT_FLOAT_EQ(v->clean.w, 2.0f);
}

TEST(Drive, BackdropCircleFollowsThePointerThenTheSweep) {
  const HeroLook hero = embedded_hero_look();
  DriveState state;
  DriveInput in = menu_frame(2, 5.0f);
  in.probe = glm::vec2(300.0f, 200.0f);
  in.cursor = glm::vec2(900.0f, 900.0f);  // the probe stands in for the cursor
  std::optional<PostStyleView> v;
  // One second of frames lets the circle settle on the pointer with its full radius of 1080 * 0.11
  // = 118.8 px.
  for (int i = 0; i < 60; ++i) {
    in.real_now = 5.0f + i / 60.0f;
    v = drive_frame(in, hero, state);
  }
  ASSERT_TRUE(v);
  EXPECT_NEAR(v->clean.x, 300.0f, 1.0f);
  EXPECT_NEAR(v->clean.y, 200.0f, 1.0f);
  EXPECT_NEAR(v->clean.z, 1080.0f * 0.11f, 2.0f);
  // Over a reading panel the circle closes within a fifth of a second or so.
  in.panels = {Panel{{300.0f, 200.0f}, {200.0f, 100.0f}}};
  // 18 frames are 0.3 s, after which the radius must be under a tenth of its full size, about 11.9
  // px.
  for (int i = 0; i < 18; ++i) {
    in.real_now += 1.0f / 60.0f;
    v = drive_frame(in, hero, state);
  }
  EXPECT_LT(v->clean.z, 1080.0f * 0.11f * 0.1f);
  // Resting past 2.5 s hands the circle to the sweep, which moves it away.
  in.panels.clear();
  // The probe has stayed in one place since the first frame, so these 4 s take its rest well past
  // the limit.
  for (int i = 0; i < 240; ++i) {
    in.real_now += 1.0f / 60.0f;
    v = drive_frame(in, hero, state);
  }
  EXPECT_GT(glm::distance(glm::vec2(v->clean), glm::vec2(300.0f, 200.0f)), 50.0f);
}

TEST(Drive, UnscopedTrailFadesAndTheSweepTakesOver) {
  const HeroLook hero = embedded_hero_look();
  DriveState state;
  DriveInput in = menu_frame(3, 10.0f);
  std::optional<PostStyleView> v;
  for (int i = 0; i < 30; ++i) {  // the pointer drags right across the window
    in.real_now = 10.0f + i / 60.0f;
    in.probe = glm::vec2(400.0f + 20.0f * i, 500.0f);
    v = drive_frame(in, hero, state);
  }
  ASSERT_TRUE(v);
  EXPECT_GT(v->trail_len, 3u);
  EXPECT_LE(v->trail_len, TRAIL_POINTS);
  EXPECT_LT(v->trail[0].w, 0.0f);  // the first point starts a stroke
  EXPECT_GT(v->aim.z, 0.9f);       // the reticle sits on the pointer
  EXPECT_TRUE(state.readout.pointer && state.readout.visible);
  // At rest the brush fades after 1.2 to 1.8 s; after 3 s the sweep draws instead.
  for (int i = 0; i < 150; ++i) {
    in.real_now += 1.0f / 60.0f;
    v = drive_frame(in, hero, state);
  }
  EXPECT_FALSE(state.readout.pointer);
  for (int i = 0; i < 120; ++i) {
    in.real_now += 1.0f / 60.0f;
    v = drive_frame(in, hero, state);
  }
  EXPECT_TRUE(state.readout.sweeping);
  EXPECT_GT(v->trail_len, 0u);
  // With the sweep off in the document it never starts.
  HeroLook still = hero;
  still.sweep = 0.0f;
  DriveState quiet;
  DriveInput rest = menu_frame(3, 0.0f);
  // 400 frames are over 6 s without a pointer, twice the rest that starts the sweep when it is on.
  for (int i = 0; i < 400; ++i) {
    rest.real_now = i / 60.0f;
    v = drive_frame(rest, still, quiet);
  }
  EXPECT_EQ(v->trail_len, 0u);
  EXPECT_FALSE(quiet.readout.sweeping);
}

// The menu's hero readout reads the record the drive writes: the pointer reveal and its point.
TEST(Drive, HeroReadoutShowsWhatTheDriveWrote) {
  const HeroLook hero = embedded_hero_look();
  DriveState state;
  DriveInput in = menu_frame(3, 10.0f);
  for (int i = 0; i < 30; ++i) {
    in.real_now = 10.0f + i / 60.0f;
    in.probe = glm::vec2(400.0f + 20.0f * i, 500.0f);
    drive_frame(in, hero, state);
  }
  ASSERT_TRUE(state.readout.point);
  const ui::UiState st;
  std::string text;
  ui::hero_value_text(0, state.readout, st, text);
  EXPECT_EQ(text, "ON");
  for (std::uint8_t kind : {1, 2}) {
    char want[24];
    // Kinds 1 and 2 show the point's x and y, hence kind - 1. The number is rounded and padded to
    // four digits, so 980 would read 0980.
    std::snprintf(want, sizeof want, "%04.0f", std::round((*state.readout.point)[kind - 1]));
    ui::hero_value_text(kind, state.readout, st, text);
    EXPECT_EQ(text, want) << int(kind);
  }
}

TEST(Drive, ClockWrapKeepsAgesContinuous) {
  const HeroLook hero = embedded_hero_look();
  DriveState state;
  DriveInput in = menu_frame(3, 3599.9f);
  in.probe = glm::vec2(500.0f, 500.0f);
  drive_frame(in, hero, state);
  in.probe = glm::vec2(600.0f, 500.0f);
  in.real_now = 3599.95f;
  drive_frame(in, hero, state);
  const float age_before = 3599.95f - state.reveal.trail.front().time;
  in.real_now = 0.0f;  // wrapped: 0.05 s later
  in.real_delta = 0.05f;
  drive_frame(in, hero, state);
  ASSERT_FALSE(state.reveal.trail.empty());
  // Stored times must move back by the clock's 3600 s when it wraps: a last move at 3599.95
  // becomes -0.05, which is 0.05 s old at 0. Floats near 3600 lie about 0.00024 apart, hence the
  // tolerance.
  EXPECT_NEAR(0.0f - state.reveal.trail.front().time, age_before + 0.05f, 1e-3f);
  EXPECT_NEAR(0.0f - state.reveal.last_move, 0.05f, 1e-3f);
}

TEST(Drive, PanelDistance) {
  // A panel is a centre and a full size. The first reaches 25 px to each side, so x = 130 is 5 px
  // outside. The point (408, 109) is 3 and 4 px past the second's corner, again 5. Without panels
  // the distance is infinite.
  const std::vector<Panel> panels = {{{100.0f, 100.0f}, {50.0f, 20.0f}}, {{400.0f, 100.0f}, {10.0f, 10.0f}}};
  EXPECT_FLOAT_EQ(panel_distance({100.0f, 105.0f}, panels), 0.0f);
  EXPECT_FLOAT_EQ(panel_distance({130.0f, 100.0f}, panels), 5.0f);
  EXPECT_FLOAT_EQ(panel_distance({408.0f, 109.0f}, panels), 5.0f);
  EXPECT_TRUE(std::isinf(panel_distance({0.0f, 0.0f}, {})));
}

}  // namespace
}  // namespace post_style
