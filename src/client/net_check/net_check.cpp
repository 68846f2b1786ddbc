/*
 * Plays a fixed timeline of staged frames and turns it into screenshots, state records, a report
 * and an exit code. In each frame inputs() advances the counter and overwrites the player's
 * controls, direct() writes the match and the cameras for the stage that frame falls in, and
 * capture() records the result once transforms are final. NetCheck holds what they share, and they
 * rely on one frame number, so inputs() has to run first. Places, timers and the net are set anew
 * from the stage frame rather than carried over, while the shooter's scope and knife are worked
 * through the controls. After the last stage capture() waits for the files, and report() judges
 * the records by the rules in check_rows().
 */
#include "client/net_check/net_check.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <glm/geometric.hpp>

#include "base/anim_check/look.h"
#include "base/math/transform.h"
#include "client/actors/animate.h"
#include "client/actors/net_wrap.h"
#include "client/cargo/cargo.h"
#include "client/check_frame/frame.h"
#include "client/knife_check/script.h"
#include "client/net_fx/net_fx.h"
#include "client/net_overlay/overlay.h"
#include "client/play/camera.h"
#include "client/play/input.h"
#include "client/play/records.h"
#include "client/preferences/run_settings.h"
#include "client/ui/tree.h"
#include "client/view/records.h"
#include "engine/engine/engine.h"
#include "engine/ui_layout/node.h"
#include "game/simulation/drones.h"

