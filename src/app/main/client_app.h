#pragma once

#include <cstdint>
#include <string>

#include "engine/ecs/ecs.h"
#include "engine/engine/engine.h"
#include "client/actors/killcam.h"
#include "client/play/records.h"
#include "client/ui/state.h"
#include "app/main/client_resources.h"
#include "engine/platform/window.h"

// The game client's application: its resources, plugins and per-frame schedule, and its main loop.
namespace client {

inline constexpr std::uint32_t MIN_WINDOW_WIDTH = 960;
inline constexpr std::uint32_t MIN_WINDOW_HEIGHT = 540;

// Window pixels from a stored size: negative or not-a-number gives 0, sizes beyond 32 bits saturate.
std::uint32_t window_pixels_from(float size);
std::string window_title(const Settings& settings);
platform::WindowDesc window_desc(const Settings& settings);

// Start-up: the part of the client's scene set-up that belongs to the splash cover (spawns it when
// the run shows one).
void spawn_splash_cover(ecs::Commands commands, ecs::Res<Settings> settings, ecs::ResMut<engine::Assets> assets);
// The health number the HUD shows: the local fighter's, or the range drone's while the player flies the range.
std::uint16_t shown_vital(const Controls& controls, const ViewState& view, const simulation::Simulation& sim);
// Update: the play state the menus and HUD show (until the HUD update takes it over).
void mirror_play_into_ui(ecs::Res<ViewState> view, ecs::Res<Controls> controls, ecs::Res<simulation::Simulation> sim,
                         ecs::OptRes<actors::killcam::Killcam> killcam, ecs::ResMut<ui::UiState> ui_state);
// The scope overlay's level: the killer's zoom while the kill-cam's lead-in looks through its scope,
// else the local fighter's scope while it lives; 0 none.
std::uint8_t scope_overlay_level(const simulation::Fighter& local, const actors::killcam::Killcam* killcam);
// The kill feed's line for a logged kill: rifle (a head hit marked), knife, or a drone's blast.
kill_feed::FeedEntry kill_feed_line(const KillEntry& kill);
// Update: every kill newly logged becomes a line of the HUD's kill feed.
void mirror_kill_feed(ecs::Res<Feedback> feedback, ecs::ResMut<ui::UiState> ui_state, ecs::Local<std::uint64_t> seen);
// Update: tells the launcher the window is up (on the third frame).
void note_window_up(ecs::Local<std::uint32_t> frames);

// Adds the plugins and systems to an application that holds the client's resources.
void assemble(ecs::App& app, const ClientRun& run);

// Creates the application, runs its main loop and returns the loop's exit code: 0 for success, the
// code a check or capture run exited with otherwise.
int run(ClientRun run);

}  // namespace client
