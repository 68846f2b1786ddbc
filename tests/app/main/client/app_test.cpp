/*
 * Checks the client's window settings, frame timing, splash cover and timed capture. The first
 * three are driven with made-up settings, step numbers and times, so their outcome does not hang
 * on real time. The last runs the whole client in this process with command-line arguments, then
 * reads the size of the stills it left on disk.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>

#include "app/main/client_app.h"
#include "app/main/client_clocks.h"
#include "client/splash/splash.h"

namespace {

// Width and height from a PNG file's header.
std::optional<std::pair<std::uint32_t, std::uint32_t>> png_size(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  unsigned char h[24];
  // The signature takes 8 bytes and the first chunk's length and type 8 more, so the width starts
  // at byte 16 and the height at 20, both big-endian. A missing file or one under 24 bytes gives
  // none.
  if (!in.read(reinterpret_cast<char*>(h), sizeof h) || h[1] != 'P' || h[2] != 'N' || h[3] != 'G') return std::nullopt;
  auto be = [&](int o) { return std::uint32_t(h[o]) << 24 | std::uint32_t(h[o + 1]) << 16 | std::uint32_t(h[o + 2]) << 8 | h[o + 3]; };
  return std::pair{be(16), be(20)};
}

TEST(ClientWindow, SizeTitleAndLimitsFollowTheSettings) {
  Settings s;
  s.window_width = 1280.7f;
  s.window_height = -3.0f;
  platform::WindowDesc d = client::window_desc(s);
  // 1280.7 is cut to 1280 and -3 becomes 0; the size is not raised to the 960 by 540 minimum,
  // which the description carries separately.
  EXPECT_EQ(d.size.x, 1280u);
  EXPECT_EQ(d.size.y, 0u);
  EXPECT_EQ(d.min_size, glm::uvec2(960, 540));
  EXPECT_FALSE(d.max_size);
  EXPECT_EQ(d.title, "Vantor | Skarrow");
  // Converting a float outside an integer type's range is undefined in C++, so NaN and 1e12 need a
  // defined result: 0 and the largest 32-bit value.
  EXPECT_EQ(client::window_pixels_from(std::numeric_limits<float>::quiet_NaN()), 0u);
  EXPECT_EQ(client::window_pixels_from(1e12f), 4294967295u);
  s.spectate = preferences::SpectateTarget{};
  EXPECT_EQ(client::window_title(s), "Vantor Spectator");
  EXPECT_EQ(client::shadow_map_size(Shadows::High), 4096u);
  EXPECT_EQ(client::shadow_map_size(Shadows::Low), 2048u);
}

TEST(FrameClocks, MillisecondsAndTheMeasurementWindow) {
  EXPECT_FLOAT_EQ(client::elapsed_ms(std::chrono::milliseconds(1500)), 1500.0f);
  EXPECT_FLOAT_EQ(client::elapsed_ms(std::chrono::nanoseconds(-5)), 0.0f);
  ecs::App app;
  app.init_resource<smoke::Smoke>();
  app.init_resource<smoke::FrameStats>();
  app.add_systems(ecs::First, client::start_update_clock);
  app.add_systems(ecs::Last, client::stop_update_clock);
  // Four updates run but only two may leave a sample; the count alone does not tell which steps
  // they were.
  for (std::uint32_t step : {500u, 501u, 1599u, 1600u}) {
    app.world().resource_mut<smoke::Smoke>()->step = step;
    app.update();
  }
  const smoke::FrameStats& stats = app.world().resource<smoke::FrameStats>();
  EXPECT_EQ(stats.update_ms.size(), 2u);
  EXPECT_FALSE(stats.update_started);
}

TEST(SplashCover, FadesAfterTheLoadAndTheMinimumTime) {
  // Frames every 0.1 s, nothing loading: counting runs 1-2, the fade starts on the first run that is at
  // least the sixth and 1.0 s after the third, and the cover goes 0.4 s later.
  splash::Splash s;
  std::optional<float> fade_start, gone;
  // The bound of 40 runs, 4.0 s, makes a cover that never goes fail at the assertion below instead
  // of looping for ever.
  for (int run = 1; run <= 40 && !gone; ++run) {
    const float now = 0.1f * float(run);
    const splash::CoverStep step = splash::step_cover(s, now, true);
    if (!fade_start && s.fading_since) fade_start = now;
    if (!step.alpha) gone = now;
  }
  ASSERT_TRUE(fade_start && gone);
  EXPECT_NEAR(*fade_start, 1.3f, 1e-4);  // run 13: 1.0 s after run 3
  EXPECT_GT(*gone - *fade_start, 0.39f);  // the first run 0.4 s into the fade (float steps of 0.1)
  EXPECT_LT(*gone - *fade_start, 0.51f);

  // A program that starts compiling after the load was complete starts the count again.
  splash::Splash t;
  for (int run = 1; run <= 7; ++run) splash::step_cover(t, 0.1f * float(run), true);
  // Runs 1 and 2 are not counted, so seven runs give 5.
  EXPECT_EQ(t.ready_frames, 5u);
  splash::step_cover(t, 0.8f, false);
  EXPECT_EQ(t.ready_frames, 0u);
  EXPECT_FALSE(t.ready_since);

  // A load that never completes is cut off 20 s after the cover began counting.
  splash::Splash u;
  // Counting begins at the third call, at 1.0 s, so 20.9 is 19.9 s in and 21.0 is exactly 20 s in.
  splash::step_cover(u, 0.0f, false);
  splash::step_cover(u, 0.0f, false);
  splash::step_cover(u, 1.0f, false);
  splash::step_cover(u, 20.9f, false);
  EXPECT_FALSE(u.fading_since);
  splash::step_cover(u, 21.0f, false);
  EXPECT_TRUE(u.fading_since);

  // The values fit 24 cells a second: 6.0 gives 144, while 6.042 gives 145.008 and has wrapped to
  // 0.
  EXPECT_EQ(splash::coin_cell(6.0f), 144u);
  EXPECT_EQ(splash::coin_cell(6.042f), 0u);
  EXPECT_EQ(splash::coin_cell(-1.0f), 0u);
}

TEST(CaptureRun, WritesItsStillsAtTheWindowSizeAndExitsWithSuccess) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("vantor-capture-" + std::to_string(::getpid()));
  // Stills left by an earlier process with the same id could otherwise satisfy the checks below.
  std::filesystem::remove_all(dir);
  client::ClientRun run;
  run.settings.window_width = 960.0f;
  run.settings.window_height = 540.0f;
  run.server_list = servers::fallback_server_list();
  run.args = {"vantor", "--capture", (dir / "stills").string(), "--capture-at", "0.3, 0.6"};
  EXPECT_EQ(client::run(std::move(run)), 0);
  for (const char* name : {"capture-1.png", "capture-2.png"}) {
    const auto size = png_size(dir / "stills" / name);
    ASSERT_TRUE(size) << name;
    EXPECT_EQ(*size, std::make_pair(960u, 540u));
  }
  EXPECT_FALSE(std::filesystem::exists(dir / "stills" / "capture-3.png"));
  if (!std::getenv("VANTOR_KEEP_STILLS")) std::filesystem::remove_all(dir);
}

}  // namespace
