#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "client/deathmatch_online/play.h"
#include "client/play/records.h"
#include "client/preferences/binds.h"
#include "game/simulation/simulation.h"

// The words and lines of the HUD: the rifle's status word, the clock, the round result, the mode line,
// the status line, the phase word and the second line of notices.
namespace menu {

// The local fighter's weapon word: ELIMINATED, RELOADING  n.n, CYCLING BOLT, R  /  RELOAD, AIRBORNE,
// MOVING, SETTLING, STEADY or READY (the first that holds).
std::string rifle_status_text(const simulation::Fighter& f);

// A timer's whole seconds: clamped below at 0, rounded up, saturated to 32 bits (0 when not a number).
std::uint32_t timer_seconds(float timer);
// "m:ss".
std::string clock_text(std::uint32_t seconds);

std::string round_result_text(std::uint64_t local_seat, bool drawn, std::uint64_t winner, std::array<std::uint8_t, 2> wins);
// The name at index 0 or 1, or "FIGHTER n" when it is empty.
std::string spectate_name(const std::array<std::string, 2>& names, std::size_t index);

// The name of the room a spectator watches: the floor's name when the followed room sits on a ladder port,
// else by the watch's floor: "ROOM" (0), "THE 8" (2), "THE 4" (3), "THE 2" (4), "RAZEVOZUD" (5), "THE 16".
std::string ladder_stage_name(const SpectatorWatch& watch);

// The drone's note beside a live round, under the objective stance only: "SKYLINE" while the rival's drone
// is up, spotting and above the map's clearance; else "MARK" while the local side's spotting mark is on.
std::optional<std::string> mark_notice_text(const simulation::Simulation& sim, std::size_t local_seat);

// What the drone line needs besides the simulation.
struct DroneLineFrame {
  std::size_t seat = 0;
  bool hidden = false;     // the warm-up range, a running survival run or an online room session
  bool spectating = false; // no stance part for a spectator
  bool practice = false;   // a fallen drone leaves the line as it was
  std::uint8_t stance = 1; // 0 offensive, 1 objective, 2 defensive
};
// The local side's support drone: "DRONE{stance}  /  EMP  n s" while stunned, "DRONE{stance}  /  ORDER  /
// ready gear" (or "RECHARGING") while up, "DRONE{stance}  /  DOWN" after it fell; written into `out`,
// which keeps its text where the line is left as it was.
void write_drone_line(std::string& out, const simulation::Simulation& sim, const DroneLineFrame& frame);

// The player flies the drone range's drone (not in a two-against-two room, whose pilot lines differ).
bool flying_the_range(const Controls& controls, const ViewState& view);
// The range drone's line: "HP n / ROCKET n / EMP n · rate Hz", the cool-downs in whole seconds rounded up.
void write_range_drone_line(std::string& out, const simulation::Drone& drone, std::uint32_t step_rate);

inline constexpr std::string_view RANGE_UP_LINE = "DRONE RANGE \u00b7 WASD FLY \u00b7 SPACE/CTRL LIFT \u00b7 FIRE ROCKET \u00b7 SCOPE MARK";
inline constexpr std::string_view RANGE_DOWN_LINE = "DRONE DOWN \u00b7 WAIT FOR RELAUNCH";

// The match lines of one frame.
struct HudLines {
  std::string mode;    // the mode and server line
  std::string status;  // the centre status line
  std::string phase;   // the word beside the clock
  std::string clock;
  std::string notice;  // the second centre line
  std::string standing;  // the deathmatch standing line
  bool low_time = false;
  bool match_over = false;
  bool deathmatch = false;  // a deathmatch or hunt is on show (offline against bots or in a room)
};

// What a spectator's HUD shows: the result banner while it lasts (until `banner_until`, on the clock of
// `now`), standby without a room, a full room or with the match over, else the live match.
enum class SpectatorShow : std::uint8_t { Standby, Live, Result };
SpectatorShow spectator_show(const SpectatorWatch& watch, const Controls& controls, const simulation::Simulation& sim,
                             float now);

// The smoke run's staging of a dedicated server's waiting room over an offline match: while on, the HUD
// reads "DEDICATED SERVER  /  WAITING" and shows the ladder placing its players.
struct SmokeLook {
  bool dedicated_server = false;
};

// `now` is the frame's clock in seconds (the tick's), for the spectator's result banner; `dedicated_look`
// is `SmokeLook`'s flag.
HudLines match_lines(const simulation::Simulation& sim, const Controls& controls, const ViewState& view,
                     const Feedback& feedback, float now = 0.0f, bool dedicated_look = false);
// The same into lines kept from frame to frame (no allocation once they hold their texts).
void match_lines(HudLines& out, const simulation::Simulation& sim, const Controls& controls, const ViewState& view,
                 const Feedback& feedback, float now = 0.0f, bool dedicated_look = false);

// The map of the ladder room's next match, shown over a finished room match: the standing's map (255 for
// none, without a standing or a room, or before the match is over).
std::uint8_t ladder_next_map(const Controls& controls, const simulation::Simulation& sim);

// A two-against-two room's lines over the others (not for a spectator): the mode line "2V2 / seat /
// room status"; for its pilot, the status line by the own drone: "EMP / FLIGHT DISABLED" while stunned, the
// gear keys at exactly zero stun, else "FLY / AIM / SUPPORT YOUR SNIPER", "DRONE DOWN / WATCHING YOUR
// SNIPER" after it fell. False (nothing written) outside such a room.
bool two_vs_two_lines(HudLines& out, const simulation::Simulation& sim, const Controls& controls, const ViewState& view,
                      const Binds& binds);
// A two-against-two pilot's drone line: "ROCKET n / NET n / SMOKE n / EMP n", cool-downs rounded up.
void write_pilot_drone_line(std::string& out, const simulation::Drone& drone);

// The deathmatch and hunt lines over the duel lines: the room being joined, the hunt room, or the
// deathmatch's title, clock by its phase, respawn line and standing.
void deathmatch_lines(HudLines& out, const deathmatch_online::DeathmatchPlay& play);

}  // namespace menu
