#include <gtest/gtest.h>

#include <algorithm>

#include <SDL2/SDL.h>

#include "engine/engine/engine.h"
#include "client/actors/animate.h"
#include "client/actors/body.h"
#include "client/actors/model.h"
#include "client/actors/world_knife.h"
#include "client/actors/world_rifle.h"
#include "client/view_arms/view_arms.h"
#include "client/icon/icon.h"
#include "client/play/camera.h"
#include "client/play/figures.h"
#include "client/midnight/animate.h"
#include "client/midnight/door_field.h"
#include "client/midnight/environment.h"
#include "client/midnight/night_ibl.h"
#include "client/midnight/shaft.h"
#include "client/midnight/windows.h"
#include "app/main/client_app.h"
#include "app/main/client_capture.h"
#include "app/main/client_clocks.h"
#include "client/knife/held.h"
#include "client/play/room_cosmetics.h"
#include "client/play/view_flags.h"
#include "client/rifle/animate.h"
#include "client/rifle_models/presented_model.h"
#include "client/rifle/stow.h"
#include "client/splash/splash.h"
#include "client/view_gpu/warmup.h"
#include "client/actors/creature.h"
#include "client/hunt_hud/draw.h"
#include "client/hunt_shots/run.h"
#include "client/hunt_view/stills.h"
#include "client/ui/update.h"

namespace {

bool runs_before(std::vector<ecs::Label> order, ecs::Label first, ecs::Label second) {
  const auto a = std::find(order.begin(), order.end(), first), b = std::find(order.begin(), order.end(), second);
  return a != order.end() && b != order.end() && a < b;
}
bool has(std::vector<ecs::Label> order, ecs::Label l) { return std::find(order.begin(), order.end(), l) != order.end(); }

client::ClientRun small_run(Args args) {
  client::ClientRun run;
  run.settings.window_width = 960.0f;
  run.settings.window_height = 540.0f;
  run.settings.shadows = Shadows::Low;
  run.server_list = servers::fallback_server_list();
  run.args = std::move(args);
  return run;
}

TEST(ClientAssembly, ResourcesStartWithTheirValues) {
  ecs::App app;
  client::ClientRun run = small_run({"vantor"});
  client::insert_client_resources(app, run);
  ecs::World& w = app.world();
  EXPECT_EQ(w.resource<ecs::FixedTime>().timestep.count(), 6'944'444);
  EXPECT_EQ(w.resource<engine::DirectionalLightShadowMap>().size, 2048u);
  EXPECT_EQ(w.resource<engine::ClearColor>().color, render::srgb(0.48f, 0.67f, 0.78f, 1.0f));
  EXPECT_EQ(w.resource<engine::AmbientLight>().brightness, 260.0f);
  EXPECT_EQ(w.resource<Settings>().window_width, 960.0f);
  EXPECT_TRUE(w.has_resource<preferences::PreferenceStore>());
  EXPECT_TRUE(w.has_resource<servers::ServerList>());
  EXPECT_EQ(w.resource<smoke::Smoke>().step, 0u);
  EXPECT_TRUE(w.resource<smoke::FrameStats>().update_ms.empty());
  EXPECT_FALSE(w.has_resource<client::TimedCapture>());
  // The rifles on show start from the settings; the held rifle's records start at rest.
  EXPECT_EQ(w.resource<rifle_models::PresentedRifles>(),
            rifle_models::offline_rifles(static_cast<std::uint8_t>(run.settings.rifle_model), run.settings.practice));
  EXPECT_FALSE(w.resource<rifle_models::PresentedRifles>().from_server);
  EXPECT_EQ(w.resource<HeldMotion>().transform, math::Transform{});
  EXPECT_EQ(w.resource<rifle::ViewArmJoints>(), rifle::ViewArmJoints{});
  EXPECT_EQ(w.resource<rifle::ViewGloveRig>(), rifle::ViewGloveRig{});
}

TEST(ClientAssembly, APracticeRunShowsTheOwnRifleOnBothSides) {
  ecs::App app;
  client::ClientRun run = small_run({"vantor"});
  run.settings.rifle_model = RifleId::ShowroomEmber;
  run.settings.practice = true;
  client::insert_client_resources(app, run);
  EXPECT_EQ(app.world().resource<rifle_models::PresentedRifles>(), (rifle_models::PresentedRifles{false, 12, 12}));
  run.settings.practice = false;
  ecs::App other;
  client::insert_client_resources(other, run);
  EXPECT_EQ(other.world().resource<rifle_models::PresentedRifles>(), (rifle_models::PresentedRifles{false, 12, 0}));
}

TEST(ClientAssembly, SchedulesHoldTheirSystemsInOrder) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("vantor-sched-" + std::to_string(::getpid()));
  ecs::App app;
  client::ClientRun run = small_run({"vantor", "--capture", (dir / "a" / "b").string()});
  client::insert_client_resources(app, run);
  client::assemble(app, run);

