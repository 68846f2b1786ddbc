/*
 * Plays a frame-numbered script against the live game and judges what it draws. install stores the
 * SmokeRun and adds three systems: direct applies the frame's steps and replaces the player's
 * input, hold repeats the rival's pose after each simulation tick, and observe, once the interface
 * is drawn, runs the world checks, queues stills and tests what they show. They share SmokeRun and
 * the frame number in Smoke::step, which only direct changes. When a report is due, observe waits
 * for the stills, writes the report and ends the run, after which all three systems return at
 * once.
 */
#include "client/smoke/run.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "base/decals/notice.h"
#include "base/rifle_models/presented.h"
#include "client/actors/actor.h"
#include "client/check_frame/frame.h"
#include "client/effects/effects.h"
#include "client/effects/hud.h"
#include "client/menu/actions.h"
#include "client/menu/hud_lines.h"
#include "client/midnight/animate.h"
#include "client/play/input.h"
#include "client/play/session.h"
#include "client/play/tick.h"
#include "client/post_style/drive.h"
#include "client/rifle/parts.h"
#include "client/showcase/showcase.h"
#include "client/smoke/records.h"
#include "client/smoke/report_file.h"
#include "client/smoke/state.h"
#include "client/ui/state.h"
#include "client/deathmatch_play/views.h"
#include "engine/engine/engine.h"
#include "engine/ui_layout/node.h"
#include "engine/ui_layout/systems.h"
#include "client/post_style/uniform.h"
#include "client/ui/widgets.h"
#include "game/simulation/deathmatch.h"
#include "game/world/arena.h"

