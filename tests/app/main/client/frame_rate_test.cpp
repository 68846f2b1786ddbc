/*
 * Checks the frame-rate readout, the menu frame cap and the frame-time records, mostly by feeding
 * made-up times so the results do not depend on the speed of the machine. The step functions are
 * called directly with state the test owns, either a window, a cap or the end of the last frame,
 * and each call both returns a result and updates that state for the next call. The readout and
 * the recorder are also run as systems in a small app, where only the recorder needs real time to
 * pass.
 */
#include <chrono>
#include <cmath>
#include <limits>
#include <thread>

#include <gtest/gtest.h>

#include "app/main/client_clocks.h"
#include "client/ui/widgets.h"

namespace {

using namespace std::chrono_literals;

TEST(FpsReadout, SteadyTenMillisecondFramesReadOneHundredAboutTwiceASecond) {
  client::FpsWindow w;
  std::optional<std::string> text;
  int frames = 0;
  // The bound of 100 frames ends the loop even if no text ever comes.
  while (!text && frames < 100) {
    text = client::fps_window_step(w, 0.010f, 1.25f);
    ++frames;
  }
  ASSERT_TRUE(text);
  // Fifty frames of 0.010 s make half a second; the tolerance of one allows for rounding in the
  // float sum.
  EXPECT_NEAR(frames, 50, 1);
  EXPECT_EQ(*text, "100 FPS  10.0 MS  MAX 10.0  MAIN 1.2");
  EXPECT_EQ(w.frames, 0u);  // the window starts again

  // The longest frame shows as MAX; a NaN frame does not become the longest.
  client::FpsWindow v;
  client::fps_window_step(v, std::numeric_limits<float>::quiet_NaN(), 0.0f);
  EXPECT_EQ(v.longest, 0.0f);
  client::FpsWindow u;
  // The first 20 ms stay short of the half second, so there is no text yet. The 500 ms frame then
  // brings the sum to 520 ms over 2 frames: a mean of 260.0 ms, and 1000 / 260 = 3.85 reads as 4
  // FPS.
  ASSERT_FALSE(client::fps_window_step(u, 0.02f, 0.0f));
  const std::optional<std::string> slow = client::fps_window_step(u, 0.5f, 0.0f);
  ASSERT_TRUE(slow);
  EXPECT_EQ(*slow, "4 FPS  260.0 MS  MAX 500.0  MAIN 0.0");
}

TEST(FpsReadout, FollowsTheSettingAndNeedsExactlyOneReadout) {
  for (int boxes : {1, 2}) {
    ecs::App app;
    app.insert_resource(ecs::TimeUpdateStrategy::manual_duration(10ms));
    Settings settings;
    settings.show_fps = true;
    app.insert_resource(settings);
    app.init_resource<smoke::FrameStats>();
    app.add_systems(ecs::Update, client::fps_readout);
    std::vector<ecs::Entity> box_ids;
    for (int i = 0; i < boxes; ++i)
      box_ids.push_back(app.world().spawn(ui_layout::Visible{ui_layout::Visibility::Hidden}, ui::FpsReadout{}));
    const ecs::Entity text = app.world().spawn(ui_layout::Text{}, ui::FpsReadoutText{});
    // Sixty frames of 10 ms are 600 ms, enough for one text at the half-second mark. With two
    // boxes the same time passes and the text stays empty.
    for (int frame = 0; frame < 60; ++frame) app.update();
    const bool one = boxes == 1;
    EXPECT_EQ(app.world().get<ui_layout::Visible>(box_ids[0])->mode,
              one ? ui_layout::Visibility::Inherited : ui_layout::Visibility::Hidden);
    EXPECT_EQ(app.world().get<ui_layout::Text>(text)->text, one ? "100 FPS  10.0 MS  MAX 10.0  MAIN 0.0" : "");
    if (!one) continue;
    app.world().resource_mut<Settings>()->show_fps = false;
    app.update();
    EXPECT_EQ(app.world().get<ui_layout::Visible>(box_ids[0])->mode, ui_layout::Visibility::Hidden);
  }
}

TEST(MenuFrameCap, KeepsItsPhaseRestartsAfterALateFrameAndStandsDownOutsideMenus) {
  using client::CapClock;
  client::FrameCap cap;
  // The clock's epoch serves as an ordinary time here, because an empty deadline, not a zero one,
  // means no schedule.
  const CapClock::time_point t0{};
  const auto period = client::MENU_FRAME_PERIOD;
  EXPECT_FALSE(client::frame_cap_step(cap, true, t0));  // the first frame sets the schedule
  EXPECT_EQ(cap.deadline, t0 + period);
  // An early frame waits for its deadline; the next deadline is exactly one period on.
  EXPECT_EQ(client::frame_cap_step(cap, true, t0 + 5ms), t0 + period);
  EXPECT_EQ(cap.deadline, t0 + 2 * period);
  // A frame past its deadline starts the schedule again from itself instead of catching up.
  const CapClock::time_point late = t0 + 2 * period + 7ms;
  // The missed deadline was t0 + 2 periods. Keeping the old phase would put the next one at 3
  // periods, but it lands at 3 periods + 7 ms.
  EXPECT_FALSE(client::frame_cap_step(cap, true, late));
  EXPECT_EQ(cap.deadline, late + period);
  // A closed menu or an automated run drops the schedule.
  EXPECT_FALSE(client::frame_cap_step(cap, false, late + 1ms));
  EXPECT_FALSE(cap.deadline);

  Settings plain;
  EXPECT_FALSE(client::automated_run(plain));
  Settings smoke;
  smoke.check_dir = "/tmp/smoke";
  EXPECT_TRUE(client::automated_run(smoke));
  Settings hero;
  hero.smoke_hero = true;
  EXPECT_TRUE(client::automated_run(hero));
}

// Sleeps at least 30 ms, which gives the recorder a lower bound to be tested against.
void slow_frame(ecs::World&) { std::this_thread::sleep_for(30ms); }

TEST(FrameStats, FrameTimeIsTheWallTimeBetweenFrameEnds) {
  std::optional<std::chrono::steady_clock::time_point> last;
  const std::chrono::steady_clock::time_point t0{};
  EXPECT_EQ(client::frame_time_ms(last, t0), std::nullopt);
  EXPECT_EQ(last, t0);
  EXPECT_FLOAT_EQ(*client::frame_time_ms(last, t0 + 250ms), 250.0f);
  // Measured from the previous call's end, which that call stored; from t0 it would be 266.667 ms.
  EXPECT_FLOAT_EQ(*client::frame_time_ms(last, t0 + 250ms + 16667us), 16.667f);
}

TEST(FrameStats, RecordsFramesAndChangesOnlyInsideTheWindow) {
  ecs::App app;
  // The fixed clock of a check run: the recorded times are the frames' own, not its 8 ms step.
  app.insert_resource(ecs::TimeUpdateStrategy::manual_duration(8ms));
  app.init_resource<smoke::Smoke>();
  app.init_resource<smoke::FrameStats>();
  app.add_systems(ecs::Update, slow_frame);
  app.add_systems(ecs::Last, client::record_frames);
  const ecs::Entity label = app.world().spawn(ui_layout::Text{});
  // The step and a new text are set before each update, so every frame has exactly one changed
  // label. Four frames run, but only two times and two changes may be counted.
  for (std::uint32_t step : {500u, 501u, 1599u, 1600u}) {
    app.world().resource_mut<smoke::Smoke>()->step = step;
    app.world().get_mut<ui_layout::Text>(label)->text = "step " + std::to_string(step);
    app.update();
  }
  const smoke::FrameStats& stats = app.world().resource<smoke::FrameStats>();
  ASSERT_EQ(stats.frame_ms.size(), 2u);
  EXPECT_GE(stats.frame_ms[0], 30.0f);
  EXPECT_EQ(stats.changed_texts, 2u);
}

}  // namespace