namespace net_check {

namespace {

using report_json::Array;
using report_json::Object;
using report_json::Value;

constexpr std::string_view STILL_SUFFIX = ".png";
constexpr std::string_view REVIEW =
    "Open every PNG: the net should read as a net in flight, draped on the rival, across the local view with the centre "
    "clear, and falling away when cut.";

constexpr std::uint32_t NET_THROWN_AT = 5;  // frame of the flight stages from which the net flies
constexpr std::uint32_t KNIFE_PRESS_AT = 6;
constexpr std::uint32_t CUT_RELEASE_AT = 40;
// The same id goes to launch_net() on every frame, so the net rebuilt each time counts as one
// continuing net for net_fx::fly(), which matches nets by owner and serial.
constexpr std::uint64_t STAGED_NET_ID = 1;
constexpr float FRAMES_PER_SECOND = 60.0f;
constexpr float NET_SPEED = 22.0f;
// The staged net stops this far from the chest, so it hangs in front of the rival instead of
// passing through.
constexpr float NET_SHORT_OF_CHEST = 2.4f;
constexpr float NET_FALL = 1.5f;      // half the gravity: position drops 1.5 t²
constexpr float NET_GRAVITY = 3.0f;   // per second squared
constexpr float NET_FLIGHT_LEFT = 1.0f;
constexpr glm::vec3 NET_CAMERA_LIFT{0.0f, 0.5f, 0.0f};
constexpr float NET_CAMERA_ASIDE = 2.6f;
constexpr float NET_CAMERA_BACK = 0.8f;
constexpr float RIVAL_LOOK_HEIGHT = 0.95f;
// Vertical fields of view in radians: 52, 48 and 40 degrees in turn.
constexpr float FLIGHT_FOV = 0.9075712f;
constexpr float NEAR_FOV = 0.83775806f;
constexpr float CAUGHT_FOV = 0.6981317f;
constexpr std::uint16_t FULL_HEALTH = 100;
constexpr float PHASE_TIMER = 90.0f;
constexpr float MATCH_CLOCK = 1.0f;
constexpr float IDLE_COOLDOWN = 100.0f;  // the drones stay silent
constexpr glm::vec3 LAUNCH_OFFSET{0.0f, LAUNCH_HEIGHT, 0.0f};
constexpr float RIVAL_DRONE_AHEAD = 20.0f;
constexpr glm::vec3 RIVAL_DRONE_LIFT{0.0f, 30.0f, 0.0f};
constexpr std::uint8_t DRONE_STANCE = 1;
constexpr float OVERLAID_ABOVE = 0.95f;
constexpr float CLEAR_BELOW = 0.01f;
constexpr std::string_view NETTED_PREFIX = "NETTED";
constexpr std::string_view SWAP_TO_KNIFE = "SWAP TO KNIFE";
constexpr std::size_t MIN_PROMPT = 6;

// A record's member, null when the record or the member is missing.
const Value* member(const Value* record, std::string_view key) {
  if (!record) return nullptr;
  // A record that is not an object counts as missing too, so the rules can chain lookups without
  // checking types.
  const auto* object = std::get_if<Object>(&record->v);
  if (!object) return nullptr;
  const auto it = object->find(key);
  return it == object->end() ? nullptr : &it->second;
}
// Strict on type: a missing or non-boolean value gives false here and in is_false() as well, so
// neither is the negation of the other.
bool is_true(const Value* v) { return v && std::holds_alternative<bool>(v->v) && std::get<bool>(v->v); }
bool is_false(const Value* v) { return v && std::holds_alternative<bool>(v->v) && !std::get<bool>(v->v); }
// Accepts either integer type a value may hold. The sign is tested before the cast, since -1 would
// otherwise turn into a huge unsigned number. A double never matches, not even 1.0.
bool is_integer(const Value* v, std::uint64_t n) {
  if (!v) return false;
  if (const auto* u = std::get_if<std::uint64_t>(&v->v)) return *u == n;
  if (const auto* i = std::get_if<std::int64_t>(&v->v)) return *i >= 0 && static_cast<std::uint64_t>(*i) == n;
  return false;
}
const double* number(const Value* v) { return v ? std::get_if<double>(&v->v) : nullptr; }
const std::string* text(const Value* v) { return v ? std::get_if<std::string>(&v->v) : nullptr; }

using Rule = bool (*)(const Value* record);
// A row holds when its rule accepts the record of every still it names.
struct CheckRow {
  std::string_view key;
  std::vector<std::string_view> stills;
  Rule rule;
};

// A still may serve several rows: 13 is judged by "overlaid" and "scoped", 14 by "overlaid" and
// "knife". Still 15 is in no row, because it shows the overlay part way in; it still counts
// towards the number of files a pass needs.
const std::vector<CheckRow>& check_rows() {
  static const std::vector<CheckRow> rows = {
      {"flying",
       {"01-flight-folded", "02-flight-opening", "03-flight-open", "17-flight-closeup"},
       [](const Value* r) { return is_integer(member(r, "sim_nets"), 1) && is_integer(member(r, "flight_visuals"), 1); }},
      {"caught",
       {"04-caught-landing", "05-caught-front", "06-caught-side", "07-caught-crouched", "11-caught-through-scope"},
       [](const Value* r) { return is_true(member(r, "rival_netted")) && is_integer(member(r, "nets_worn"), 1); }},
      {"falling",
       {"08-cut-falling", "09-cut-slumped", "10-cut-fading"},
       [](const Value* r) {
         // Being free is not enough: the wrap must be gone from the rival and exactly one dropped
         // net must exist, which proves the worn net turned into a falling one.
         return is_false(member(r, "rival_netted")) && is_integer(member(r, "nets_worn"), 0) &&
                is_integer(member(r, "fallen_nets"), 1);
       }},
      {"overlaid",
       {"12-local-netted-hip", "13-local-netted-scoped", "14-local-netted-knife"},
       [](const Value* r) {
         const double* alpha = number(member(r, "overlay_alpha"));
         const std::string* prompt = text(member(r, "prompt"));
         return is_true(member(r, "local_netted")) && alpha && *alpha > OVERLAID_ABOVE && prompt &&
                prompt->size() >= MIN_PROMPT && prompt->starts_with(NETTED_PREFIX);
       }},
      {"scoped", {"13-local-netted-scoped"}, [](const Value* r) { return is_true(member(r, "scoped")); }},
      {"knife",
       {"14-local-netted-knife"},
       [](const Value* r) {
         const std::string* prompt = text(member(r, "prompt"));
         // With the knife already out the prompt must no longer ask for it. record_of() stores an
         // empty string when no prompt shows, and that passes this part.
         return is_true(member(r, "knife_out")) && prompt && prompt->find(SWAP_TO_KNIFE) == std::string::npos;
       }},
      {"clear",
       {"16-clear-again"},
       [](const Value* r) {
         const double* alpha = number(member(r, "overlay_alpha"));
         return alpha && *alpha < CLEAR_BELOW && is_integer(member(r, "nets_worn"), 0);
       }},
  };
  return rows;
}

// Indexes by the enum's value, so the rows of STAGES must stay in the order of NetStage.
const StageRow& row_of(NetStage stage) { return STAGES[static_cast<std::size_t>(stage)]; }

// A quarter turn in the ground plane that keeps the length of a level vector: (0, 0, -1) gives (1,
// 0, 0).
glm::vec3 side_of(glm::vec3 direction) { return {-direction.z, 0.0f, direction.x}; }

// Fighter 0 faces the rival, fighter 1 the shooter.
float facing(glm::vec3 from, glm::vec3 to) { return std::atan2(from.x - to.x, from.z - to.z); }

struct CameraShot {
  glm::vec3 eye;
  glm::vec3 target;
  float fov;
};

// Gives the outside view for a stage, or none when the local player's own view is wanted. Near
// reads the net out of the simulation, so direct() has to place the net before it asks for the
// shot.
std::optional<CameraShot> camera_shot(const Arrangement& a, StageAt at, const simulation::Simulation& sim) {
  const glm::vec3 rival_look = a.rival + glm::vec3(0.0f, RIVAL_LOOK_HEIGHT, 0.0f);
  switch (at.stage) {
    case NetStage::Flight: return CameraShot{a.flight_eye, a.flight_target, FLIGHT_FOV};
    case NetStage::Near: {
      // The first five frames of Near have no net yet, so they fall back to the player's own view.
      if (sim.nets.empty()) return std::nullopt;
      const glm::vec3 net = sim.nets.front().position;
      const glm::vec3 side = side_of(a.direction);
      // Picks the side of the flight path on which the Flight camera stands, so the close-up does
      // not jump across the line of the throw.
      const float s = glm::dot(side, a.flight_eye - a.flight_target) < 0.0f ? -1.0f : 1.0f;
      // For a level unit direction the eye ends up about 2.77 from the net: 0.5 up, 2.6 aside and
      // 0.8 back.
      return CameraShot{net + NET_CAMERA_LIFT + NET_CAMERA_ASIDE * s * side - NET_CAMERA_BACK * a.direction, net, NEAR_FOV};
    }
    case NetStage::Caught:
    case NetStage::Crouch:
    case NetStage::Cut: return CameraShot{a.caught_eye, rival_look, CAUGHT_FOV};
    case NetStage::Side: return CameraShot{a.side_eye, rival_look, CAUGHT_FOV};
    default: return std::nullopt;
  }
}

// Runs on every staged frame, so whatever the simulation did to these fields since the last one is
// overwritten. The shooter's pitch and scope are left out on purpose of the controls, which
// inputs() writes.
void stage_fighters(simulation::Simulation& sim, const Arrangement& a, StageAt at) {
  simulation::Fighter& shooter = sim.fighters[0];
  shooter.feet = a.shooter;
  shooter.velocity = glm::vec3(0.0f);
  shooter.yaw = facing(a.shooter, a.rival);
  shooter.health = FULL_HEALTH;
  shooter.netted = local_netted(at.stage);
  // Relies on the order of NetStage. Up to Scoped the knife is forced away; from Knife on the
  // field is left alone, or the swap pressed by inputs() would be undone in the same frame.
  if (at.stage < NetStage::Knife) shooter.knife_out = false;

  simulation::Fighter& rival = sim.fighters[1];
  rival.feet = a.rival;
  rival.velocity = glm::vec3(0.0f);
  rival.yaw = facing(a.rival, a.shooter);
  rival.pitch = 0.0f;
  rival.health = FULL_HEALTH;
  rival.reserve = 0;
  rival.magazine = 0;
  rival.scope = 0;
  rival.knife_out = false;
  rival.crouched = rival_crouched(at.stage);
  rival.netted = rival_netted(at);
}

// Needs stage_fighters() first, as each drone copies its fighter's yaw, and must itself come
// before staged_net(), which launches from drone 0.
void stage_drones(simulation::Simulation& sim, const Arrangement& a) {
  const glm::vec3 places[2] = {a.shooter + LAUNCH_FORWARD * a.direction + LAUNCH_OFFSET,
                               a.rival + RIVAL_DRONE_AHEAD * a.direction + RIVAL_DRONE_LIFT};
  for (std::size_t i = 0; i < 2; ++i) {
    simulation::Drone& d = sim.drones[i];
    d.position = places[i];
    d.yaw = sim.fighters[i].yaw;
    // Refilled each staged frame, so the cooldowns never get the chance to run down.
    d.cooldowns.fill(IDLE_COOLDOWN);
    d.velocity = glm::vec3(0.0f);
    d.stun = 0.0f;
    d.stagger = 0.0f;
    d.active = true;
  }
}

// Without a shot the world camera is left as it stands and the gun camera is switched on. With one
// the world camera moves to the outside view and the gun is hidden, since it would hang in front
// of it.
void place_cameras(ecs::World& world, const std::optional<CameraShot>& shot) {
  if (shot) {
    const math::Transform at{shot->eye, anim_check::look_along(shot->target - shot->eye), glm::vec3(1.0f)};
    world.query<math::Transform, engine::Camera, ecs::With<view::WorldCamera>>().each(
        [&](ecs::Mut<math::Transform> transform, ecs::Mut<engine::Camera> camera) {
          transform.set_if_neq(at);
          // Only a perspective camera has this angle, and it is written only when it differs,
          // which leaves unchanged cameras unmarked.
          if (const auto* p = std::get_if<render::Perspective>(&camera.get().camera.projection); p && p->fov_y != shot->fov)
            std::get<render::Perspective>(camera->camera.projection).fov_y = shot->fov;
        });
  }
  const bool gun_shown = !shot;
  world.query<engine::Camera, ecs::With<view::GunCamera>>().each([&](ecs::Mut<engine::Camera> camera) {
    if (camera.get().camera.active != gun_shown) camera->camera.active = gun_shown;
  });
}

// Clears the requests for practice and online play. It runs on each staged frame, so a request
// made in the middle of the run does not last.
void take_offline(ecs::World& world) {
  Settings& settings = world.resource_mut<Settings>().bypass();
  if (settings.practice || settings.connect || settings.deathmatch_connect || settings.hunt_connect) {
    settings.practice = false;
    settings.connect.reset();
    settings.deathmatch_connect.reset();
    settings.hunt_connect.reset();
    world.resource_mut<Settings>().set_changed();
  }
  // An open menu would also empty the stills: net_fx::fly() removes the flying nets while the menu
  // is open.
  if (world.resource<view::ViewState>().menu_open) world.resource_mut<view::ViewState>()->menu_open = false;
}

// Replaces the running match with a fresh one on the same arena and map, so nothing from the 149
// frames before the staging leaks into it. Seat 0 makes fighter 0 the local player, as the rest of
// the staging assumes.
void rebuild_match(ecs::World& world) {
  const world::Arena arena = world.resource<world::Arena>();
  simulation::Simulation sim = simulation::Simulation::create(arena, false, world.resource<Settings>().map);
  sim.phase = simulation::MatchPhase::Active;
  sim.timer = PHASE_TIMER;
  world.insert_resource(std::move(sim));
  world.resource_mut<view::ViewState>()->seat = 0;
}

// The frame's state as a still's record.
Value record_of(ecs::World& world, const StillRow& still) {
  const simulation::Simulation& sim = world.resource<simulation::Simulation>();
  Object o;
  o["file"] = std::string(still.name) + std::string(STILL_SUFFIX);
  o["stage"] = stage_name(still.stage);
  o["frame_in_scene"] = still.f;
  o["local_netted"] = sim.fighters[0].netted;
  o["rival_netted"] = sim.fighters[1].netted;
  o["scoped"] = sim.fighters[0].scope != 0;
  o["knife_out"] = sim.fighters[0].knife_out;
  o["sim_nets"] = static_cast<std::uint64_t>(sim.nets.size());
  o["flight_visuals"] = static_cast<std::uint64_t>(world.query<const net_fx::NetFlight>().count());
  o["fallen_nets"] = static_cast<std::uint64_t>(world.query<const net_fx::FallenNet>().count());
  std::uint64_t worn = 0;
  // Counts only wraps that have started; one that exists but has not begun adds nothing.
  world.query<const actors::net_wrap::NetWrap>().each([&](const actors::net_wrap::NetWrap& w) { worn += w.started ? 1 : 0; });
  o["nets_worn"] = worn;
  std::optional<float> alpha;
  world.query<const ui_layout::Visible, const ui_layout::ImageNode, ecs::With<net_overlay::NetOverlay>>().each(
      [&](const ui_layout::Visible& v, const ui_layout::ImageNode& image) {
        // The first overlay found decides. A hidden one counts as 0 whatever its tint says, and so
        // does having no overlay at all.
        if (!alpha) alpha = v.mode == ui_layout::Visibility::Hidden ? 0.0f : image.tint.a;
      });
  const float shown = alpha.value_or(0.0f);
  // A NaN or infinite alpha is stored as an empty value, which number() does not accept, so both
  // the "overlaid" and the "clear" rule fail on it.
  o["overlay_alpha"] = std::isfinite(shown) ? Value(shown) : Value{};
  std::optional<std::string> prompt;
  world.query<const ui_layout::Visible, const ui_layout::Text, ecs::With<net_overlay::NetPrompt>>().each(
      [&](const ui_layout::Visible& v, const ui_layout::Text& t) {
        if (!prompt && v.mode != ui_layout::Visibility::Hidden) prompt = t.text;
      });
  o["prompt"] = prompt.value_or("");
  return o;
}

}  // namespace

std::optional<StageAt> stage_at(std::uint32_t n) {
  // Each range is half open: frame 299 is Settle 149, frame 300 is Flight 0, and frame 1145
  // matches no row.
  for (const StageRow& row : STAGES)
    if (n >= row.first && n < row.first + row.length) return StageAt{row.stage, n - row.first};
  return std::nullopt;
}

std::string_view stage_name(NetStage stage) { return row_of(stage).name; }

std::uint32_t still_frame(const StillRow& row) { return row_of(row.stage).first + row.f; }

const StillRow* still_at(std::uint32_t n) {
  // Returns the first match, so two stills must not share a frame. The names are not in time
  // order: still 15 falls on frame 815 + 4 = 819, before still 12 on 875.
  for (const StillRow& row : STILLS)
    if (still_frame(row) == n) return &row;
  return nullptr;
}

bool scope_held(NetStage stage) { return stage == NetStage::Shooter || stage == NetStage::Scoped; }
bool knife_pressed(StageAt at) { return at.stage == NetStage::Knife && at.f == KNIFE_PRESS_AT; }
bool local_netted(NetStage stage) { return stage == NetStage::Hip || stage == NetStage::Scoped || stage == NetStage::Knife; }
// Takes the frame as well as the stage because the release happens inside Cut: netted on frames
// 585 to 624, free from 625, six frames before the first falling still.
bool rival_netted(StageAt at) {
  switch (at.stage) {
    case NetStage::Caught:
    case NetStage::Side:
    case NetStage::Crouch:
    case NetStage::Shooter: return true;
    case NetStage::Cut: return at.f < CUT_RELEASE_AT;
    default: return false;
  }
}
bool rival_crouched(NetStage stage) { return stage == NetStage::Crouch; }

std::pair<float, float> aim(const Arrangement& a) {
  const glm::vec3 d = (a.rival + glm::vec3(0.0f, RIVAL_CHEST, 0.0f)) - (a.shooter + glm::vec3(0.0f, SHOOTER_EYE, 0.0f));
  // The horizontal distance is the second argument of the pitch, so a chest below the shooter's
  // eye gives a negative angle.
  return {std::atan2(-d.x, -d.z), std::atan2(d.y, std::sqrt(d.x * d.x + d.z * d.z))};
}

simulation::Net staged_net(const simulation::Simulation& sim, glm::vec3 rival, std::uint32_t f) {
  simulation::Net net = simulation::launch_net(sim, 0, STAGED_NET_ID);
  const glm::vec3 chest = rival + glm::vec3(0.0f, RIVAL_CHEST, 0.0f);
  // The subtraction is unsigned, so f must be at least NET_THROWN_AT or it wraps to a huge time.
  // direct() makes sure of that. At f = 8 the net has flown 3 / 60 = 0.05 s.
  const float since = static_cast<float>(f - NET_THROWN_AT) / FRAMES_PER_SECOND;
  // Caps the flight time at the moment the net comes within 2.4 of the chest. From 13.4 away that
  // is 11 / 22 = 0.5 s, after which the net hangs still. If the launch is already nearer, the
  // inner maximum gives 0 and the net stays at the launch point.
  const float t = std::min(since, std::max(glm::length(net.position - chest) - NET_SHORT_OF_CHEST, 0.0f) / NET_SPEED);
  net.position += net.velocity * t - glm::vec3(0.0f, NET_FALL * t * t, 0.0f);
  // Matches the drop above, whose rate of change is 3 t. The visuals turn the net along its
  // velocity, so both must describe the same arc: at t = 0.5 it has dropped 0.375 and falls at 1.5
  // per second.
  net.velocity.y -= NET_GRAVITY * t;
  net.seconds_left = NET_FLIGHT_LEFT;
  return net;
}

Object checks(std::span<const Value> states) {
  Object out;
  for (const CheckRow& row : check_rows()) {
    bool held = true;
    // A still without a record hands its rule a null, and each rule answers false to that, so a
    // missing still fails its row.
    for (const std::string_view still : row.stills) held = held && row.rule(knife_check::find_still_entry(states, still));
    out[std::string(row.key)] = held;
  }
  return out;
}

Value report(const NetCheck& check, bool on_disk) {
  Object o;
  const Object verdicts = checks(check.states);
  // The count is tested apart from the disk, so a run that queued too few stills fails even when
  // those it did queue were all written.
  bool passed = on_disk && check.files.size() == STILL_COUNT;
  for (const auto& [key, held] : verdicts) passed = passed && is_true(&held);
  Array files;
  for (const std::string& f : check.files) files.emplace_back(f);
  o["checks"] = verdicts;
  o["files"] = std::move(files);
  o["passed"] = passed;
  o["states"] = Array(check.states.begin(), check.states.end());
  o["visual_review_required"] = REVIEW;
  return o;
}

// Files found early still wait for frame 1205, files complete at frame 1300 are reported at once,
// and if some never appear the run gives up at frame 1445 instead of hanging.
DiskStep disk_step(std::uint32_t n, bool all_on_disk) {
  if (all_on_disk) return n < REPORT_NOT_BEFORE ? DiskStep::Wait : DiskStep::ReportOnDisk;
  return n < REPORT_DEADLINE ? DiskStep::Wait : DiskStep::ReportMissing;
}

void install(ecs::App& app, const std::vector<std::string>& args) {
  const std::optional<std::filesystem::path> dir = check_frame::install_dir(app, args, OPTION);
  if (!dir) return;
  // The showcase's eased drone places would lag the staged drones.
  app.world().remove_resource<cargo::PresentedDrones>();
  NetCheck check;
  check.dir = *dir;
  app.insert_resource(std::move(check));
  // Running after the player's input is collected lets the scripted controls win.
  app.add_systems(ecs::PreUpdate, ecs::systems(inputs).after(&play::collect_input));
  // The staging must land between the game's own presentation, whose camera it overrides, and the
  // systems that draw nets, wrap and overlay from the match; placed later, those would show the
  // previous frame's state.
  app.add_systems(ecs::Update, ecs::systems(direct)
                                   .after(&play::presentation)
                                   .before(&actors::animate)
                                   .before(&cargo::animate)
                                   .before(&net_fx::fly)
                                   .before(&net_overlay::update));
  app.add_systems(ecs::PostUpdate, ecs::systems(capture).after(ecs::TransformSystem::Propagate));
}

void inputs(ecs::ResMut<NetCheck> check, ecs::ResMut<Controls> controls, ecs::Res<world::Arena> arena,
            ecs::Res<simulation::Simulation> sim) {
  NetCheck& c = check.bypass();
  // The only place the counter moves, so direct() and capture() see the same number within a
  // frame.
  const std::uint32_t n = ++c.frame;
  check.set_changed();
  const std::optional<StageAt> at = stage_at(n);
  // Outside the staged frames the controls are left untouched.
  if (!at) return;
  // Searched once, on the first staged frame, and kept, so all the stages share the same places.
  if (!c.arrangement) {
    const Search found = arrange(*arena);
    // The run goes on with the arrangement it was given and only says so on stderr. Flushing
    // stdout first keeps the message in order with earlier output.
    if (!found.clear) {
      std::fflush(stdout);
      std::fprintf(stderr, "%s\n", NO_CLEAR_ARRANGEMENT);
      std::fflush(stderr);
    }
    c.arrangement = found.arrangement;
  }
  const auto [yaw, pitch] = aim(*c.arrangement);
  simulation::FighterInput& in = controls->frame_input;
  in.move_right = in.move_forward = 0.0f;
  in.yaw = yaw;
  in.pitch = pitch;
  in.drone_mode = DRONE_STANCE;
  in.crouch = in.walk = in.jump = in.fire = in.reload = in.ascend = 0;
  // The scope is a press that steps the zoom round: held up is a press while it is down, let go a press
  // while it is up.
  in.scope = scope_held(at->stage) == (sim->fighters[0].scope == 0) ? 1 : 0;
  // Pressed for one frame only, frame 971; direct() then leaves the knife as the swap makes it.
  in.swap = knife_pressed(*at) ? 1 : 0;
}

void direct(ecs::World& world) {
  const NetCheck& check = world.resource<NetCheck>();
  const std::uint32_t n = check.frame;
  const std::optional<StageAt> at = stage_at(n);
  if (!at) return;
  // Has to come before the simulation is borrowed below, because it replaces that resource.
  if (n == FIRST_STAGED) rebuild_match(world);
  take_offline(world);
  if (!check.arrangement) return;
  const Arrangement a = *check.arrangement;
  ecs::Mut<simulation::Simulation> sim_mut = world.resource_mut<simulation::Simulation>();
  simulation::Simulation& sim = sim_mut.bypass();
  // Written every frame so the round cannot end during the run. Flying nets are also drawn only
  // while the phase is Active.
  sim.phase = simulation::MatchPhase::Active;
  sim.timer = PHASE_TIMER;
  sim.elapsed = MATCH_CLOCK;
  stage_fighters(sim, a, *at);
  stage_drones(sim, a);
  // Emptying the list first leaves at most the one staged net, whose place depends on the stage
  // frame alone. As Near opens with five empty frames, the visual from Flight is removed and the
  // net opens afresh for the close-up.
  sim.nets.clear();
  if ((at->stage == NetStage::Flight || at->stage == NetStage::Near) && at->f >= NET_THROWN_AT)
    sim.nets.push_back(staged_net(sim, a.rival, at->f));
  sim_mut.set_changed();
  place_cameras(world, camera_shot(a, *at, sim));
}

void capture(ecs::World& world) {
  NetCheck& check = world.resource_mut<NetCheck>().bypass();
  const std::uint32_t n = check.frame;
  // Once the report is out nothing more happens, even if the app runs a few frames before it
  // exits.
  if (n < FIRST_STILL_FRAME || check.reported) return;
  if (n < DISK_WAIT_FROM) {
    const StillRow* still = still_at(n);
    if (!still) return;
    // The record is taken in the same frame as the screenshot is queued, so the two describe the
    // same state.
    check.states.push_back(record_of(world, *still));
    check_frame::queue_check_shot(world.resource_mut<engine::Screenshots>().bypass(), check.dir,
                                  std::string(still->name) + std::string(STILL_SUFFIX), OPTION, check.files);
    world.resource_mut<NetCheck>().set_changed();
    return;
  }
  // Reached from frame 1146 on; the files are looked for again each frame until there is something
  // to report.
  const DiskStep step = disk_step(n, check_frame::stills_on_disk(check.dir, check.files));
  if (step == DiskStep::Wait) return;
  const Value out = report(check, step == DiskStep::ReportOnDisk);
  check_frame::write_report(check.dir, out, OPTION);
  check.reported = true;
  const bool passed = is_true(member(&out, "passed"));
  // The verdict is read back from the report, so the exit code, 0 or 1, cannot disagree with the
  // written file.
  world.resource_mut<ecs::Events<ecs::AppExit>>()->send(passed ? ecs::AppExit::success() : ecs::AppExit::error(1));
}

}  // namespace net_check
