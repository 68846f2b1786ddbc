#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/ecs/ecs.h"
#include "game/survival/run.h"

// The menu check ("--menu-check DIR": the title menu comes up, "menu-report.json") and the survival
// check ("--survival-check DIR": a survival run played to its end, two stills, "survival-report.json").
namespace smoke {

inline constexpr std::string_view MENU_REPORT = "menu-report.json";
inline constexpr std::string_view SURVIVAL_REPORT = "survival-report.json";
inline constexpr std::string_view SURVIVAL_BEACON = "survival-beacon.png";
inline constexpr std::string_view SURVIVAL_RESULT = "survival-result.png";
inline constexpr std::string_view PLAY_TEXT = "PLAY";
// The menu check gives up on a title menu that has not come by this frame.
inline constexpr std::uint32_t MENU_GIVE_UP_FRAME = 1800;

// One frame of the menu check: its counter after the frame, whether the title's "PLAY" shows and the
// adapter is known; what to do.
enum class MenuStep : std::uint8_t { Wait, Report, GiveUp };
MenuStep menu_step(std::uint32_t counter, bool play_shown, bool adapter_known);

// The survival check's script by frame and stage.
struct SurvivalState {
  std::uint32_t counter = 0;
  std::uint8_t stage = 0;  // 0 waiting, 1 beacon still taken, 2 result still taken, 3 finished
};
inline constexpr std::uint32_t SURVIVAL_SHOT_FRAME = 24;
inline constexpr std::uint32_t SURVIVAL_BEACON_FRAME = 150;
inline constexpr std::uint32_t SURVIVAL_END_FRAME = 165;
inline constexpr std::uint32_t SURVIVAL_RESULT_FRAME = 190;
inline constexpr std::uint32_t SURVIVAL_REPORT_AFTER = 200;
inline constexpr std::uint32_t SURVIVAL_GIVE_UP_AFTER = 900;

// Whether the last drawn frame put the title's "PLAY" (exact) on the surface, wholly in view.
bool play_drawn(ecs::World& world);

// The survival check's verdict on the game's own run: it ended, with at least the check's drone downed
// and a finite time.
bool survival_passed(const survival::Run& run);

// Inserts the checks' systems when their folders are set.
void install_checks(ecs::App& app);

void reach_title_menu(ecs::World& world);
void survival_check_shots(ecs::World& world);

}  // namespace smoke
