/*
 * Films a fixed list of first-person stills and writes a report on them, then ends the program
 * with a matching exit code. direct counts frames and moves through set-up, waiting for the view
 * pieces to warm up, and filming, where it drives the fighter through the frame input and the
 * rifle pin. Later in the same frame, capture takes a still on the last held frame of an entry
 * and, past the end, waits for the files before reporting. Both share the Strip resource, whose
 * frame and start_frame define the position in the film.
 */
#include "client/view_strip/run.h"

#include <cstdio>

#include "base/fatal/fatal.h"
#include "base/maps/catalogue.h"
#include "base/rifle_models/catalogue.h"
#include "client/check_frame/frame.h"
#include "client/play/input.h"
#include "client/play/records.h"
#include "client/play/session.h"
#include "client/preferences/run_settings.h"
#include "client/rifle/parts.h"
#include "client/ui/update.h"
#include "client/view/records.h"
#include "client/view_gpu/warmup.h"
#include "engine/engine/engine.h"
#include "game/simulation/simulation.h"
#include "game/world/arena.h"

namespace view_strip {

namespace {

using Clock = rifle::ViewPin::Clock;

constexpr std::string_view SHOWROOM_PREFIX = "showroom-";
constexpr std::uint8_t OBJECTIVE_STANCE = 1;
constexpr float LIVE_ROUND_SECONDS = 90.0f;

struct NamedSlot {
  view_gpu::ViewSlot slot;
  const char* name;
};
// The order the warning names them in.
constexpr NamedSlot VIEWS[] = {{view_gpu::ViewSlot::Rifle, "Rifle"}, {view_gpu::ViewSlot::Gloves, "Gloves"}, {view_gpu::ViewSlot::Arms, "Arms"}};

std::vector<std::string> views_not_up(const ecs::World& world) {
  std::vector<std::string> down;
  const view_gpu::ViewGpu& gpu = world.resource<view_gpu::ViewGpu>();
  for (const NamedSlot& v : VIEWS)
    if (!view_gpu::slot_ready(gpu, v.slot)) down.emplace_back(v.name);
  return down;
}

void release_buttons(simulation::FighterInput& in) {
  // Movement, look angles and stance are left as they are; set_up writes those itself.
  in.crouch = in.walk = in.jump = in.fire = in.scope = in.reload = in.swap = 0;
}

// The fresh practice duel on the strip's map, live, with the local player's view and controls on it.
void set_up(ecs::World& world, Strip& strip) {
  Settings& settings = *world.resource_mut<Settings>();
  simulation::Simulation sim = simulation::Simulation::create(world.resource<world::Arena>(), true, settings.map);
  sim.phase = simulation::MatchPhase::Active;
  sim.timer = LIVE_ROUND_SECONDS;
  // Read before the simulation is moved into the world. The input below gets the same yaw, so the
  // first controlled frame does not turn the fighter away from its starting heading.
  const float yaw = sim.fighters[0].yaw;
  world.insert_resource(std::move(sim));
  world.insert_resource(rifle::ViewPin{});
  // Offline, the rival then shows the player's own rifle, outfit and decal, and no bot drives it.
  settings.practice = true;
  ViewState& view = *world.resource_mut<ViewState>();
  view.seat = 0;
  view.menu_open = false;
  Controls& controls = *world.resource_mut<Controls>();
  // A running offline duel is kept; any other kind of session is replaced, so the strip does not
  // film one of those.
  if (play::session_kind(controls) != play::SessionKind::OfflineDuel) play::start_session(controls, play::OfflineDuelSession{});
  controls.match_started = true;
  controls.in_play = true;
  simulation::FighterInput& in = controls.frame_input;
  in.move_right = in.move_forward = 0.0f;
  in.yaw = yaw;
  in.pitch = 0.0f;
  in.drone_mode = OBJECTIVE_STANCE;
  release_buttons(in);
  strip.set_up_at = SET_UP_FRAME;
}

void film(ecs::World& world, const Strip& strip) {
  // The subtraction is unsigned, so the caller must have reached start_frame.
  const std::optional<FrameAt> at = frame_at(strip.frames, strip.starts, strip.frame - strip.start_frame);
  if (!at) return;
  const StripFrame& frame = strip.frames[at->index];
  simulation::FighterInput& in = world.resource_mut<Controls>()->frame_input;
  if (frame.mode == Mode::Scoped) {
    // Only the first scoped frame plays: the scope up, then the shot on its last frame; the later
    // scoped stills watch the simulation play the bolt cycle.
    if (frame.frames_after_shot != 0) return;
    if (at->within == 0) {
      // Scoped stills take their timers from the simulation, so the pin of the previous entry has
      // to go before the bolt cycle is played.
      world.remove_resource<rifle::ViewPin>();
      in.scope = 1;
      in.pitch = SCOPED_LOOK_PITCH;
    }
    // With a hold of 30, the scope input is set at within 0 and fire at within 29, the same frame
    // on which capture takes this entry's still.
    if (at->within + 1 == frame.hold) in.fire = 1;
    return;
  }
  const rifle::ViewPin* pin = world.get_resource<rifle::ViewPin>();
  // Also restores a pin that a scoped entry removed; an equal pin is left in place instead of
  // being inserted again on every held frame.
  if (!pin || !(*pin == frame.pin)) world.insert_resource(frame.pin);
  // The swap is pressed on the first held frame alone, and the remaining frames of the hold give
  // the knife time to be drawn.
  if (frame.mode == Mode::Knife && at->within == 0) {
    in.swap = 1;
    in.pitch = 0.0f;
  }
}

std::optional<glm::vec2> window_size(ecs::World& world) {
  const engine::PrimaryWindow* window = world.get_resource<engine::PrimaryWindow>();
  if (!window) return std::nullopt;
  const glm::uvec2 size = engine::window_pixels(*window);
  return glm::vec2(static_cast<float>(size.x), static_cast<float>(size.y));
}

math::Transform rifle_root(ecs::World& world) {
  std::optional<math::Transform> first;
  world.query<const math::Transform, ecs::With<rifle::RifleModel>>().each([&](const math::Transform& t) {
    // Keeps the first match in query order; with no rifle model the result is a default transform
    // rather than an error.
    if (!first) first = t;
  });
  return first.value_or(math::Transform{});
}

void take_still(ecs::World& world, Strip& strip, std::size_t index) {
  const StripFrame& frame = strip.frames[index];
  const Settings& settings = world.resource<Settings>();
  const simulation::Simulation& sim = world.resource<simulation::Simulation>();
  // Any seat other than 1 is read as 0, which keeps both this index and the rival's, 1 - seat,
  // inside the pair of fighters.
  const std::size_t seat = world.resource<ViewState>().seat == 1 ? 1 : 0;
  const simulation::Fighter& me = sim.fighters[seat];
  EntryFacts facts;
  facts.file = still_name(index, strip.frames.size(), frame.name);
  facts.group = frame.group;
  rifle::ActionTimers timers;
  if (frame.mode == Mode::Scoped) {
    timers = played_timers(me.bolt_timer, me.reload_timer);
    facts.clock = me.bolt_timer > 0 ? Clock::Cycle : Clock::Ready;
    // The timer counts down, so this is the time since the shot: with a cycle of 1.5 and 0.6 left,
    // t is 0.9. With the bolt at rest, t is the full cycle and the clock reads Ready.
    facts.t = rifle::BOLT_CYCLE - me.bolt_timer;
    facts.recoil = me.recoil;
    facts.played = EntryFacts::Played{frame.frames_after_shot, me.scope != 0, sim.fighters[1 - seat].health};
    // A scoped still shows the shot when the bolt is moving and the scope is down again; if either
    // fails, the file name is noted for the verdict.
    if (!(me.bolt_timer > 0) || me.scope != 0) strip.scoped_without_shot.push_back(facts.file);
  } else {
    // Pinned entries report the pose that was asked for, while the knife state below comes from
    // the fighter in both modes.
    timers = rifle::pin_timers(frame.pin.clock, frame.pin.t);
    facts.clock = frame.pin.clock;
    facts.t = frame.pin.t;
    facts.recoil = frame.pin.kick;
    facts.motion = frame.pin;
  }
  facts.pose = rifle::action_pose(timers);
  facts.knife_out = me.knife_out;
  facts.knife_draw = me.swap_timer;
  facts.root = rifle_root(world);
  facts.showroom = rifle_models::text_id(settings.rifle_model).starts_with(SHOWROOM_PREFIX);
  facts.half_width = half_width(window_size(world));
  strip.entries.push_back(entry(facts));
  check_frame::queue_check_shot(*world.resource_mut<engine::Screenshots>(), strip.dir, facts.file, OPTION, strip.stills);
}

void finish(ecs::World& world, Strip& strip, std::uint32_t past_end) {
  std::vector<std::string> missing;
  // Files are tested one by one so that the report can name the ones that are absent.
  for (const std::string& name : strip.stills)
    if (!check_frame::stills_on_disk(strip.dir, {name})) missing.push_back((strip.dir / name).string());
  // Returning leaves reported false, so capture calls again on the next frame and the list is
  // built afresh. Once past_end reaches DISK_WAIT_FRAMES, the report goes out with whatever is
  // still missing.
  if (!missing.empty() && past_end < DISK_WAIT_FRAMES) return;
  const Settings& settings = world.resource<Settings>();
  ReportFacts facts;
  facts.rifle = std::string(rifle_models::text_id(settings.rifle_model));
  facts.outfit = capitalised(actors::outfit::outfit_name(settings.outfit));
  facts.map = std::string(maps::slug(settings.map));
  facts.window_width = settings.window_width;
  facts.window_height = settings.window_height;
  facts.missing = std::move(missing);
  // The count is taken from facts because the local list has been moved into it.
  const bool ok = passed(strip, facts.missing.size());
  check_frame::write_report(strip.dir, report(strip, facts), OPTION);
  std::printf("%s\n", summary_line(strip.stills.size(), ok, strip.dir).c_str());
  std::fflush(stdout);
  // Stops capture from reporting a second time if more frames run before the exit event takes
  // effect.
  strip.reported = true;
  world.resource_mut<ecs::Events<ecs::AppExit>>()->send(ok ? ecs::AppExit::success() : ecs::AppExit::error(1));
}

}  // namespace

void install(ecs::App& app, const std::vector<std::string>& args) {
  std::optional<std::filesystem::path> dir = check_frame::install_dir(app, args, OPTION);
  // Without a directory no resource or system is added, and the program runs as usual.
  if (!dir) return;
  if (!app.world().has_resource<Settings>()) fatal::end("--view-strip is installed after the settings");
  // Written at install time, so that set_up later creates its simulation on this map.
  app.world().resource_mut<Settings>()->map = MapId::Courtyard;
  Strip strip;
  strip.dir = std::move(*dir);
  strip.frames = frame_list();
  strip.starts = starts_of(strip.frames);
  app.insert_resource(std::move(strip));
  // Has to follow the input collection, which would otherwise overwrite the frame input written by
  // direct.
  app.add_systems(ecs::PreUpdate, ecs::systems(direct).after(&play::collect_input));
  app.add_systems(ecs::Update, ecs::systems(hide_hud).after(&ui::update).run_if(ecs::resource_exists<Strip>()));
  // Runs after transform propagation, when the frame's poses are final.
  app.add_systems(ecs::PostUpdate, ecs::systems(capture).after(ecs::TransformSystem::Propagate));
}

void direct(ecs::World& world) {
  Strip& strip = world.resource_mut<Strip>().bypass();
  // Incremented before use, so the first frame is 1 and capture sees the same number later in the
  // frame.
  const std::uint32_t f = ++strip.frame;
  std::vector<std::string> down;
  // The warm-up is polled between set-up and the start of filming; a piece that drops out later
  // does not halt the film.
  if (f > SET_UP_FRAME && !strip.started) down = views_not_up(world);
  const StageStep step = stage_step(f, strip.set_up_at, strip.started, !down.empty());
  switch (step.step) {
    case Step::Idle:
    case Step::Wait:
      return;
    case Step::SetUp:
      set_up(world, strip);
      return;
    case Step::BeginFilming:
      if (step.warn) {
        // Flushing first keeps earlier output ahead of the warning when both streams share a
        // terminal.
        std::fflush(stdout);
        std::fprintf(stderr, "%s\n", views_down_warning(down).c_str());
      }
      strip.started = true;
      // Filming starts on the next frame: if this is frame 200, position 0 of the strip is frame
      // 201.
      strip.start_frame = f + 1;
      // Moved only after the warning above has read the list.
      strip.views_down = std::move(down);
      return;
    case Step::Film:
      if (f >= strip.start_frame) film(world, strip);
      return;
  }
}

void hide_hud(ecs::Query<ui_layout::Visible, ecs::With<ui::HudRoot>> roots) {
  const ui_layout::Visible hidden{ui_layout::Visibility::Hidden};
  // Runs after the interface update, so a HUD root shown there is hidden again in the same frame.
  roots.each([&](ecs::Mut<ui_layout::Visible> v) { v.set_if_neq(hidden); });
}

void capture(ecs::World& world) {
  Strip& strip = world.resource_mut<Strip>().bypass();
  // The last test guards the unsigned subtraction below. On the frame that begins filming, frame
  // is start_frame - 1, and the difference would wrap to 4294967295 and end the strip at once.
  if (!strip.started || strip.reported || strip.frame < strip.start_frame) return;
  const std::uint32_t n = strip.frame - strip.start_frame;
  const std::uint32_t end = strip_length(strip.frames, strip.starts);
  if (n >= end) {
    finish(world, strip, n - end);
    return;
  }
  const std::optional<FrameAt> at = frame_at(strip.frames, strip.starts, n);
  // The still waits for the last held frame, so an entry with a hold of 30 has had 29 frames to
  // settle before it.
  if (at && at->within + 1 == strip.frames[at->index].hold) take_still(world, strip, at->index);
}

}  // namespace view_strip