  EXPECT_TRUE(has(app.schedule(ecs::Startup).order_labels(), &client::spawn_splash_cover));
  EXPECT_TRUE(has(app.schedule(ecs::First).order_labels(), &client::start_update_clock));
  EXPECT_TRUE(has(app.schedule(ecs::Last).order_labels(), &client::stop_update_clock));
  EXPECT_TRUE(has(app.schedule(ecs::PreUpdate).order_labels(), &engine::read_input));
  const std::vector<ecs::Label> update = app.schedule(ecs::Update).order_labels();
  EXPECT_TRUE(runs_before(update, &splash::reveal_window, &splash::run_splash));
  // The held rifle: its model kept before its motion, the model driven and the held knife after it, the
  // stow after the view warm-up has published.
  EXPECT_TRUE(runs_before(update, &rifle_models::sync_model, &rifle::animate));
  EXPECT_TRUE(runs_before(update, &rifle::animate, &rifle_models::drive_model));
  EXPECT_TRUE(runs_before(update, &rifle::animate, &knife::animate_held));
  EXPECT_TRUE(runs_before(update, &play::knife_view_flags, &knife::animate_held));
  EXPECT_TRUE(runs_before(update, &view_gpu::track, &rifle::stow));
  // The stow holds the tree out of sight on the frame the presentation asks.
  EXPECT_TRUE(runs_before(update, &play::presentation, &rifle::stow));
  EXPECT_TRUE(runs_before(update, &play::present_room_rifles, &rifle_models::present_offline_rifles));
  for (ecs::Label l : {ecs::Label(&icon::set_window_icon), ecs::Label(&client::note_window_up), ecs::Label(&client::timed_capture)})
    EXPECT_TRUE(has(update, l));
  // The figures follow the crowd of this frame; their knives, rifles, body falls and pools follow the figures.
  EXPECT_TRUE(runs_before(update, &play::sync_crowd, &actors::animate));
  for (ecs::Label l : {ecs::Label(&actors::world_knife::follow), ecs::Label(&actors::world_rifle::swap),
                       ecs::Label(&actors::world_rifle::prepare), ecs::Label(&actors::world_rifle::follow),
                       ecs::Label(&play::landing_cues), ecs::Label(&actors::bleed)})
    EXPECT_TRUE(runs_before(update, &actors::animate, l));
  // The outfits go on after the actor frame and before the body models decide what they cover.
  EXPECT_TRUE(runs_before(update, &actors::animate, &actors::outfit::dress));
  EXPECT_TRUE(runs_before(update, &actors::outfit::dress, &actors::body::cover));
  EXPECT_TRUE(has(update, &actors::outfit::dress_view_arms));
  EXPECT_TRUE(runs_before(update, &actors::world_rifle::swap, &actors::world_rifle::follow));
  // The first-person arms follow the held rifle's arm points of the frame.
  for (ecs::Label l : {ecs::Label(&actors::view_arms::swap), ecs::Label(&actors::view_arms::prepare), ecs::Label(&actors::view_arms::pose)})
    EXPECT_TRUE(runs_before(update, &rifle::animate, l));
  // The kill-cam drives the world camera after its presentation and the replay's frame, the spectator after it.
  EXPECT_TRUE(runs_before(update, &play::presentation, &actors::killcam::drive));
  EXPECT_TRUE(runs_before(update, &actors::animate, &actors::killcam::drive));
  EXPECT_TRUE(runs_before(update, &actors::killcam::drive, &play::spectate_camera));
  // The night city's hologram and cars move after the look is in place.
  EXPECT_TRUE(runs_before(update, &midnight::equipment_theme, &midnight::animate));
  // The night city's shader materials reach their meshes; their plugins come before the night sky light's.
  for (ecs::Label l : {ecs::Label(&midnight::door_field::dress), ecs::Label(&midnight::shaft::dress), ecs::Label(&midnight::windows::dress)})
    EXPECT_TRUE(runs_before(update, l, &midnight::night_ibl::dress));
  // The splash setting is also the cloak flag: the cloak goes before start-up.
  EXPECT_TRUE(has(app.schedule(ecs::PreStartup).order_labels(), &splash::cloak_window));
  // The render world draws, then counts the programs still compiling.
  ecs::SubApp* render_app = app.sub_app(ecs::RenderApp);
  ASSERT_TRUE(render_app);
  EXPECT_TRUE(runs_before(render_app->schedule(ecs::Render).order_labels(), &engine::draw_frame, &splash::count_waiting_pipelines));

