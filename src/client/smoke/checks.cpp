/*
 * Runs two self-checks as PostUpdate systems: one counts frames until the title menu is drawn, the
 * other drives a survival run by frame number and takes two stills. Both end by writing a JSON
 * report and sending an exit event whose code tells pass from failure. install_checks adds a
 * check's state resource and its system together, and only when that check's folder is set. Each
 * system advances its own counter once per call, so the frame constants count the frames that
 * check has seen, not those of the program.
 */
#include "client/smoke/checks.h"

#include <cmath>
#include <cstdio>

#include "client/check_frame/frame.h"
#include "client/play/records.h"
#include "client/preferences/run_settings.h"
#include "client/smoke/report_file.h"
#include "client/ui/state.h"
#include "engine/engine/engine.h"
#include "engine/ui_layout/node.h"
#include "engine/ui_layout/systems.h"
#include "game/survival/run.h"
#include "game/simulation/simulation.h"

namespace smoke {

namespace {

constexpr std::string_view TITLE_SCREEN = "title";
constexpr std::string_view UNKNOWN_ADAPTER = "unknown";
constexpr std::string_view MENU_WRITE_FAILED = "[Vantor] menu check could not write report: ";
constexpr std::string_view MENU_READY = "[Vantor] menu ready (";
constexpr std::string_view MENU_TIMED_OUT = "[Vantor] menu check timed out before the title menu showed";
constexpr std::string_view SURVIVAL_WRITE_FAILED = "[Vantor] survival check could not write report: ";
constexpr std::string_view SURVIVAL_READY = "[Vantor] survival check ready (";
constexpr std::string_view SURVIVAL_FAILED = "[Vantor] survival check failed: the run did not end with a drone downed";
constexpr std::string_view SURVIVAL_TIMED_OUT = "[Vantor] survival check timed out before both stills were saved";
// The pause screen also serves as the result screen of an ended run.
constexpr std::uint8_t RESULT_SCREEN = static_cast<std::uint8_t>(ui::MenuScreen::Pause);

struct MenuState {
  std::uint32_t counter = 0;
  bool done = false;
};

// The views carry their own lengths and need not end in a null, hence the explicit precision for
// each part; parts left out print nothing. Flushing stdout first keeps earlier output ahead of
// this line when both streams go to one place.
void line(std::FILE* to, std::string_view a, std::string_view b = {}, std::string_view c = {}) {
  std::fflush(stdout);
  std::fprintf(to, "%.*s%.*s%.*s\n", static_cast<int>(a.size()), a.data(), static_cast<int>(b.size()), b.data(),
               static_cast<int>(c.size()), c.data());
  std::fflush(to);
}

// Sends an event and returns, so the calling system runs on after it and has to return or mark
// itself finished on its own.
void send_exit(ecs::World& world, bool passed) {
  world.resource_mut<ecs::Events<ecs::AppExit>>()->send(passed ? ecs::AppExit::success() : ecs::AppExit::error(1));
}

// Empty while the adapter resource does not exist and also while it exists without its info. The
// menu check waits for a value; the survival check writes "unknown" instead.
std::optional<std::string> adapter_text(ecs::World& world) {
  const auto* adapter = world.get_resource<engine::Adapter>();
  if (!adapter || !adapter->info) return std::nullopt;
  return check_frame::adapter_text(*adapter->info);
}

}  // namespace

bool play_drawn(ecs::World& world) {
  const auto* ui = world.get_resource<ui_layout::UiContext>();
  const auto* surface = world.get_resource<ui_layout::UiSurface>();
  if (!ui || !surface) return false;
  for (const ui_layout::UiContext::DrawnText& drawn : ui->drawn_texts) {
    const ui_layout::Text* text = world.get<ui_layout::Text>(drawn.entity);
    if (!text || text->text != PLAY_TEXT) continue;
    // The rectangle holds left, top, right, bottom. On a 1280 x 720 surface (600, 300, 680, 340)
    // counts, while (1200, 300, 1300, 340) does not because 1300 passes the right edge; a
    // rectangle with no width or height does not count either.
    const glm::vec4& r = drawn.rect;
    if (r.x >= 0.0f && r.y >= 0.0f && r.z <= surface->size.x && r.w <= surface->size.y && r.x < r.z && r.y < r.w)
      return true;
  }
  return false;
}

bool survival_passed(const survival::Run& run) {
  // The finite test turns away an infinite time, which the comparison with zero alone would let
  // through.
  return run.over != 0 && run.kills >= 1 && std::isfinite(run.final_time) && run.final_time >= 0.0f;
}

MenuStep menu_step(std::uint32_t counter, bool play_shown, bool adapter_known) {
  // Report is tested before the limit, so a menu that is ready exactly on frame 1800 still passes.
  // With everything ready, counter 1 gives Wait and counter 2 gives Report; with something
  // lacking, 1799 gives Wait and 1800 gives GiveUp.
  if (play_shown && counter >= 2 && adapter_known) return MenuStep::Report;
  return counter >= MENU_GIVE_UP_FRAME ? MenuStep::GiveUp : MenuStep::Wait;
}

void install_checks(ecs::App& app) {
  const Settings* settings = app.world().get_resource<Settings>();
  if (!settings) return;
  if (settings->menu_check_dir) {
    app.insert_resource(MenuState{});
    // After the interface is drawn: the check reads what the frame drew.
    app.add_systems(ecs::PostUpdate, ecs::systems(reach_title_menu).after(ui_layout::UiSet::Draw));
  }
  if (settings->survival_check_dir) {
    // The check clock: the run's steps follow the frame count, so its time and its stills are the same
    // however slowly the frames draw.
    check_frame::use_check_frames(app);
    app.insert_resource(SurvivalState{});
    app.add_systems(ecs::PostUpdate, ecs::systems(survival_check_shots).after(ecs::TransformSystem::Propagate));
  }
}

void reach_title_menu(ecs::World& world) {
  MenuState& state = world.resource_mut<MenuState>().bypass();
  const Settings& settings = world.resource<Settings>();
  // Frames before the primary window exists are not counted, so the give-up limit runs from the
  // window's arrival.
  if (state.done || !settings.menu_check_dir || !world.has_resource<engine::PrimaryWindow>()) return;
  ++state.counter;
  const std::optional<std::string> adapter = adapter_text(world);
  switch (menu_step(state.counter, play_drawn(world), adapter.has_value())) {
    case MenuStep::Wait: return;
    case MenuStep::GiveUp:
      state.done = true;
      line(stderr, MENU_TIMED_OUT);
      send_exit(world, false);
      return;
    case MenuStep::Report: break;
  }
  report_json::Object o;
  // menu_step answers Report only with the adapter known, so the optional holds a value here.
  o["adapter"] = *adapter;
  o["frames"] = state.counter;
  o["reached_menu"] = true;
  o["screen"] = TITLE_SCREEN;
  // Set before the write, so a failed write is not tried again on the next frame and only one exit
  // is sent.
  state.done = true;
  if (const auto error = try_write_report(*settings.menu_check_dir / MENU_REPORT, o)) {
    line(stderr, MENU_WRITE_FAILED, *error);
    send_exit(world, false);
    return;
  }
  line(stderr, MENU_READY, *adapter, ")");
  send_exit(world, true);
}

void survival_check_shots(ecs::World& world) {
  SurvivalState& state = world.resource_mut<SurvivalState>().bypass();
  const Settings& settings = world.resource<Settings>();
  Controls& controls = world.resource_mut<Controls>().bypass();
  // The counter stands still until a survival run is active, so frame 24 means the 24th active
  // frame seen here. Stage 3 ends the check for good.
  if (!settings.survival_check_dir || state.stage >= 3 || controls.survival.active == 0) return;
  const std::filesystem::path& dir = *settings.survival_check_dir;
  simulation::Simulation& sim = world.resource_mut<simulation::Simulation>().bypass();
  ViewState& view = world.resource_mut<ViewState>().bypass();
  survival::Run& run = controls.survival;
  const std::uint32_t n = ++state.counter;
  std::vector<std::string> taken;
  const auto shoot = [&](std::string_view name) {
    check_frame::queue_check_shot(world.resource_mut<engine::Screenshots>().bypass(), dir, name, "--survival-check", taken);
  };
  // The check's drone and its straight shot in one frame: the rifle's spread, drawn from the step it
  // fires on, would miss the drone at 14 m on most steps.
  if (n == SURVIVAL_SHOT_FRAME) {
    survival::place_check_drone(run, sim.fighters[0]);
    survival::check_shot(run, sim);
  }
  // The counter grows by one per call, so an equality test meets each scripted frame exactly once;
  // the stage keeps a later step from running without the earlier one.
  if (n == SURVIVAL_BEACON_FRAME && state.stage == 0) {
    shoot(SURVIVAL_BEACON);
    state.stage = 1;
  }
  // The player falls: the run ends on its next step, with the time and the drones downed it counted.
  if (n == SURVIVAL_END_FRAME && state.stage == 1) {
    run.hold = 0;
    sim.fighters[0].health = 0;
  }
  // Tried on frame 190 only. If the menu is not open or the match not over by then, the stage
  // stays 1 and the check runs on to its time limit.
  if (n == SURVIVAL_RESULT_FRAME && state.stage == 1 && view.menu_open && sim.phase == simulation::MatchPhase::MatchOver) {
    shoot(SURVIVAL_RESULT);
    state.stage = 2;
  }
  if (n <= SURVIVAL_REPORT_AFTER) return;
  if (state.stage >= 2) {
    // Queued stills reach the disk some frames later, so this is asked again each frame until both
    // files are there or the limit passes.
    if (check_frame::stills_on_disk(dir, {std::string(SURVIVAL_BEACON), std::string(SURVIVAL_RESULT)})) {
      const std::optional<std::string> adapter = adapter_text(world);
      const std::string adapter_line = adapter.value_or(std::string(UNKNOWN_ADAPTER));
      // A run that has not ended has no final time yet, so the report gives its running clock.
      const float survived = run.over != 0 ? run.final_time : run.clock;
      const bool passed = survival_passed(run);
      report_json::Object o;
      o["adapter"] = adapter_line;
      o["beacon"] = SURVIVAL_BEACON;
      o["downed"] = run.kills;
      o["result"] = SURVIVAL_RESULT;
      o["survival_check"] = passed;
      o["survived"] = std::isfinite(survived) ? report_json::Value{survived} : report_json::Value{};
      if (const auto error = try_write_report(dir / SURVIVAL_REPORT, o)) {
        line(stderr, SURVIVAL_WRITE_FAILED, *error);
        send_exit(world, false);
      } else {
        // A failed verdict still leaves a full report on disk; the message and the exit code carry
        // the failure.
        if (passed) line(stderr, SURVIVAL_READY, adapter_line, ")");
        else line(stderr, SURVIVAL_FAILED);
        send_exit(world, passed);
        state.stage = 3;
        return;
      }
    }
  } else if (sim.phase == simulation::MatchPhase::MatchOver && !view.menu_open) {
    view.menu_open = true;
    world.resource_mut<ui::MenuScreenState>().bypass().screen = static_cast<ui::MenuScreen>(RESULT_SCREEN);
  }
  // First true on frame 901, which bounds the wait for a missing still.
  if (n > SURVIVAL_GIVE_UP_AFTER && state.stage < 3) {
    line(stderr, SURVIVAL_TIMED_OUT);
    send_exit(world, false);
    state.stage = 3;
  }
}

}  // namespace smoke
