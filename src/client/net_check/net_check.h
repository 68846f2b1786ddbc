#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/report_json/json.h"
#include "client/net_check/arrangement.h"
#include "engine/ecs/ecs.h"
#include "game/simulation/simulation.h"

struct Controls;

// The "--net-check" run: a net thrown by the local side's drone at the rival, the rival caught, seen
// from outside, crouched in it and cut free; then the local player netted, at the hip, scoped and with
// the knife, and free again. It writes the match and the controls frame by frame, lets the game's own
// net visuals, wrap and overlay draw, takes seventeen stills and checks what each frame showed.
namespace net_check {

inline constexpr std::string_view OPTION = "--net-check";

enum class NetStage : std::uint8_t { Settle, Flight, Near, Caught, Side, Crouch, Cut, Rest, Shooter, Hip, Scoped, Knife, After };
inline constexpr std::size_t STAGE_COUNT = 13;

struct StageRow {
  NetStage stage;
  std::string_view name;
  std::uint32_t first;   // frame number of its frame 0
  std::uint32_t length;  // frames
};
inline constexpr std::array<StageRow, STAGE_COUNT> STAGES = {{
    {NetStage::Settle, "Settle", 150, 150},
    {NetStage::Flight, "Flight", 300, 45},
    {NetStage::Near, "Near", 345, 45},
    {NetStage::Caught, "Caught", 390, 75},
    {NetStage::Side, "Side", 465, 45},
    {NetStage::Crouch, "Crouch", 510, 75},
    {NetStage::Cut, "Cut", 585, 100},
    {NetStage::Rest, "Rest", 685, 70},
    {NetStage::Shooter, "Shooter", 755, 60},
    {NetStage::Hip, "Hip", 815, 70},
    {NetStage::Scoped, "Scoped", 885, 80},
    {NetStage::Knife, "Knife", 965, 110},
    {NetStage::After, "After", 1075, 70},
}};
inline constexpr std::uint32_t FIRST_STAGED = 150;
inline constexpr std::uint32_t LAST_STAGED = 1144;
inline constexpr std::uint32_t FIRST_STILL_FRAME = 300;
inline constexpr std::uint32_t DISK_WAIT_FROM = 1146;
inline constexpr std::uint32_t REPORT_NOT_BEFORE = 1205;
inline constexpr std::uint32_t REPORT_DEADLINE = 1445;

struct StageAt {
  NetStage stage;
  std::uint32_t f;  // frame within the stage, from 0
  bool operator==(const StageAt&) const = default;
};
// The stage of frame `n`; none outside frames 150-1144.
std::optional<StageAt> stage_at(std::uint32_t n);
std::string_view stage_name(NetStage stage);

struct StillRow {
  std::string_view name;
  NetStage stage;
  std::uint32_t f;
};
inline constexpr std::size_t STILL_COUNT = 17;
inline constexpr std::array<StillRow, STILL_COUNT> STILLS = {{
    {"01-flight-folded", NetStage::Flight, 8},
    {"02-flight-opening", NetStage::Flight, 14},
    {"03-flight-open", NetStage::Flight, 21},
    {"04-caught-landing", NetStage::Caught, 4},
    {"05-caught-front", NetStage::Caught, 70},
    {"06-caught-side", NetStage::Side, 40},
    {"07-caught-crouched", NetStage::Crouch, 68},
    {"08-cut-falling", NetStage::Cut, 46},
    {"09-cut-slumped", NetStage::Cut, 60},
    {"10-cut-fading", NetStage::Cut, 85},
    {"11-caught-through-scope", NetStage::Shooter, 52},
    {"12-local-netted-hip", NetStage::Hip, 60},
    {"13-local-netted-scoped", NetStage::Scoped, 70},
    {"14-local-netted-knife", NetStage::Knife, 100},
    {"15-local-netted-easing-in", NetStage::Hip, 4},
    {"16-clear-again", NetStage::After, 60},
    {"17-flight-closeup", NetStage::Near, 19},
}};
// The frame number a still is taken at.
std::uint32_t still_frame(const StillRow& row);
// The still taken at frame `n`, if any.
const StillRow* still_at(std::uint32_t n);

// What the staging asks of each stage.
bool scope_held(NetStage stage);
bool knife_pressed(StageAt at);
bool local_netted(NetStage stage);
bool rival_netted(StageAt at);
bool rival_crouched(NetStage stage);

// The harness resource.
struct NetCheck {
  std::filesystem::path dir;
  std::vector<std::string> files;         // still name + ".png", in the order taken
  std::vector<report_json::Value> states;  // one record a still, same order
  std::optional<Arrangement> arrangement;
  std::uint32_t frame = 0;
  bool reported = false;  // the report is written once
};

// The look from the shooter's eye at the rival's chest: yaw, pitch.
std::pair<float, float> aim(const Arrangement& a);

// The staged net `f` frames into a flight stage, launched from the drone of side 0 in `sim` (its drone
// and the rival already placed): rebuilt where it has got to since the throw, held 2.4 short of the chest.
simulation::Net staged_net(const simulation::Simulation& sim, glm::vec3 rival, std::uint32_t f);

// The seven checks over the still records, each by its stills' names.
report_json::Object checks(std::span<const report_json::Value> states);
// The whole report; "passed" needs the stills on disk, all 17 of them and every check.
report_json::Value report(const NetCheck& check, bool on_disk);

// What capture does at frame `n` once the stills are taken: wait, or report with the stills on disk or not.
enum class DiskStep : std::uint8_t { Wait, ReportOnDisk, ReportMissing };
DiskStep disk_step(std::uint32_t n, bool all_on_disk);

// With "--net-check DIR": the folder, the check clock, PresentedDrones out, NetCheck in, and its systems.
void install(ecs::App& app, const std::vector<std::string>& args);

// PreUpdate, after play::collect_input: the frame count, the arrangement at frame 150, the controls.
void inputs(ecs::ResMut<NetCheck> check, ecs::ResMut<Controls> controls, ecs::Res<world::Arena> arena,
            ecs::Res<simulation::Simulation> sim);
// Update, after play::presentation, before actors::animate: the match, the drones, the net and the camera.
void direct(ecs::World& world);
// PostUpdate, after the transforms: the stills and their records, the disk wait, the report and the end.
void capture(ecs::World& world);

}  // namespace net_check