  const client::TimedCapture& capture = app.world().resource<client::TimedCapture>();
  EXPECT_EQ(capture.moments, (std::vector<float>{8, 11, 14, 17}));
  EXPECT_EQ(capture.next, 0u);
  EXPECT_TRUE(std::filesystem::is_directory(dir / "a" / "b"));
  std::filesystem::remove_all(dir);
}

// The hunt HUD fills its nodes before the UI lays them out; a shots run sees each frame's captures before
// the general report clears them; a hunt-view run stages after the presentation and the UI, before the
// monsters, and captures after the transforms.
TEST(ClientAssembly, TheHuntHudShotsAndStillsRunsTakeTheirPlaces) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("vantor-hunt-sched-" + std::to_string(::getpid()));
  ecs::App app;
  client::ClientRun run = small_run({"vantor", "--hunt-view", (dir / "view").string(), "--hunt-view-at", "a:1,2,3,4,5"});
  run.shots = hunt_shots::ShotOptions{(dir / "shots").string()};
  client::insert_client_resources(app, run);
  client::assemble(app, run);
  const std::vector<ecs::Label> update = app.schedule(ecs::Update).order_labels();
  EXPECT_TRUE(runs_before(update, &hunt_hud::draw, &ui::update));
  EXPECT_TRUE(runs_before(update, &hunt_shots::shoot, &client::report_capture_failures));
  EXPECT_TRUE(runs_before(update, &play::presentation, &hunt_view::stage));
  EXPECT_TRUE(runs_before(update, &ui::update, &hunt_view::stage));
  EXPECT_TRUE(runs_before(update, &hunt_view::stage, &actors::creature::draw));
  EXPECT_TRUE(has(app.schedule(ecs::PostUpdate).order_labels(), &hunt_view::capture));
  EXPECT_TRUE(std::filesystem::is_directory(dir / "shots"));
  EXPECT_TRUE(std::filesystem::is_directory(dir / "view"));
  EXPECT_FALSE(app.world().resource<Settings>().show_fps);
  EXPECT_EQ(app.world().resource<hunt_view::Stills>().specs.size(), 1u);
  std::filesystem::remove_all(dir);
}

TEST(ClientAssemblyDeath, TheStillsToolBeforeTheSettingsEndsTheRun) {
  ecs::App app;
  EXPECT_DEATH(hunt_view::install(app, {"vantor", "--hunt-view", "v", "--hunt-view-at", "a:1,2,3,4,5"}),
               "--hunt-view is installed after the settings");
}

TEST(ClientAssembly, ClosingTheWindowEndsTheRunWithStatusZero) {
  ecs::App app;
  client::ClientRun run = small_run({"vantor"});
  client::insert_client_resources(app, run);
  client::assemble(app, run);
  app.update();
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  ASSERT_EQ(SDL_PushEvent(&quit), 1);
  EXPECT_EQ(app.run(), 0);
  EXPECT_EQ(app.world().resource<ecs::FrameCount>().value, 2u);
}

TEST(ClientAssembly, CaptureAsTheLastArgumentIsNoCaptureRun) {
  EXPECT_FALSE(client::capture_from_args({"vantor", "--capture"}));
}

TEST(ClientAssemblyDeath, AFolderThatCannotBeMadeEndsTheRun) {
  EXPECT_EXIT(client::capture_from_args({"vantor", "--capture", "/proc/no/such/place"}), testing::ExitedWithCode(101),
              "Cannot create capture directory");
}

}  // namespace
