#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec3.hpp>

#include "base/report_json/json.h"
#include "game/simulation/simulation.h"

// The "--knife-check" run's rules: its script of knife draws and throws for the player and the rival,
// the stills and their entries, where the rival stands and when the run passed.
namespace knife_check {

inline constexpr std::string_view OPTION = "--knife-check";

inline constexpr std::uint32_t SCRIPT_START = 120;  // frame of script time 0
inline constexpr std::uint32_t REPORT_FROM = 570;   // no report before this frame
inline constexpr std::uint32_t GIVE_UP_AT = 810;    // the report whatever is on disk
inline constexpr float START_PITCH = 0.08f;
inline constexpr float PHASE_SECONDS = 90.0f;
inline constexpr std::uint8_t OBJECTIVE_STANCE = 1;

// One scripted input (script time d: frame - 120).
enum class Input : std::uint8_t { Knife, Fire, Pitch };
struct Step {
  std::uint32_t d = 0;
  Input input = Input::Knife;
  float pitch = 0.0f;  // for Pitch
};
inline constexpr std::array<Step, 6> SCRIPT = {{
    {40, Input::Knife},        // swap to the knife
    {90, Input::Fire},         // throw
    {134, Input::Pitch, -0.42f},  // look down
    {140, Input::Fire},        // the second knife, into the ground
    {180, Input::Knife},       // back to the rifle
    {240, Input::Pitch, 0.0f},
}};

// The rival stands before the player from here on, facing it until the profile turn.
inline constexpr std::uint32_t RIVAL_FROM = 240;
inline constexpr std::uint32_t PROFILE_FROM = 330;
inline constexpr std::array<std::uint32_t, 2> RIVAL_THROWS = {285, 360};
inline constexpr float RIVAL_AHEAD = 2.2f;
inline constexpr float RIVAL_LEFT = 0.7f;
inline constexpr float RIVAL_THROW_CYCLE = 0.55f;

struct Still {
  std::string_view name;
  std::uint32_t d = 0;
};
inline constexpr std::array<Still, 20> STILLS = {{
    {"01-rifle", 30},          {"02-swap-050ms", 43},    {"03-swap-133ms", 48},     {"04-knife-held", 70},
    {"05-throw-wind", 94},     {"06-throw-whip", 100},   {"07-throw-next-knife", 114}, {"08-throw-back", 135},
    {"09-knife-stuck", 170},   {"10-rifle-rising", 192}, {"11-rifle-back", 225},    {"12-rival-knife", 283},
    {"13-rival-wind", 287},    {"14-rival-whip", 291},   {"15-rival-follow", 299},  {"16-rival-next", 319},
    {"17-profile-knife", 358}, {"18-profile-wind", 362}, {"19-profile-whip", 366},  {"20-profile-next", 384},
}};

// The still taken in the frame of script time `d`, if any.
const Still* still_at(std::uint32_t d);

// The steps of the script at time `d`, in table order.
std::vector<Step> steps_at(std::uint32_t d);

// The rival's place for script time `d`: before the local fighter, 2.2 m ahead and 0.7 m to its left,
// turned to face it until 330, in profile from then on.
struct RivalPlace {
  glm::vec3 feet{0.0f};
  float yaw = 0.0f;
};
RivalPlace rival_place(const simulation::Fighter& local, std::uint32_t d);

// The entry of a still: the local fighter's knife state and the simulation's knife marks.
report_json::Value still_entry(std::string_view file, const simulation::Simulation& sim);

// The first entry whose "file" is the string `name` + ".png"; none when no entry has it.
const report_json::Value* find_still_entry(std::span<const report_json::Value> entries, std::string_view name);

// The run passed: every still on disk, twenty of them, the knife drawn in "04-knife-held", one knife
// thrown by "08-throw-back", two and one knife stuck by "09-knife-stuck", the rifle back in
// "11-rifle-back". A missing entry or a value of another type fails it.
bool passed(bool all_on_disk, std::span<const std::string> files, std::span<const report_json::Value> states);

}  // namespace knife_check
