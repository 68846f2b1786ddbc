// The hunt preview's two systems in a small world: the feed lines once, the three shots with their HUD
// and camera, the stills a stand-in for the renderer writes (or not), and the end of the run.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "client/hunt_preview/preview.h"

namespace {

using hunt_preview::HuntPreview;

struct Saving {
  bool write = true;
};

// The requests are cleared whether or not files were written, so each one is seen in a single
// frame. The content is not a real picture, as only the file's presence matters to these tests.
void save_stills(ecs::World& world) {
  engine::Screenshots& shots = world.resource_mut<engine::Screenshots>().bypass();
  if (world.resource<Saving>().write)
    for (const std::filesystem::path& path : shots.requested) std::ofstream(path) << "png";
  shots.requested.clear();
}

// Per frame: which still was asked for, and whether the HUD root was shown.
struct Seen {
  std::vector<std::pair<std::uint32_t, std::string>> asked;
  std::vector<std::pair<std::uint32_t, ui_layout::Visibility>> hud;
};

// Must run after capture has made its request and before save_stills clears it; otherwise `asked`
// would stay empty.
void watch(ecs::World& world) {
  Seen& seen = world.resource_mut<Seen>().bypass();
  const std::uint32_t frame = world.resource<HuntPreview>().frame;
  for (const std::filesystem::path& path : world.resource<engine::Screenshots>().requested)
    seen.asked.push_back({frame, path.filename().string()});
  world.query<const ui_layout::Visible, const ui::HudRoot>().each(
      [&](const ui_layout::Visible& v, const ui::HudRoot&) { seen.hud.push_back({frame, v.mode}); });
}

// Sets up just the resources and entities the two systems touch. The directory name holds the
// process id, so test processes running at once do not share stills.
struct PreviewWorld {
  std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("vantor-hunt-preview-frames-" + std::to_string(::getpid()));
  ecs::App app;

  explicit PreviewWorld(bool write) {
    // Stills left by an earlier run would look as if they had reached the disk, so the directory
    // starts empty.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    app.insert_resource(Feedback{});
    view::ViewState view;
    // Starts open so that the test can see the preview close it.
    view.menu_open = true;
    app.insert_resource(view);
    app.insert_resource(Controls{});
    app.insert_resource(engine::Screenshots{});
    app.insert_resource(Saving{write});
    app.insert_resource(Seen{});
    HuntPreview preview;
    preview.dir = dir;
    // An arena without boxes or terrain, in which the search finds a clear view at once.
    const world::Arena open;
    const hunt_preview::Spots spots = hunt_preview::find_spots(open, glm::vec3(0.0f));
    preview.preset = hunt_preview::preset_for(spots);
    preview.camera_ground = spots.camera_ground;
    preview.strider_at = spots.strider;
    preview.matriarch_at = spots.matriarch;
    app.insert_resource(std::move(preview));
    ecs::World& world = app.world();
    render::Camera camera;
    world.spawn(view::WorldCamera{}, engine::Camera{camera}, math::Transform{}, ecs::GlobalTransform{});
    // The second camera is there to check that the preview turns the gun view off.
    world.spawn(view::GunCamera{}, engine::Camera{camera}, math::Transform{}, ecs::GlobalTransform{});
    world.spawn(ui::HudRoot{}, ui_layout::Visible{});
    app.add_systems(ecs::Update, hunt_preview::stage);
    // The chain fixes the order within a frame: ask for the still, record the request, then write
    // the file. Staging has already run in Update.
    app.add_systems(ecs::PostUpdate, ecs::systems(hunt_preview::capture, watch, save_stills).chain());
  }
  ~PreviewWorld() { std::filesystem::remove_all(dir); }

  // Steps the app until it asks to exit and returns that code, or nothing if the limit comes
  // first.
  std::optional<int> run(std::uint32_t limit) {
    for (std::uint32_t i = 0; i < limit; ++i) {
      app.update();
      if (const std::optional<int> code = app.exit_code()) return code;
    }
    return std::nullopt;
  }
};

// Shots begin at frames 30, 34 and 38, and each asks for its still in its fourth frame, hence 33,
// 37 and 41. The earlier frames give the scene time to settle.
TEST(HuntPreviewFrames, ThreeShotsTheirHudAndTheEndOnceTheStillsAreOnDisk) {
  PreviewWorld w(true);
  EXPECT_EQ(w.run(100), 0);
  const HuntPreview& p = w.app.world().resource<HuntPreview>();
  EXPECT_EQ(p.frame, 42u) << "the first frame after the last still";
  EXPECT_FALSE(w.app.world().resource<view::ViewState>().menu_open);
  const Seen& seen = w.app.world().resource<Seen>();
  EXPECT_EQ(seen.asked, (std::vector<std::pair<std::uint32_t, std::string>>{
                            {33, "hunt-preview-1-pad.png"}, {37, "hunt-preview-2-monsters.png"}, {41, "hunt-preview-3-hud.png"}}));
  // The HUD is hidden for the first two shots, frames 30 to 37, and shown again from frame 38 for
  // the third, which is the picture of the HUD.
  for (const auto& [frame, mode] : seen.hud) {
    if (frame < 30) EXPECT_EQ(mode, ui_layout::Visibility::Inherited) << frame << ": left to the client";
    else if (frame < 38) EXPECT_EQ(mode, ui_layout::Visibility::Hidden) << frame;
    else EXPECT_EQ(mode, ui_layout::Visibility::Inherited) << frame;
  }
  // The three feed lines, recorded once, the newest first.
  const Feedback& feedback = w.app.world().resource<Feedback>();
  // Staging ran in every frame, yet the count is 3, so the lines are not recorded again.
  EXPECT_EQ(feedback.kills_recorded, 3u);
  ASSERT_EQ(feedback.match_log.size(), 3u);
  // Stops the test here if a line has no hunt data, because the checks below dereference it.
  ASSERT_TRUE(feedback.match_log[0].hunt && feedback.match_log[2].hunt);
  EXPECT_EQ(feedback.match_log[0].hunt->kind, HUNT_LINE_MONSTER_KILLED);
  EXPECT_EQ(feedback.match_log[0].hunt->creature, 1);
  EXPECT_EQ(feedback.match_log[1].hunt->kind, HUNT_LINE_HUNTER_KILLED);
  EXPECT_EQ(feedback.match_log[2].hunt->kind, HUNT_LINE_BANKED);
  EXPECT_EQ(feedback.match_log[2].hunt->amount, 12);
  w.app.world().query<const engine::Camera, const view::GunCamera>().each(
      [&](const engine::Camera& c, const view::GunCamera&) { EXPECT_FALSE(c.camera.active); });
}

TEST(HuntPreviewFramesDeathTest, StillsThatNeverReachTheDiskEndTheRunInFrame643) {
  // The block runs in a child process. The first line on stderr proves that frame 642 passed
  // without an exit; the next frame must then end the process with code 1 by itself. Reaching the
  // exit with code 0 would fail the test, as would a missing or different message.
  EXPECT_EXIT(
      {
        PreviewWorld w(false);
        if (!w.run(642)) std::fprintf(stderr, "waited to frame 642\n");
        w.run(10);
        std::exit(0);
      },
      testing::ExitedWithCode(1), "waited to frame 642\n--hunt-preview: the stills did not reach disk\n");
}

}  // namespace
