// The check runs' own frame work, stills aside: the view strip's staging and capture through a pinned
// pose's hold, and the drone check's count, staging and capture through a shot. Target: each within
// 0.2 ms a frame.
#include <benchmark/benchmark.h>

#include "client/drone_check/run.h"
#include "client/play/records.h"
#include "client/preferences/run_settings.h"
#include "client/rifle/parts.h"
#include "client/view/records.h"
#include "client/skins/skins.h"
#include "client/view_strip/run.h"
#include "engine/ecs/app.h"
#include "engine/engine/engine.h"
#include "game/simulation/simulation.h"

namespace {

void client_records(ecs::App& app) {
  app.insert_resource(simulation::Simulation{});
  app.insert_resource(Controls{});
  app.insert_resource(ViewState{});
  app.insert_resource(Settings{});
  app.insert_resource(engine::Screenshots{});
  // Each update advances time by a fixed amount, so the checks see the same frame time however
  // fast the loop runs.
  app.insert_resource(ecs::TimeUpdateStrategy::manual_duration(ecs::CHECK_FRAME_TIME));
}

void view_strip_pinned_hold(benchmark::State& state) {
  ecs::App app;
  client_records(app);
  view_strip::Strip strip;
  strip.frames = view_strip::frame_list();
  // The starts run parallel to the frames: starts[i] is where frames[i] begins, which the search
  // below relies on.
  strip.starts = view_strip::starts_of(strip.frames);
  // The strip is marked as started at frame 200 by hand, so the loop can go straight to the pose.
  strip.started = true;
  strip.start_frame = 200;
  // Stays 0 if no frame has the name; the check after the loop guards against timing some other
  // pose. The search must come before the strip is moved into the app.
  std::uint32_t walk = 0;
  for (std::size_t i = 0; i < strip.frames.size(); ++i)
    if (strip.frames[i].name == "walk-090") walk = strip.starts[i];
  app.insert_resource(std::move(strip));
  app.world().spawn(math::Transform{}, rifle::RifleModel{});
  app.add_systems(ecs::PreUpdate, view_strip::direct);
  app.add_systems(ecs::PostUpdate, view_strip::capture);
  std::uint32_t k = 0;
  for (auto _ : state) {
    // The pose's frames before its still: direct advances the counter onto frame k of the hold.
    view_strip::Strip& s = app.world().resource_mut<view_strip::Strip>().bypass();
    s.frame = s.start_frame + walk + k - 1;
    // Wrapping at HOLD_FRAMES - 1 leaves out the last frame of the hold: a hold of 10 would give k
    // from 0 to 8.
    k = (k + 1) % (view_strip::HOLD_FRAMES - 1);
    app.update();
  }
  // Without the pin at pace 1 the loop would have timed something other than the walk pose, so the
  // result is reported as an error.
  if (!app.world().has_resource<rifle::ViewPin>() || app.world().resource<rifle::ViewPin>().pace != 1.0f)
    state.SkipWithError("the walk pose was not pinned");
}
BENCHMARK(view_strip_pinned_hold)->Unit(benchmark::kMicrosecond);

void drone_check_shot(benchmark::State& state) {
  ecs::App app;
  client_records(app);
  app.insert_resource(gltf::SceneLoader{});
  app.insert_resource(gltf::EmbeddedFiles{});
  app.insert_resource(engine::Assets{});
  app.insert_resource(skins::PresentedDroneSkins{});
  drone_check::DroneCheck check;
  check.ready_at = 100;
  check.taken.fill(true);  // no still requests
  app.insert_resource(std::move(check));
  app.world().spawn(view::WorldCamera{}, math::Transform{}, engine::Camera{});
  app.world().spawn(view::GunCamera{}, math::Transform{}, engine::Camera{});
  app.add_systems(ecs::PreUpdate, drone_check::count);
  app.add_systems(ecs::Update, drone_check::direct);
  app.add_systems(ecs::PostUpdate, drone_check::capture);
  // The 100 is the same value as ready_at above; change both together, or the loop misses the
  // shot's frames.
  const std::uint32_t first_shot = 100 + drone_check::SETTLE_FRAMES;
  std::uint32_t s = 0;
  for (auto _ : state) {
    // Set one below the wanted frame, as in the strip's benchmark. The offset s then runs through
    // the whole sequence and starts over.
    app.world().resource_mut<drone_check::DroneCheck>().bypass().frame = first_shot + s - 1;
    s = (s + 1) % drone_check::sequence_length();
    app.update();
  }
  // An inactive first drone means the staging did nothing, and its time would be meaningless.
  if (!app.world().resource<simulation::Simulation>().drones[0].active) state.SkipWithError("no shot was staged");
}
BENCHMARK(drone_check_shot)->Unit(benchmark::kMicrosecond);

}  // namespace
