/*
 * Drives an application frame by frame over a main world and its sub-applications, each with its
 * own labelled schedules. Plugins fill these while being added, and the first update finishes them
 * and runs the start-up schedules. Every update then advances the clocks before any frame schedule
 * runs, so systems read this frame's time. Sub-applications come after the main schedules and
 * extract from a finished main frame. The run loop repeats this until an exit event yields a code.
 */
#include "engine/ecs/app.h"

#include <string>

#include "engine/ecs/hierarchy.h"

namespace ecs {

// Creates the schedule on first use. The list holds pointers, so a returned reference survives
// later additions.
Schedule& SubApp::schedule(ScheduleLabel label) {
  if (Schedule* s = find_schedule(label)) return *s;
  schedules.push_back(std::make_unique<Schedule>(label));
  return *schedules.back();
}

Schedule* SubApp::find_schedule(ScheduleLabel label) {
  for (auto& s : schedules)
    if (s->label() == label) return s.get();
  return nullptr;
}

void SubApp::run_schedule(ScheduleLabel label) {
  if (Schedule* s = find_schedule(label)) s->run(world);
}

App::App() {
  World& w = world();
  w.insert_resource(RealTime{});
  w.insert_resource(VirtualTime{});
  w.insert_resource(FixedTime{});
  w.insert_resource(Time{});
  w.insert_resource(TimeUpdateStrategy{});
  w.insert_resource(FrameCount{});
  add_event<AppExit>();
  add_systems(PostUpdate, systems(propagate_transforms_system).in_set(TransformSystem::Propagate));
}

// The type is recorded before build runs, so a plugin that adds its own type again from build
// fails instead of recursing.
void App::add_erased(std::uint32_t type, std::shared_ptr<Plugin> plugin) {
  for (std::uint32_t t : plugin_types_)
    if (t == type) fail("ecs: a plugin was added twice");
  plugin_types_.push_back(type);
  plugins_.push_back(plugin);
  plugin->build(*this);
}

SubApp& App::insert_sub_app(ScheduleLabel label) {
  if (SubApp* s = sub_app(label)) return *s;
  subs_.emplace_back(label, std::make_unique<SubApp>());
  return *subs_.back().second;
}

SubApp* App::sub_app(ScheduleLabel label) {
  for (auto& [l, s] : subs_)
    if (l == label) return s.get();
  return nullptr;
}

// Without a manual step, the first frame has no earlier instant to measure from and advances by
// zero.
void App::update_time() {
  World& w = world();
  const TimeUpdateStrategy& strategy = w.resource<TimeUpdateStrategy>();
  RealTime& real = w.resource_mut<RealTime>().bypass();
  const Instant now = std::chrono::steady_clock::now();
  Duration delta{0};
  if (strategy.manual) {
    delta = *strategy.manual;
  } else if (real.last_update) {
    delta = std::max(Duration::zero(), std::chrono::duration_cast<Duration>(now - *real.last_update));
  }
  // Stored under a manual step too, so returning to the real clock measures one frame, not the
  // whole manual period.
  real.last_update = now;
  real.advance(delta);

  VirtualTime& game = w.resource_mut<VirtualTime>().bypass();
  Duration game_delta{0};
  if (!game.paused) {
    // The cap applies before the speed: with max_delta 250 ms and speed 2, a 1 s stall moves the
    // game clock 500 ms.
    const Duration capped = std::min(delta, game.max_delta);
    game_delta = game.relative_speed == 1.0 ? capped : Duration(static_cast<std::int64_t>(double(capped.count()) * game.relative_speed));
  }
  game.advance(game_delta);
  game_clock_moved_ = game_delta > Duration::zero();
  w.resource_mut<FixedTime>().bypass().accumulate(game_delta);
  w.resource_mut<Time>().bypass() = Time{static_cast<const Clock&>(game)};
}

// Time shows the fixed clock while steps run and the game clock again afterwards. Steps are
// expended even without a FixedUpdate schedule, so the accumulator can't pile up.
void App::run_fixed_loop() {
  World& w = world();
  Schedule* fixed = main_.find_schedule(FixedUpdate);
  while (w.resource_mut<FixedTime>().bypass().expend()) {
    const FixedTime& f = w.resource<FixedTime>();
    w.resource_mut<Time>().bypass() = Time{static_cast<const Clock&>(f)};
    if (fixed) fixed->run(w);
    fixed_ran_ = true;
  }
  w.resource_mut<Time>().bypass() = Time{static_cast<const Clock&>(w.resource<VirtualTime>())};
}

void App::finish_plugins() {
  // Indexed because finish may add plugins and grow the list; those are finished in the same pass.
  for (std::size_t i = 0; i < plugins_.size(); ++i) plugins_[i]->finish(*this);
}

void App::update() {
  World& w = world();
  if (!started_) {
    started_ = true;
    finish_plugins();
    for (ScheduleLabel l : {PreStartup, Startup, PostStartup}) main_.run_schedule(l);
  }
  update_time();
  // Events sent for the fixed step must survive until it has run: while the game clock moves toward the
  // next step, the buffers swap only after a frame that ran one. A frame whose game clock stands still
  // (paused, speed zero) runs no step and holds nothing back, so a paused game keeps no backlog.
  const Schedule* fixed = main_.find_schedule(FixedUpdate);
  // fixed_ran_ still describes earlier frames here, as this frame's steps run further down;
  // game_clock_moved_ is already this frame's.
  if (fixed_ran_ || !fixed || fixed->empty() || !game_clock_moved_) {
    for (auto& update_events : event_updaters_) update_events(w);
    fixed_ran_ = false;
  }
  main_.run_schedule(First);
  main_.run_schedule(PreUpdate);
  run_fixed_loop();
  main_.run_schedule(Update);
  main_.run_schedule(PostUpdate);
  main_.run_schedule(Last);
  for (auto& [label, sub] : subs_) {
    if (sub->extract) sub->extract(w, sub->world);
    for (ScheduleLabel l : sub->frame_schedules) sub->run_schedule(l);
    sub->world.clamp_old_ticks();
  }
  ++w.resource_mut<FrameCount>().bypass().value;
  w.clamp_old_ticks();
}

// The first error wins and replaces an earlier success: codes 0, 3, 5 give 3. The result is kept
// across calls.
std::optional<int> App::exit_code() {
  const Events<AppExit>& events = world().resource<Events<AppExit>>();
  events.read(exit_cursor_, [&](const AppExit& e) {
    if (!exit_ || (*exit_ == 0 && e.code != 0)) exit_ = e.code;
  });
  return exit_;
}

int App::run() {
  if (runner_) return runner_(*this);
  for (;;) {
    update();
    if (const std::optional<int> code = exit_code()) return *code;
  }
}

SubApp& add_render_app(App& app) {
  SubApp& render = app.insert_sub_app(RenderApp);
  render.schedule(Render).configure(
      sets(RenderSet::Extract, RenderSet::Prepare, RenderSet::Queue, RenderSet::Render, RenderSet::Cleanup).chain());
  // Guarded so that a second call doesn't make Render run twice a frame.
  if (render.frame_schedules.empty()) render.frame_schedules.push_back(Render);
  return render;
}

}  // namespace ecs