namespace smoke {

namespace {

using simulation::MatchPhase;

constexpr std::string_view SMOKE_TEST = "--smoke-test";
constexpr std::string_view STILLS_MISSING = ": the stills did not reach disk";

// Both duellists stand on the line z = -11.5 with opposite yaws, the rival at x = 14.
constexpr glm::vec3 DUEL_LOCAL{9.0f, 0.0f, -11.5f};
constexpr glm::vec3 DUEL_RIVAL{14.0f, 0.0f, -11.5f};
constexpr float DUEL_LOCAL_YAW = -std::numbers::pi_v<float> / 2.0f;
constexpr float DUEL_RIVAL_YAW = std::numbers::pi_v<float> / 2.0f;
constexpr std::uint16_t FULL_HEALTH = 100;
constexpr std::uint16_t DUEL_RESERVE = 30;
constexpr std::uint8_t FULL_MAGAZINE = 5;
constexpr std::uint8_t AFTER_ONE_SHOT = 4;
constexpr float ROUND_SECONDS = 90.0f;
constexpr float MOVED_ENOUGH = 0.1f;
constexpr std::uint8_t SCRIPT_DRONE_MODE = 1;
constexpr std::uint8_t PEER_RIFLE = 0;
constexpr std::uint8_t FOCUS_NONE = 254;

// The scope sweep of the settings run's last still: the window point at t in 0..1.
constexpr std::uint32_t SWEEP_FIRST = 1190, SWEEP_FRAMES = 39;
constexpr float SWEEP_X0 = 0.74f, SWEEP_DX = 0.18f, SWEEP_Y0 = 0.66f, SWEEP_DY = 0.34f, SWEEP_WAVE = 0.06f;

// The final score and the draw's texts the world checks read.
constexpr std::uint8_t FINAL_OWN = 5, FINAL_RIVAL = 2, DRAWN_SCORE = 4;
constexpr std::string_view DRAW_HEADLINE = "ROUND DRAW  /  NO POINT";
constexpr std::string_view DRAW_BUTTON = "NEXT ROUND";
constexpr std::string_view DEDICATED_TEXT = "DEDICATED SERVER";

template <class T>
T& res(ecs::World& world) {
  return world.resource_mut<T>().bypass();
}

// True when the entity or something beneath it was drawn, so a parent that is not itself drawn
// still counts through a visible child.
bool drawn_below(ecs::World& world, ecs::Entity e, int depth = 0) {
  if (const engine::ViewVisibility* v = world.get<engine::ViewVisibility>(e); v && v->visible) return true;
  // Bounds the recursion, so a very deep or circular hierarchy ends with "not drawn".
  if (depth > 32) return false;
  if (const ecs::Children* children = world.get<ecs::Children>(e))
    for (ecs::Entity child : children->list)
      if (drawn_below(world, child, depth + 1)) return true;
  return false;
}

bool hidden_and_undrawn(ecs::World& world, ecs::Entity e) {
  const engine::Visibility* v = world.get<engine::Visibility>(e);
  // Both halves are needed: the flag shows the game asked for hiding, the walk shows nothing was
  // drawn all the same. An entity without a Visibility component does not pass.
  return v && *v == engine::Visibility::Hidden && !drawn_below(world, e);
}

template <class Marker>
std::vector<ecs::Entity> marked(ecs::World& world) {
  // The entities are collected first, so the callers' walks through the hierarchy run after the
  // query has ended.
  std::vector<ecs::Entity> out;
  world.query<ecs::Entity, ecs::With<Marker>>().each([&](ecs::Entity e) { out.push_back(e); });
  return out;
}

// Whether an interface node shows: the nearest of it and its parents that says Hidden or Visible
// decides; a tree that says nothing shows.
bool ui_shown(ecs::World& world, ecs::Entity e) {
  for (int depth = 0; depth < 64; ++depth) {
    if (const ui_layout::Visible* v = world.get<ui_layout::Visible>(e); v && v->mode != ui_layout::Visibility::Inherited)
      return v->mode == ui_layout::Visibility::Visible;
    const ecs::Parent* parent = world.get<ecs::Parent>(e);
    if (!parent) return true;
    e = parent->entity;
  }
  // A chain of 64 nodes without a decision counts as not shown.
  return false;
}

// Some text that the interface's last drawn frame put on the surface is `text` (exact) or holds it.
bool text_shown(ecs::World& world, std::string_view text, bool exact) {
  const auto* ui = world.get_resource<ui_layout::UiContext>();
  if (!ui) return false;
  for (const ui_layout::UiContext::DrawnText& drawn : ui->drawn_texts) {
    const ui_layout::Text* t = world.get<ui_layout::Text>(drawn.entity);
    if (t && (exact ? t->text == text : t->text.find(text) != std::string::npos)) return true;
  }
  return false;
}

// The menu screen the last drawn frame shows: some drawn text hangs under a node of that screen, and
// none under a node of screens without it.
bool screen_drawn(ecs::World& world, ui::MenuScreen screen) {
  const auto* ui = world.get_resource<ui_layout::UiContext>();
  if (!ui) return false;
  const std::uint16_t bit = ui::screen_bit(screen);
  // Stays false when no drawn text belongs to any screen, so an empty interface does not pass as
  // the wanted screen.
  bool seen = false;
  for (const ui_layout::UiContext::DrawnText& drawn : ui->drawn_texts) {
    ecs::Entity e = drawn.entity;
    for (int depth = 0; depth < 64; ++depth) {
      // The nearest tagged ancestor decides for a text. A mask may name several screens and passes
      // for each of them; a text with no tagged ancestor is ignored.
      if (const ui::OnScreens* on = world.get<ui::OnScreens>(e)) {
        if ((on->mask & bit) == 0) return false;
        seen = true;
        break;
      }
      const ecs::Parent* parent = world.get<ecs::Parent>(e);
      if (!parent) break;
      e = parent->entity;
    }
  }
  return seen;
}

// The pause menu's score line as drawn: "YOU  5  -  2  RIVAL".
std::string score_line(std::uint32_t own, std::uint32_t rival) {
  // The words and double spaces have to match the menu's own line character for character, because
  // the drawn text is searched for this string.
  return "YOU  " + std::to_string(own) + "  -  " + std::to_string(rival) + "  RIVAL";
}

// The title's reveal as the look pass draws it holds the probe's point: the lens, or the brush's reticle.
bool reveal_at_probe(ecs::World& world, glm::vec2 probe_physical) {
  bool found = false;
  world.query<const post_style::PostStyleView>().each([&](const post_style::PostStyleView& view) {
    // For the lens, xy is the centre and z the radius, which has to be at least one pixel. For the
    // reticle, xy is the centre and w the radius, and z has to be positive as well. Both are
    // compared in physical pixels.
    const glm::vec4 lens = view.clean, aim = view.aim;
    if (lens.z >= 1.0f && glm::distance(glm::vec2(lens), probe_physical) <= lens.z) found = true;
    if (aim.z > 0.0f && aim.w > 0.0f && glm::distance(glm::vec2(aim), probe_physical) <= aim.w) found = true;
  });
  return found;
}

void reset_controls(SmokeRun& run, const simulation::Simulation& sim) {
  run.scripted = simulation::FighterInput{};
  // The script's yaw is written to the input every frame, so it starts from the fighter's present
  // yaw; a zero here would turn the fighter.
  run.scripted.yaw = sim.fighters[0].yaw;
  run.scripted.drone_mode = SCRIPT_DRONE_MODE;
  run.presses = simulation::FighterInput{};
}

void new_match(ecs::World& world, bool fixed_spawns) {
  const Settings& settings = world.resource<Settings>();
  // The new match is assigned over the resource in place, so the simulation reference that apply
  // already holds refers to the new match.
  res<simulation::Simulation>(world) = simulation::Simulation::create(world.resource<world::Arena>(), fixed_spawns, settings.map);
  play::start_session(res<Controls>(world), play::OfflineDuelSession{});
}

void start_offline_match(ecs::World& world, SmokeRun& run) {
  new_match(world, true);
  simulation::Simulation& sim = res<simulation::Simulation>(world);
  // Puts the match straight into play with a full round timer, so the script's frames do not have
  // to wait for a warmup.
  sim.phase = MatchPhase::Active;
  sim.timer = ROUND_SECONDS;
  res<ViewState>(world).menu_open = false;
  Controls& controls = res<Controls>(world);
  controls.match_started = true;
  controls.in_play = true;
  // Comes after the new match is created, because it copies the yaw of the newly spawned fighter.
  reset_controls(run, sim);
}

void place_duel(simulation::Simulation& sim, SmokeRun& run, float local_x) {
  // The step gives the local x, so one script can stage the duel at several distances: a local x
  // of 9 leaves 5 units to the rival at 14.
  const glm::vec3 at[2] = {{local_x, DUEL_LOCAL.y, DUEL_LOCAL.z}, DUEL_RIVAL};
  const float yaw[2] = {DUEL_LOCAL_YAW, DUEL_RIVAL_YAW};
  for (std::size_t i = 0; i < 2; ++i) {
    simulation::Fighter& f = sim.fighters[i];
    f.feet = at[i];
    f.yaw = yaw[i];
    f.velocity = glm::vec3(0.0f);
    f.health = FULL_HEALTH;
    f.reserve = DUEL_RESERVE;
    f.magazine = FULL_MAGAZINE;
    f.grounded = true;
  }
  sim.phase = MatchPhase::Active;
  sim.timer = ROUND_SECONDS;
  // Without this, direct would feed the old scripted yaw to the input and turn the local fighter
  // away from the pose just set.
  run.scripted.yaw = DUEL_LOCAL_YAW;
}

glm::vec2 sweep_point(std::uint32_t frame, float width, float height) {
  // Expects a frame from SWEEP_FIRST on, since the unsigned subtraction would wrap below it. Frame
  // 1190 gives t = 0 and the point (0.74, 0.66) of the window; frame 1229 gives t = 1 and (0.92,
  // 0.32). The sine adds a bow that is zero at both ends.
  const float t = static_cast<float>(frame - SWEEP_FIRST) / static_cast<float>(SWEEP_FRAMES);
  return {(SWEEP_X0 + SWEEP_DX * t) * width,
          (SWEEP_Y0 - SWEEP_DY * t + SWEEP_WAVE * std::sin(std::numbers::pi_v<float> * t)) * height};
}

// Carries out one step; false when the frame is held (the skins run waiting for the turntable's paint).
bool apply(ecs::World& world, SmokeRun& run, const Step& step, std::uint32_t frame) {
  simulation::Simulation& sim = res<simulation::Simulation>(world);
  Controls& controls = res<Controls>(world);
  ViewState& view = res<ViewState>(world);
  Settings& settings = res<Settings>(world);
  Smoke& smoke = res<Smoke>(world);
  simulation::Fighter& me = sim.fighters[0];
  simulation::Fighter& rival = sim.fighters[1];
  const auto screen = [&](float value) { res<ui::MenuScreenState>(world).screen = static_cast<ui::MenuScreen>(value); };
  switch (step.op) {
    // Only noted here, with the fact it has to show; observe queues the shot later in the same
    // frame, once the interface is drawn.
    case Op::Still: run.stills_now.push_back({std::string(still_name(step, run.variant, settings.window_width, settings.window_height)), step.fact, step.value, step.key}); break;
    case Op::Screen: screen(step.value); break;
    case Op::ScreenBeforeSettings: res<menu::MenuFlow>(world).screen_before_settings = static_cast<ui::MenuScreen>(step.value); break;
    case Op::ScreenBeforeOnline: res<menu::MenuFlow>(world).screen_before_online = static_cast<ui::MenuScreen>(step.value); break;
    case Op::StatusText: controls.status_line = std::string(step.name); break;
    case Op::FocusDefault: res<menu::MenuFlow>(world).focus = gamepad::FocusEntry::single(ui::act(ui::ActionKind::OpenGraphics)); break;
    case Op::FocusNone: res<menu::MenuFlow>(world).focus = gamepad::FocusEntry::none(); break;
    case Op::MenuOpen: view.menu_open = step.value != 0.0f; break;
    case Op::MatchStarted: controls.match_started = step.value != 0.0f; break;
    case Op::StartOfflineMatch: start_offline_match(world, run); break;
    case Op::NewMatch: new_match(world, step.value != 0.0f); break;
    case Op::StoreStart: smoke.start = me.feet; break;
    case Op::Forward: run.scripted.move_forward = step.value; break;
    case Op::StopAndCheckMovement:
      run.scripted.move_forward = run.scripted.move_right = 0.0f;
      // Measures the straight distance from the feet saved by StoreStart, so that step has to come
      // earlier in the script.
      smoke.movement = glm::length(me.feet - smoke.start) > MOVED_ENOUGH;
      break;
    case Op::ScopeButton: run.presses.scope = step.value != 0.0f ? 1 : 0; break;
    case Op::CheckScope: smoke.scope = me.scope != 0; break;
    // Goes to the next-frame list because it reads view visibility, which is known only after the
    // renderer has handled this frame.
    case Op::QueueHiddenModels: run.checks_next.push_back(WorldCheck::HiddenModels); break;
    case Op::Pitch: run.scripted.pitch = step.value; break;
    case Op::Fire: run.presses.fire = 1; break;
    // Exactly one round of five has to be gone, so no shot and two shots both fail.
    case Op::CheckShot: smoke.shot = me.magazine == AFTER_ONE_SHOT; break;
    case Op::Reload: run.presses.reload = 1; break;
    case Op::CheckReload: smoke.reload = me.magazine == FULL_MAGAZINE; break;
    case Op::PlaceDuel:
      place_duel(sim, run, step.value);
      // The duel is live: a match the last kill ended has opened its menu, which would pause it.
      view.menu_open = false;
      break;
    case Op::ButtonsOff: run.presses = simulation::FighterInput{}; break;
    case Op::RivalCrouch: rival.crouched = true; break;
    case Op::RivalYaw: rival.yaw = step.value; break;
    case Op::RivalVelocityZ: rival.velocity = glm::vec3(0.0f, 0.0f, step.value); break;
    case Op::RivalHealth: rival.health = static_cast<std::uint16_t>(step.value); break;
    case Op::LocalHealth: me.health = static_cast<std::uint16_t>(step.value); break;
    case Op::LocalScoped: me.scope = 1; break;
    case Op::ParticleRequest:
      // Raised for the time between this step and the particle check, which lowers it again.
      smoke.particle_check = true;
      run.checks_next.push_back(WorldCheck::Particles);
      break;
    case Op::QueueSurfaceMark: run.checks_next.push_back(WorldCheck::SurfaceMarks); break;
    case Op::Phase: sim.phase = static_cast<MatchPhase>(step.value); break;
    case Op::Timer: sim.timer = step.value; break;
    case Op::LocalWinsRound:
      sim.winner = 0;
      sim.draw = false;
      break;
    case Op::Wins: {
      // One number carries both scores, the local one in the tens and the rival's in the units: 52
      // gives 5 and 2. The rival's score can therefore not exceed 9.
      const auto both = static_cast<std::uint32_t>(step.value);
      sim.scores = {static_cast<std::uint8_t>(both / 10), static_cast<std::uint8_t>(both % 10)};
      break;
    }
    case Op::PracticeOff: settings.practice = false; break;
    case Op::PracticeOn: settings.practice = true; break;
    case Op::FinalMenuIfOver:
      // The menu opens only over a match that has really ended; otherwise the step does nothing,
      // and a later check of the result shows it.
      if (sim.phase == MatchPhase::MatchOver) {
        view.menu_open = true;
        screen(static_cast<float>(ui::MenuScreen::Pause));
      }
      break;
    case Op::QueueFinalResult: run.checks_now.push_back(WorldCheck::FinalResult); break;
    case Op::ResetControls: reset_controls(run, sim); break;
    case Op::QueueTimeoutDraw: run.checks_now.push_back(WorldCheck::TimeoutDraw); break;
    case Op::QueueDrawRestart: run.checks_now.push_back(WorldCheck::DrawRestart); break;
    case Op::DedicatedLook: res<menu::SmokeLook>(world).dedicated_server = step.value != 0.0f; break;
    case Op::DropRoom:
      if (controls.room()) play::drop_room(controls);
      break;
    case Op::PointerSweep: {
      world.init_resource<post_style::PointerProbe>();
      post_style::PointerProbe& probe = res<post_style::PointerProbe>(world);
      probe.set = true;
      probe.position = sweep_point(frame, settings.window_width, settings.window_height);
      break;
    }
    case Op::PointerClear:
      if (world.has_resource<post_style::PointerProbe>()) res<post_style::PointerProbe>(world).set = false;
      break;
    case Op::ArsenalTab: res<ui::UiState>(world).decal_view = settings.decal_tab; break;
    case Op::DropNotice:
      if (settings.decal_drop && world.has_resource<decals::notice::DropNotice>()) {
        decals::notice::DropNotice& n = res<decals::notice::DropNotice>(world);
        n = decals::notice::DropNotice{true, decals::notice::DropKind::Decal, static_cast<std::uint16_t>(*settings.decal_drop), 0,
                                       world.resource<ecs::RealTime>().elapsed_secs()};
      }
      break;
    case Op::HoldForPaint: {
      const auto* painted = world.get_resource<actors::showcase::TurntablePainted>();
      // Waits only when a decal was asked for and the turntable has not reported its paint. The
      // count covers the whole run, so after PAINT_HOLD_FRAMES held frames the script goes on
      // unpainted.
      if (settings.decal && !(painted && painted->painted) && run.paint_held < PAINT_HOLD_FRAMES) {
        ++run.paint_held;
        return false;
      }
      break;
    }
    case Op::BoltTimer: me.bolt_timer = step.value; break;
    case Op::ReloadTimer: me.reload_timer = step.value; break;
    case Op::PresentPeerRifle:
      res<rifle_models::PresentedRifles>(world) = {true, static_cast<std::uint8_t>(settings.rifle_model), PEER_RIFLE};
      break;
    case Op::Report:
      // The first report step fixes the frame from which the wait for the files is counted; later
      // ones do not move it.
      if (run.report_due == 0) run.report_due = frame;
      break;
  }
  return true;
}

// Unlike start_offline_match, this leaves phase and timer as the new match has them, because the
// first intro still is taken during the warmup.
void intro_start(ecs::World& world, SmokeRun& run) {
  res<Settings>(world).practice = false;
  new_match(world, false);
  res<ViewState>(world).menu_open = false;
  res<Controls>(world).match_started = true;
  reset_controls(run, world.resource<simulation::Simulation>());
}

// The respawn run downs the local fighter when no countdown came by its frame.
void respawn_stage(ecs::World& world, SmokeRun& run, std::uint32_t frame) {
  if (frame != RESPAWN_DOWN_FRAME || run.respawn.stage != 0) return;
  play::LocalDeathmatch* match = res<Controls>(world).deathmatch();
  if (!match || !match->active) return;
  simulation::deathmatch::DeathmatchPlayer& me = match->sim.player(match->local_slot);
  // A fighter already down is left alone, so a respawn timer that is running does not start again.
  if (me.fighter.health == 0) return;
  me.fighter.health = 0;
  // The health is written directly, so the timer for the respawn has to be set along with it.
  me.respawn_timer = match->sim.respawn_delay;
}

void end_run(ecs::World& world, SmokeRun& run, bool passed) {
  // Stops all three systems from the next call on, so the exit event is sent once.
  run.ended = true;
  world.resource_mut<ecs::Events<ecs::AppExit>>()->send(passed ? ecs::AppExit::success() : ecs::AppExit::error(1));
}

report_json::Value variant_report(ecs::World& world, SmokeRun& run, bool passed, std::uint32_t frame) {
  const Settings& settings = world.resource<Settings>();
  const simulation::Simulation& sim = world.resource<simulation::Simulation>();
  report_json::Object o;
  o["all_passed"] = passed;
  o["frames"] = frame;
  o["window"] = window_value(settings);
  const std::span<const std::string_view> keys = check_keys(run.variant);
  // The names and the flags pair up by index; install sizes run.keys from the same list.
  for (std::size_t i = 0; i < keys.size(); ++i) o[std::string(keys[i])] = static_cast<bool>(run.keys[i]);
  switch (run.variant) {
    case Variant::Hero:
      o["rifle"] = rifle_models::RIFLE_IDS[std::min<std::size_t>(static_cast<std::size_t>(settings.rifle_model), rifle_models::RIFLE_COUNT - 1)];
      o["theme"] = classic_theme(settings) ? "classic" : "future";
      break;
    case Variant::Practice:
      o["match_over"] = sim.phase == MatchPhase::MatchOver;
      o["phase"] = phase_text(static_cast<std::uint8_t>(sim.phase));
      o["practice"] = settings.practice;
      break;
    case Variant::Skins: {
      const auto& rifles = world.resource<rifle_models::PresentedRifles>();
      const auto slug = [](std::uint8_t r) { return rifle_models::RIFLE_IDS[r < rifle_models::RIFLE_COUNT ? r : 0]; };
      // No rifle for the rival is reported as null, while another value outside the table falls
      // back to the first id.
      o["peer_rifle"] = rifles.rival == rifle_models::NO_RIFLE ? report_json::Value{} : report_json::Value{slug(rifles.rival)};
      o["rifle"] = slug(static_cast<std::uint8_t>(settings.rifle_model));
      break;
    }
    case Variant::Respawn:
      // Written only on failure, to tell how far the respawn sequence came.
      if (!passed) o["stage"] = std::uint32_t{run.respawn.stage};
      break;
    case Variant::Intro: {
      o["look"] = look_slug(settings.menu_look);
      report_json::Array shots;
      for (const IntroShot& s : run.intro.shots) {
        report_json::Object shot;
        shot["file"] = s.file;
        shot["phase"] = s.phase;
        // Null for a still taken before the match went live, which is not the same as zero
        // seconds.
        shot["since_live"] = s.since_live ? report_json::Value{*s.since_live} : report_json::Value{};
        shot["terminal"] = s.terminal;
        shot["timer"] = s.timer;
        shots.push_back(std::move(shot));
      }
      o["shots"] = std::move(shots);
      break;
    }
    default: break;
  }
  return o;
}

void report(ecs::World& world, SmokeRun& run, std::uint32_t frame) {
  const bool on_disk = check_frame::stills_on_disk(run.dir, run.taken);
  // Returns without a report while files are missing, and observe calls again next frame. Past the
  // deadline the report is written all the same, with the run marked as failed.
  if (!on_disk && frame < run.report_due + DISK_DEADLINE_FRAMES) return;
  if (!on_disk) {
    std::fflush(stdout);
    std::fprintf(stderr, "%s%s\n", run.tag.c_str(), std::string(STILLS_MISSING).c_str());
  }
  const std::string_view option = run.tag;
  if (run.variant == Variant::Main) {
    const Settings& settings = world.resource<Settings>();
    const auto* adapter = world.get_resource<engine::Adapter>();
    const render::AdapterInfo* info = adapter && adapter->info ? &*adapter->info : nullptr;
    const Smoke& smoke = world.resource<Smoke>();
    const simulation::Simulation& sim = world.resource<simulation::Simulation>();
    report_json::Value value =
        main_report(smoke, on_disk, config_record(settings, info), performance_record(world.resource<smoke::FrameStats>()),
                    sim.fighters[0].feet, frame, sim.tick);
    if (run.real_clock) {
      // On the frames' own time a check can miss a moment the script times in frames: the report names
      // the keys that held inside their window and no longer when read, a limit of the machine's frame
      // rate, not of the game.
      report_json::Array keys;
      for (std::string_view key : outpaced(smoke, run.held_early)) keys.push_back(std::string(key));
      // main_report returns an object, so the variant holds that alternative. The key is present
      // only in runs on the real clock, even when its list is empty.
      std::get<report_json::Object>(value.v)["outpaced"] = std::move(keys);
    }
    write_report_file(run.dir, report_file(run.variant), value, option);
    end_run(world, run, all_held(smoke) && on_disk);
    return;
  }
  bool passed = on_disk;
  for (bool key : run.keys) passed = passed && key;
  // The stage has to be exactly 5: a run cut off by the give-up frame at an earlier stage fails
  // even with all its stills on disk.
  if (run.variant == Variant::Respawn) passed = passed && run.respawn.stage == 5;
  if (run.variant == Variant::Intro) passed = passed && intro_passed(run.intro.shots);
  // In these two variants the first key carries the overall verdict, so it is set after the
  // verdict is known and before variant_report reads the keys.
  if (run.variant == Variant::Respawn || run.variant == Variant::Intro) run.keys[0] = passed;
  write_report_file(run.dir, report_file(run.variant), variant_report(world, run, passed, frame), option);
  end_run(world, run, passed);
}

void queue_still(ecs::World& world, SmokeRun& run, std::string_view name) {
  // The benchmark takes no stills, so run.taken stays empty for the disk test.
  if (run.skip_stills) return;
  check_frame::queue_check_shot(res<engine::Screenshots>(world), run.dir, name, run.tag, run.taken);
}

void intro_frame(ecs::World& world, SmokeRun& run, std::uint32_t frame) {
  // The intro match is created on the start frame itself, so watching begins on the frame after
  // it.
  if (frame <= INTRO_START_FRAME || run.report_due != 0) return;
  const simulation::Simulation& sim = world.resource<simulation::Simulation>();
  const post_style::MatchIntro* intro = world.get_resource<post_style::MatchIntro>();
  const float now = world.resource<ecs::Time>().elapsed_secs();
  const float real = world.resource<ecs::RealTime>().elapsed_secs();
  IntroShots& shots = run.intro;
  // Keeps the moment the match was first seen live; later changes of phase do not move it.
  if (!shots.armed && sim.phase == MatchPhase::Active) {
    shots.armed = true;
    shots.armed_at = now;
  }
  const auto shoot = [&](std::string_view name) {
    queue_still(world, run, name);
    IntroShot shot;
    shot.file = std::string(name);
    shot.phase = std::string(phase_text(static_cast<std::uint8_t>(sim.phase)));
    if (shots.armed) shot.since_live = now - shots.armed_at;
    // Notes how far the terminal covered the view at the moment of the still, and 0 when there is
    // no intro resource.
    shot.terminal = intro ? intro_cover(intro->state, intro->start, now) : 0.0f;
    shot.timer = sim.timer;
    shots.shots.push_back(std::move(shot));
    // Each still moves the sequence on by one, so at most one is taken per frame and none is taken
    // twice.
    ++shots.stage;
  };
  // Has no meaning until the match has gone live, which is why the cases that use it test armed
  // first.
  const float since = now - shots.armed_at;
  switch (shots.stage) {
    case 0:
      if (sim.phase == MatchPhase::Warmup && sim.timer <= INTRO_FREEZE_TIMER) shoot(INTRO_STILLS[0]);
      break;
    case 1:
      if (shots.armed && since >= INTRO_FADE_AFTER) shoot(INTRO_STILLS[1]);
      break;
    case 2:
      if (shots.armed && since >= INTRO_AFTER_AFTER) {
        shoot(INTRO_STILLS[2]);
        shots.last_shot_real = real;
      }
      break;
    default:
      // This wait goes by RealTime, while the stills are timed by Time, so the moment of the last
      // still is kept on the real clock.
      if (real - shots.last_shot_real >= INTRO_REPORT_AFTER) run.report_due = frame;
      break;
  }
}

void respawn_frame(ecs::World& world, SmokeRun& run, std::uint32_t frame) {
  if (run.report_due != 0) return;
  const play::LocalDeathmatch* match = world.resource<Controls>().deathmatch();
  // Without an active deathmatch there is no countdown to pass on, and respawn_step sees an empty
  // wait.
  const std::optional<float> wait = match && match->active ? deathmatch_play::respawn_wait(*match) : std::nullopt;
  const RespawnStep step = respawn_step(run.respawn, frame, wait);
  if (step.still) queue_still(world, run, *step.still);
  // The give-up frame makes a report due even if the sequence has stalled, so the run ends with a
  // failure instead of hanging.
  if (step.report || frame >= RESPAWN_GIVE_UP_FRAME) run.report_due = frame;
}

}  // namespace

bool fact_holds(ecs::World& world, const PendingStill& still) {
  const simulation::Simulation& sim = world.resource<simulation::Simulation>();
  const Settings& settings = world.resource<Settings>();
  switch (still.fact) {
    case Fact::None: return true;
    case Fact::Screen: return screen_drawn(world, static_cast<ui::MenuScreen>(still.value));
    case Fact::StatusShown: {
      const std::string& status = world.resource<Controls>().status_line;
      // An empty status has to be ruled out first, because an empty string is found in every text.
      return !status.empty() && text_shown(world, status, false);
    }
    case Fact::Dedicated: {
      const auto* look = world.get_resource<menu::SmokeLook>();
      return look && look->dedicated_server && sim.phase == MatchPhase::Warmup && text_shown(world, DEDICATED_TEXT, false);
    }
    case Fact::MatchOver: {
      // The score as the menu drew it, over a match the simulation holds over.
      const auto both = static_cast<std::uint32_t>(still.value);
      // A value of 52 looks for "YOU  5  -  2  RIVAL" among the drawn texts.
      return sim.phase == MatchPhase::MatchOver && text_shown(world, score_line(both / 10, both % 10), false);
    }
    case Fact::Probe: {
      const auto* probe = world.get_resource<post_style::PointerProbe>();
      const auto* window = world.get_resource<engine::PrimaryWindow>();
      if (!probe || !probe->set) return false;
      // The probe is kept in logical window units and the reveal in pixels: 2560 pixels over 1280
      // logical units give a scale of 2. Without a window, or with one of no width, the scale
      // stays 1.
      float scale = 1.0f;
      if (window) {
        const glm::uvec2 pixels = engine::window_pixels(*window);
        const glm::uvec2 logical = platform::window_size(window->window);
        if (logical.x > 0) scale = static_cast<float>(pixels.x) / static_cast<float>(logical.x);
      }
      return reveal_at_probe(world, probe->position * scale);
    }
    case Fact::LiveRifle: {
      bool shown = false;
      for (ecs::Entity e : marked<rifle::RifleModel>(world)) {
        const engine::Visibility* v = world.get<engine::Visibility>(e);
        // A model without a Visibility component is taken as not hidden, but something under it
        // must still have been drawn.
        if ((!v || *v != engine::Visibility::Hidden) && drawn_below(world, e)) shown = true;
      }
      return sim.phase == MatchPhase::Active && !world.resource<ViewState>().menu_open && shown;
    }
    case Fact::PracticeEnd: return sim.phase == MatchPhase::MatchOver && settings.practice;
    case Fact::Painted: {
      const auto* painted = world.get_resource<actors::showcase::TurntablePainted>();
      // Without a decal in the settings there is no paint to wait for, so the fact holds.
      return !settings.decal || (painted && painted->painted);
    }
    case Fact::PeerRifle: {
      const auto* rifles = world.get_resource<rifle_models::PresentedRifles>();
      return rifles && rifles->rival != rifle_models::NO_RIFLE &&
             rifles->local == static_cast<std::uint8_t>(settings.rifle_model);
    }
  }
  return false;
}

void run_check(ecs::World& world, WorldCheck check) {
  Smoke& smoke = res<Smoke>(world);
  const simulation::Simulation& sim = world.resource<simulation::Simulation>();
  const auto both_full = [&] { return sim.fighters[0].health == FULL_HEALTH && sim.fighters[1].health == FULL_HEALTH; };
  switch (check) {
    case WorldCheck::HiddenModels: {
      // One hidden rifle and one hidden actor are enough, and having none of either fails. The
      // hologram works the other way: a single drawn one fails, and having none passes.
      bool rifle = false, actor = false, hologram_drawn = false;
      for (ecs::Entity e : marked<rifle::RifleModel>(world)) rifle = rifle || hidden_and_undrawn(world, e);
      for (ecs::Entity e : marked<actors::Actor>(world)) actor = actor || hidden_and_undrawn(world, e);
      for (ecs::Entity e : marked<midnight::Hologram>(world)) hologram_drawn = hologram_drawn || drawn_below(world, e);
      smoke.hidden_models = rifle && actor;
      smoke.hologram_hidden = !hologram_drawn;
      break;
    }
    case WorldCheck::Particles: {
      smoke.particle_check = false;
      bool seen = false;
      for (ecs::Entity e : marked<effects::Particle>(world)) seen = seen || drawn_below(world, e);
      smoke.particles_visible = seen;
      break;
    }
    case WorldCheck::SurfaceMarks: {
      std::size_t shown = 0;
      for (ecs::Entity e : marked<effects::Mark>(world)) shown += drawn_below(world, e) ? 1 : 0;
      // At least two marks have to be drawn; a single one does not pass.
      smoke.surface_marks_visible = shown > 1;
      break;
    }
    case WorldCheck::FinalResult: {
      const std::vector<ecs::Entity> progress = marked<effects::ActionProgress>(world);
      // Exactly one progress node has to exist, which also makes the index below valid. It must be
      // hidden, since no action may still show its progress over the final result.
      smoke.final_result_clean = sim.phase == MatchPhase::MatchOver && sim.scores[0] == FINAL_OWN &&
                                 sim.scores[1] == FINAL_RIVAL && sim.fighters[1].health == 0 && progress.size() == 1 &&
                                 !ui_shown(world, progress[0]);
      break;
    }
    case WorldCheck::TimeoutDraw:
      // A draw gives no point, so both scores still have to be 4, and the headline and the button
      // have to be on screen word for word.
      smoke.timeout_draw_clean = sim.phase == MatchPhase::RoundOver && sim.draw && sim.scores[0] == DRAWN_SCORE &&
                                 sim.scores[1] == DRAWN_SCORE && both_full() && text_shown(world, DRAW_HEADLINE, true) &&
                                 text_shown(world, DRAW_BUTTON, true);
      break;
    case WorldCheck::DrawRestart:
      // The next round has to be live with the draw flag lowered, the scores unchanged at 4 and
      // both fighters back at full health.
      smoke.draw_restarted = sim.phase == MatchPhase::Active && !sim.draw && sim.scores[0] == DRAWN_SCORE &&
                             sim.scores[1] == DRAWN_SCORE && both_full();
      break;
  }
}

namespace {

// Ties a report key to the check that computes it and the flag it lands in. A paced key missing
// from the table is never noted as held early, because check_holds_now answers false for it.
struct KeyedCheck {
  std::string_view key;
  WorldCheck check;
  bool Smoke::*flag;
};
constexpr KeyedCheck KEYED_CHECKS[] = {
    {"particles_visible", WorldCheck::Particles, &Smoke::particles_visible},
    {"timeout_draw_clean", WorldCheck::TimeoutDraw, &Smoke::timeout_draw_clean},
};

const KeyedCheck* keyed(std::string_view key) {
  for (const KeyedCheck& k : KEYED_CHECKS)
    if (k.key == key) return &k;
  return nullptr;
}

}  // namespace

bool check_holds_now(ecs::World& world, std::string_view key) {
  const KeyedCheck* k = keyed(key);
  if (!k) return false;
  Smoke& smoke = res<Smoke>(world);
  // run_check writes its result into Smoke and may lower particle_check, so the whole state is put
  // back; a trial ahead of time must not change the verdict of the scripted check.
  const Smoke saved = smoke;
  run_check(world, k->check);
  const bool held = smoke.*(k->flag);
  smoke = saved;
  return held;
}

// Names the checks that held at some time in their window but were false when the report was made.
// A check that never held is left out and remains a plain failure, as is one that passed.
std::vector<std::string_view> outpaced(const Smoke& smoke, const std::vector<std::string_view>& held_early) {
  std::vector<std::string_view> out;
  for (const KeyedCheck& k : KEYED_CHECKS)
    if (!(smoke.*(k.flag)) && std::find(held_early.begin(), held_early.end(), k.key) != held_early.end())
      out.push_back(k.key);
  return out;
}

std::string_view run_option(const Settings& s) {
  // Indexed by the numeric value of the variant, so the names have to stay in the order of its
  // enumerators.
  constexpr std::string_view NAMES[] = {"--smoke-test", "--smoke-settings", "--smoke-hero", "--smoke-skins",
                                        "--smoke-practice", "--smoke-respawn", "--intro-check"};
  const Variant v = variant_of(s);
  if (v == Variant::Main && s.benchmark) return "--benchmark";
  return NAMES[static_cast<std::size_t>(v)];
}

void install(ecs::App& app) {
  const Settings* settings = app.world().get_resource<Settings>();
  if (!settings || !smoke_active(*settings)) return;
  SmokeRun run;
  // Relies on smoke_active being true only when the check folder is set.
  run.dir = *settings->check_dir;
  run.variant = variant_of(*settings);
  run.tag = std::string(run_option(*settings));
  run.skip_stills = run.variant == Variant::Main && settings->benchmark;
  run.real_clock = settings->benchmark;
  // Keys start true and are cleared by a still that does not show its fact, so a key that no still
  // tests stays true.
  run.keys.assign(check_keys(run.variant).size(), true);
  // Receives the error of the removal below, so that a failed removal does not throw.
  std::error_code error;
  // An old report must not count for this run.
  std::filesystem::remove(run.dir / report_file(run.variant), error);
  // The smoke runs but the benchmark take the check clock, so that each step of the script has a frame
  // of its own however slowly the frames draw.
  if (!settings->benchmark) check_frame::use_check_frames(app);
  app.init_resource<Smoke>();
  app.insert_resource(std::move(run));
  // Comes after the device input is collected, so the script's values replace those of the player.
  app.add_systems(ecs::PreUpdate, ecs::systems(direct).after(&play::collect_input));
  app.add_systems(ecs::FixedUpdate, ecs::systems(hold).after(&play::tick));
  // After the interface is drawn: the stills' facts read what the frame drew.
  app.add_systems(ecs::PostUpdate,
                  ecs::systems(observe).after(ecs::TransformSystem::Propagate).after(ui_layout::UiSet::Draw));
}

// Runs after every simulation tick, since a frame may hold several and a tick can change the
// rival's crouch and velocity again. It looks up the steps of the frame direct has just played.
void hold(ecs::World& world) {
  const SmokeRun& run = world.resource<SmokeRun>();
  if (run.ended) return;
  simulation::Fighter& rival = res<simulation::Simulation>(world).fighters[1];
  for (const Step* step : steps_at(script(run.variant), world.resource<Smoke>().step)) {
    if (step->op == Op::RivalCrouch) rival.crouched = true;
    if (step->op == Op::RivalVelocityZ) rival.velocity = glm::vec3(0.0f, 0.0f, step->value);
  }
}

void direct(ecs::World& world) {
  SmokeRun& run = res<SmokeRun>(world);
  if (run.ended) return;
  Smoke& smoke = res<Smoke>(world);
  // Raised before use, so the first frame of the script is number 1.
  const std::uint32_t frame = ++smoke.step;
  if (run.variant == Variant::Intro && frame == INTRO_START_FRAME) intro_start(world, run);
  if (run.variant == Variant::Respawn) respawn_stage(world, run, frame);
  for (const Step* step : steps_at(script(run.variant), frame)) {
    if (!apply(world, run, *step, frame)) {
      --smoke.step;  // held: the same frame of the script comes again
      // When the frame comes again its steps run from the start, so stills noted before the hold
      // would otherwise be queued twice. Steps placed ahead of a holding one have to bear being
      // repeated.
      run.stills_now.clear();
      break;
    }
  }
  // The script's controls are the frame's input; its presses count once.
  Controls& controls = res<Controls>(world);
  simulation::FighterInput& f = controls.frame_input;
  // Movement, view angles and drone mode persist from frame to frame until a step changes them;
  // the three presses are cleared at the end, so a Fire step holds the trigger for one frame.
  f.move_right = run.scripted.move_right;
  f.move_forward = run.scripted.move_forward;
  f.yaw = run.scripted.yaw;
  f.pitch = run.scripted.pitch;
  f.drone_mode = run.scripted.drone_mode;
  f.fire = run.presses.fire;
  f.scope = run.presses.scope;
  f.reload = run.presses.reload;
  run.presses = simulation::FighterInput{};
}

void observe(ecs::World& world) {
  SmokeRun& run = res<SmokeRun>(world);
  if (run.ended) return;
  const std::uint32_t frame = world.resource<Smoke>().step;
  // The drawn checks of last frame's steps: the renderer has now said what that frame drew.
  for (WorldCheck check : std::exchange(run.checks_deferred, {})) run_check(world, check);
  for (WorldCheck check : std::exchange(run.checks_now, {})) run_check(world, check);
  // Moved only after the deferred checks have run, so one queued on frame 100 waits here and is
  // carried out on frame 101. Each list is emptied by the exchange before its checks run.
  run.checks_deferred = std::exchange(run.checks_next, {});
  for (const PendingStill& still : std::exchange(run.stills_now, {})) {
    queue_still(world, run, still.name);
    // The still is queued even when its fact fails, so the picture is there to look at; the
    // failure clears its key and with it the run's verdict.
    if (still.fact != Fact::None && !fact_holds(world, still)) {
      run.keys[still.key] = false;
      std::fprintf(stderr, "%s: %s does not show what it stands for\n", run.tag.c_str(), still.name.c_str());
    }
  }
  // Both ends of a window count, and a key is noted once at most. Testing the list first also
  // spares running a check that has already held.
  if (run.real_clock)
    for (const PacedWindow& w : paced_windows(run.variant))
      if (w.first <= frame && frame <= w.last &&
          std::find(run.held_early.begin(), run.held_early.end(), w.key) == run.held_early.end() &&
          check_holds_now(world, w.key))
        run.held_early.push_back(w.key);
  if (run.variant == Variant::Intro) intro_frame(world, run, frame);
  if (run.variant == Variant::Respawn) respawn_frame(world, run, frame);
  // Comes last, so that checks and facts settled on this frame are in the report. While files are
  // missing it is called again on each following frame.
  if (run.report_due != 0) report(world, run, frame);
}

}  // namespace smoke
