/*
 * Plays a list of cases through the running game, takes a still of each and writes a report that
 * passes or fails. install builds the list and stores it in the MapCheck resource, whose frame
 * counter drives the rest. In a frame, direct goes first and steers the game by pressing its
 * buttons and posing the fighters; capture follows and, near the end of a case, measures the world
 * and queues the still. After the last case finish judges the rows and ends the program. The order
 * of cases matters, since some carry on from the state the one before left.
 */
#include "client/map_check/map_check.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "client/map_check/switches.h"
#include "base/fatal/fatal.h"
#include "base/text/fold.h"
#include "base/text/utf8.h"
#include "client/check_frame/frame.h"
#include "client/hunt_view/options.h"
#include "client/play/records.h"
#include "client/preferences/run_settings.h"
#include "engine/engine/engine.h"
#include "engine/platform/window.h"
#include "engine/ui_layout/node.h"
#include "engine/ui_layout/systems.h"
#include "game/maps/assembly.h"
#include "game/maps/spawns.h"
#include "game/simulation/simulation.h"
#include "game/world/world_entity.h"

namespace map_check {

namespace {

using ui::ActionKind;

constexpr float OPEN_HALF_ANGLE = 0.7853982f;
constexpr float SCOPED_HALF_ANGLE = 0.08726646f;
constexpr float FOV_SQUEEZE = 0.75f;
constexpr float FOV_TOLERANCE = 0.0001f;
constexpr float ROUND_SECONDS = 90.0f;
constexpr glm::vec3 SCOPED_AIM_RISE{0.0f, 1.45f, 0.0f};
constexpr glm::vec3 GAMEPLAY_AIM_RISE{0.0f, 1.5f, 0.0f};
constexpr std::string_view FAR_POSE_MESSAGE = "far scoped cases have a pose";
constexpr std::string_view NO_MAP_MESSAGE = "MAP_CHECK_MAPS names no map: ";
constexpr std::string_view SUMMARY_PREFIX = "Map check: ";
constexpr std::size_t ARENA_BOUNDS = 2;  // the playable half extents in x and z

struct FarPose {
  MapId map;
  glm::vec3 first, rival;
};
// The pairs stand about 105.6 and 119.5 apart. The array size has to follow the number of rows: a
// larger one would add zeroed entries whose map is the enumerator of value 0, and far_pose could
// return one of them.
constexpr std::array<FarPose, 2> FAR_POSES = {{
    {MapId::Breakwater, {26.25f, 0.0f, -58.25f}, {30.75f, 0.0f, 47.25f}},
    {MapId::NightShuttle, {23.75f, 0.0f, -62.25f}, {1.75f, 0.0f, 55.25f}},
}};

// The view points of the gameplay cases; other maps look at the rival's chest (B + 1.5).
struct ViewPoint {
  MapId map;
  glm::vec3 at;
};
constexpr std::array<ViewPoint, 4> GAMEPLAY_VIEWS = {{
    {MapId::Switchyard, {8.0f, 2.0f, 12.0f}},
    {MapId::SunkenObservatory, {-20.0f, 2.0f, 6.0f}},
    {MapId::Breakwater, {-15.0f, 2.6f, 15.0f}},
    {MapId::Valley, {0.0f, 2.0f, 0.0f}},
}};

const FarPose* far_pose(MapId map) {
  for (const FarPose& p : FAR_POSES)
    if (p.map == map) return &p;
  return nullptr;
}

bool has_far_case(MapId map) { return far_pose(map) != nullptr; }

// Has to agree with theme_in_force: a case with a theme that its map overrides could not pass the
// selection test in row.
std::vector<Theme> themes_of(MapId map) {
  if (map == MapId::Courtyard) return {Theme::Future};
  if (map == MapId::LanternWilds) return {Theme::Classic};
  return {Theme::Future, Theme::Classic};
}

bool valid_utf8(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    if (static_cast<unsigned char>(s[i]) < 0x80) {
      ++i;
      continue;
    }
    // A length of 0 marks a malformed sequence. Any other length moves i forward, so the loop
    // ends.
    const std::size_t n = text::utf8_sequence_length(s.substr(i));
    if (n == 0) return false;
    i += n;
  }
  return true;
}

// The enumerator's value is the index, so the name lists must keep the order of the enumerators.
std::string_view theme_name(Theme theme) { return THEME_NAMES[static_cast<std::size_t>(theme)]; }
std::string_view mode_name(Mode mode) { return MODE_NAMES[static_cast<std::size_t>(mode)]; }

std::string lower(std::string_view s) { return text::ascii_lower(s); }

// Logical window size to pixels: truncated, saturated at the 32-bit range, 0 for nothing positive.
std::uint32_t window_pixels(float size) {
  // Written as a negation so that a NaN gives 0 too. 1280.9 gives 1280.
  if (!(size > 0.0f)) return 0;
  if (size >= 4294967296.0f) return std::numeric_limits<std::uint32_t>::max();
  return static_cast<std::uint32_t>(size);
}

// JSON value equality, as the report's readers compare (a number equals only a number of its own kind).
bool same_value(const report_json::Value& a, const report_json::Value& b) {
  // Past this line both sides hold the same alternative, so the std::get calls on b cannot throw.
  if (a.v.index() != b.v.index()) return false;
  if (const auto* x = std::get_if<report_json::Array>(&a.v)) {
    const auto& y = std::get<report_json::Array>(b.v);
    return std::equal(x->begin(), x->end(), y.begin(), y.end(), same_value);
  }
  if (const auto* x = std::get_if<report_json::Object>(&a.v)) {
    const auto& y = std::get<report_json::Object>(b.v);
    return std::equal(x->begin(), x->end(), y.begin(), y.end(),
                      [](const auto& l, const auto& r) { return l.first == r.first && same_value(l.second, r.second); });
  }
  return std::visit(
      [&](const auto& x) {
        using T = std::decay_t<decltype(x)>;
        // Arrays and objects have returned above; this branch keeps the visitor from comparing
        // them with ==.
        if constexpr (std::is_same_v<T, report_json::Array> || std::is_same_v<T, report_json::Object>) return false;
        else return x == std::get<T>(b.v);
      },
      a.v);
}

void release_all(ecs::World& world) {
  world.query<ui_layout::Interact>().each([](ecs::Mut<ui_layout::Interact> i) { i.set(ui_layout::Interact{}); });
}

void release(ecs::World& world, ActionKind kind) {
  world.query<ui_layout::Interact, const ui::Action>().each([&](ecs::Mut<ui_layout::Interact> i, const ui::Action& a) {
    if (a.kind == kind) i.set(ui_layout::Interact{});
  });
}

void size_window(ecs::World& world, glm::vec2 size) {
  ecs::Mut<engine::PrimaryWindow> window = world.resource_mut<engine::PrimaryWindow>();
  platform::set_window_size(window.write().window, glm::uvec2(window_pixels(size.x), window_pixels(size.y)));
}

void open_menu(ecs::World& world, ui::MenuScreen screen) {
  world.resource_mut<ViewState>()->menu_open = true;
  world.resource_mut<ui::MenuScreenState>()->screen = screen;
}

// Theme first (only the maps 1..12 switch it), then the map picker.
void select_step(ecs::World& world, const Case& c) {
  const Settings& s = world.resource<Settings>();
  // The two excluded maps have one theme each, so from there the map is changed first and the
  // theme in a later call.
  const bool themed = s.map != MapId::Courtyard && s.map != MapId::LanternWilds;
  if (themed && s.theme != c.theme) {
    press(world, ActionKind::CycleTheme);
  } else if (s.map != c.map) {
    press(world, ActionKind::ChooseMapPause);
  }
}

void pose_fighter(ecs::World& world, const Case& c) {
  const Pose p = pose_for(c);
  // The angles are taken from eye height, not from the feet, so that the view's centre meets the
  // target.
  const glm::vec2 look = look_angles(p.first + glm::vec3(0.0f, EYE_RISE, 0.0f), p.target);
  {
    ecs::Mut<simulation::Simulation> sim = world.resource_mut<simulation::Simulation>();
    simulation::Simulation& s = sim.write();
    // direct calls this on each frame from FIRST_POSE_FRAME to the end of the case, so whatever
    // the simulation does to phase, timer or positions in between is overwritten.
    s.phase = simulation::MatchPhase::Active;
    s.timer = ROUND_SECONDS;
    simulation::Fighter& first = s.fighters[0];
    first.feet = p.first;
    first.yaw = look.x;
    first.pitch = look.y;
    // Set in both directions, because a scoped case would otherwise leave its scope to the next
    // one.
    first.scope = c.mode == Mode::Gameplay ? 0 : SCOPE_IN;
    s.fighters[1].feet = p.rival;
  }
  // The view's look as a match start sets it: these angles, nothing held.
  ecs::Mut<Controls> controls = world.resource_mut<Controls>();
  // The input is cleared before the angles go in, and they are the same angles the fighter got, so
  // the view and the fighter agree.
  simulation::FighterInput& in = controls.write().frame_input;
  in = simulation::FighterInput{};
  in.yaw = look.x;
  in.pitch = look.y;
}

std::uint64_t count_world_entities(ecs::World& world) {
  std::uint64_t n = 0;
  world.query<ecs::Entity, ecs::With<world::WorldEntity>>().each([&](ecs::Entity) { ++n; });
  return n;
}

// The cameras that draw the scene into the window: the world camera (the weapon layer's camera keeps its
// own fixed view, and the showcase's studio draws into a picture of its own).
bool cameras_fit(ecs::World& world, Mode mode) {
  // Counted so that a world without such a camera fails instead of passing untested.
  std::size_t tested = 0;
  bool fit = true;
  world.query<const engine::Camera, ecs::With<view::WorldCamera>>().each([&](const engine::Camera& camera) {
    ++tested;
    // Any projection other than a perspective one leaves p null and fails the case.
    const auto* p = std::get_if<render::Perspective>(&camera.camera.projection);
    fit = fit && p && field_of_view_ok(p->fov_y, mode);
  });
  return fit && tested > 0;
}

Measured measure(ecs::World& world, const Case& c) {
  const Settings& s = world.resource<Settings>();
  const simulation::Simulation& sim = world.resource<simulation::Simulation>();
  const ui::UiState& ui_state = world.resource<ui::UiState>();
  Measured m;
  m.selected = s.map;
  m.theme_flag = s.theme;
  m.shadows_low = s.shadows == Shadows::Low;
  m.simulation_map = sim.map;
  // Builds the arena afresh from the case's map and compares it with the one the world is using,
  // so an arena left over from the previous map shows up.
  m.collision_ok = same_arena(maps::build_arena(c.map), world.resource<world::Arena>());
  m.first_scope = sim.fighters[0].scope;
  m.menu_open = world.resource<ViewState>().menu_open;
  m.cameras_ok = cameras_fit(world, c.mode);
  m.ui_map = ui_state.map;
  m.ui_theme_label = ui_state.theme_label;
  m.ui_title = ui_state.menu_open;
  m.world_entities = count_world_entities(world);
  m.rival_distance = glm::length(sim.fighters[0].feet - sim.fighters[1].feet);
  return m;
}

void finish(ecs::World& world, MapCheck& check) {
  std::vector<std::string> files;
  for (const report_json::Value& r : check.entries) {
    const auto* o = std::get_if<report_json::Object>(&r.v);
    // The default iterator only fills the other branch: the test of `o` on the next line comes
    // first, so it is never compared.
    const auto file = o ? o->find("file") : report_json::Object::const_iterator{};
    const std::string* name = o && file != o->end() ? std::get_if<std::string>(&file->second.v) : nullptr;
    if (!name) fatal::end("map check rows carry their still's file");
    files.push_back(*name);
  }
  // The report needs this answer, so the files are looked for before it is put together.
  const bool saved = check_frame::stills_on_disk(check.dir, files);
  const report_json::Value out = report(check.entries, check.cases.size(), saved);
  check_frame::write_report(check.dir, out, OPTION);
  const bool passed = std::get<bool>(std::get<report_json::Object>(out.v).at("all_passed").v);
  const std::string path = (check.dir / check_frame::REPORT_FILE).string();
  // The prefix is a string_view, so its length is passed along instead of relying on a terminator.
  std::printf("%.*s%zu captures; passed=%s; %s\n", static_cast<int>(SUMMARY_PREFIX.size()), SUMMARY_PREFIX.data(),
              check.entries.size(), passed ? "true" : "false", path.c_str());
  // Flushed before the exit is requested, so the summary is out even when stdout is buffered.
  std::fflush(stdout);
  world.resource_mut<ecs::Events<ecs::AppExit>>()->send(passed ? ecs::AppExit::success() : ecs::AppExit::error(1));
}

}  // namespace

std::vector<std::string> wanted_slugs(std::optional<std::string_view> value) {
  std::vector<std::string> out;
  // Unset or malformed text gives an empty list, which build_cases takes as a wish for every map.
  if (!value || !valid_utf8(*value)) return out;
  std::string_view rest = *value;
  while (true) {
    const std::size_t comma = rest.find(',');
    const std::string_view piece = text::trim_space(rest.substr(0, comma));
    // Blank pieces are dropped: "a, ,b," gives "a" and "b", and a lone comma gives nothing.
    if (!piece.empty()) out.emplace_back(piece);
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  return out;
}

std::vector<Case> build_cases(const std::vector<std::string>& wanted) {
  std::vector<Case> list_a, list_b;
  for (const MapId map : maps::ALL_MAPS) {
    // Slugs must match exactly, case included. An unknown one is passed over, so a list of unknown
    // names alone gives no cases, which install turns into an error.
    const bool taken = wanted.empty() || std::find(wanted.begin(), wanted.end(), maps::slug(map)) != wanted.end();
    if (!taken) continue;
    for (const Theme theme : themes_of(map)) {
      // The order is needed by direct: the title case picks the map, the gameplay case starts a
      // duel there, the scoped cases pose in that duel, and the restored title leaves it.
      for (const Mode mode : {Mode::Title, Mode::Gameplay, Mode::Scoped}) list_a.push_back({theme, mode, map});
      // A map with a far pose and two themes gives 12 cases, 6 for each theme; the courtyard gives
      // 5.
      if (has_far_case(map)) list_a.push_back({theme, Mode::ScopedFar, map});
      list_a.push_back({theme, Mode::RestoredTitle, map});
      list_b.push_back({theme, Mode::CompactTitle, map});
    }
  }
  // Moves the last compact case to the front, so A, B, C becomes C, A, B. It then follows the
  // restored title of the same map and theme, which closes the first list.
  if (!list_b.empty()) std::rotate(list_b.rbegin(), list_b.rbegin() + 1, list_b.rend());
  list_a.insert(list_a.end(), list_b.begin(), list_b.end());
  return list_a;
}

std::string still_name(std::size_t position, const Case& c) {
  char number[24];
  // Pads to two digits but does not cut: 7 gives 07 and 112 stays 112. The buffer has room for the
  // 20 digits of the largest 64-bit number.
  std::snprintf(number, sizeof number, "%02zu", position);
  return std::string(number) + "-" + std::string(maps::slug(c.map)) + "-" + lower(theme_name(c.theme)) + "-" +
         std::string(mode_name(c.mode)) + ".png";
}

// The two maps with one theme ignore the flag, so the flag alone does not tell what is drawn.
Theme theme_in_force(MapId map, Theme flag) {
  if (map == MapId::Courtyard) return Theme::Future;
  if (map == MapId::LanternWilds) return Theme::Classic;
  return flag;
}

Pose pose_for(const Case& c) {
  Pose p;
  if (c.mode == Mode::ScopedFar) {
    const FarPose* far = far_pose(c.map);
    // build_cases makes a far case only when has_far_case finds a pose, so its cases do not end
    // here.
    if (!far) fatal::end(FAR_POSE_MESSAGE);
    p.first = far->first;
    p.rival = far->rival;
    p.target = p.rival + SCOPED_AIM_RISE;
    return p;
  }
  const std::array<glm::vec3, 2> spawns = maps::spawn_pair(c.map);
  p.first = spawns[0];
  p.rival = spawns[1];
  p.target = spawns[1] + (c.mode == Mode::Scoped ? SCOPED_AIM_RISE : GAMEPLAY_AIM_RISE);
  if (c.mode == Mode::Gameplay) {
    // Only the target changes; the fighters stay on their spawns. A map without a row keeps the
    // rival's chest as its target.
    for (const ViewPoint& v : GAMEPLAY_VIEWS)
      if (v.map == c.map) p.target = v.at;
  }
  return p;
}

// Gives yaw in x and pitch in y, in radians. A target straight along -z gives 0 and 0, one along
// +x gives a yaw of -pi/2, and one equally far up and along -z gives a pitch of pi/4. The two
// points must differ, or the division by length gives NaN.
glm::vec2 look_angles(glm::vec3 eye, glm::vec3 target) {
  const glm::vec3 d = target - eye;
  const float length = glm::length(d);
  return {std::atan2(-d.x / length, -d.z / length), std::asin(d.y / length)};
}

bool same_arena(const world::Arena& built, const world::Arena& world) {
  const std::array<float, ARENA_BOUNDS> a = {built.hx, built.hz}, b = {world.hx, world.hz};
  // Values are compared exactly, and the negated equality makes a NaN count as a difference.
  for (std::size_t i = 0; i < ARENA_BOUNDS; ++i)
    if (!(a[i] == b[i])) return false;
  if (built.boxes.size() != world.boxes.size() || built.ramps.size() != world.ramps.size()) return false;
  // Boxes are matched by position in the list, so the same boxes in another order count as
  // different.
  for (std::size_t i = 0; i < built.boxes.size(); ++i) {
    const world::ColliderBox& x = built.boxes[i];
    const world::ColliderBox& y = world.boxes[i];
    for (int k = 0; k < 3; ++k)
      if (!(x.min[k] == y.min[k]) || !(x.max[k] == y.max[k])) return false;
  }
  return true;
}

// Works out the expected vertical angle from the half angle: open, tan(pi/4) is 1, so 2 atan(0.75)
// is about 1.2870 radians; scoped, it is about 0.1310. A NaN angle fails the comparison.
bool field_of_view_ok(float fov_y, Mode mode) {
  const bool scoped = mode == Mode::Scoped || mode == Mode::ScopedFar;
  const float b = scoped ? SCOPED_HALF_ANGLE : OPEN_HALF_ANGLE;
  return std::abs(fov_y - 2.0f * std::atan(FOV_SQUEEZE * std::tan(b))) < FOV_TOLERANCE;
}

// The restored title counts here because the menu is expected on screen, although direct treats it
// apart from the two titles that pick a map.
bool menu_mode(Mode mode) { return mode == Mode::Title || mode == Mode::RestoredTitle || mode == Mode::CompactTitle; }

report_json::Value row(const Case& c, const std::string& file, const Measured& m) {
  // Uses the measured map and flag, not those of the case, so the row reports what the game really
  // shows.
  const Theme in_force = theme_in_force(m.selected, m.theme_flag);
  const bool scoped = c.mode == Mode::Scoped || c.mode == Mode::ScopedFar;
  const bool selection_ok = m.selected == c.map && in_force == c.theme;
  const bool simulation_ok = m.simulation_map == c.map;
  // Cases without a scope pass whatever the fighter's scope is.
  const bool scope_ok = !scoped || m.first_scope == SCOPE_IN;
  const bool menu_ok = m.menu_open == menu_mode(c.mode);
  // The interface keeps its own copy of map, theme label and menu state, so it is tested apart
  // from the settings and the view.
  const bool ui_ok = m.ui_map == static_cast<std::uint8_t>(c.map) && m.ui_theme_label == theme_label(m.selected, m.theme_flag) &&
                     m.ui_title == menu_mode(c.mode);
  report_json::Object o;
  o["file"] = file;
  o["map"] = maps::slug(c.map);
  o["theme"] = theme_name(in_force);
  o["preferred_theme"] = theme_name(c.theme);
  o["mode"] = mode_name(c.mode);
  o["selection_ok"] = selection_ok;
  o["simulation_ok"] = simulation_ok;
  o["collision_ok"] = m.collision_ok;
  o["scope_ok"] = scope_ok;
  o["ui_ok"] = ui_ok;
  o["menu_ok"] = menu_ok;
  o["cameras_ok"] = m.cameras_ok;
  o["world_entities"] = m.world_entities;
  // JSON has no number for NaN or infinity, so such a distance becomes an empty value.
  o["rival_distance"] = std::isfinite(m.rival_distance) ? report_json::Value(m.rival_distance) : report_json::Value();
  o["shadows"] = m.shadows_low ? "LOW" : "HIGH";
  // The distance and the shadow setting are written for the reader and do not decide the result.
  // An empty world fails even when the other tests hold.
  o["passed"] = simulation_ok && m.collision_ok && scope_ok && selection_ok && menu_ok && m.cameras_ok && ui_ok &&
                m.world_entities > 0;
  return o;
}

// Compares the world after leaving a match with the world at the first title. If the title row
// counted 400 world entities and the restored row of the same map and theme 401, the result is
// false. Without restored rows it is true.
bool restored_scene_counts(const report_json::Array& rows) {
  const auto member = [](const report_json::Value& r, std::string_view key) -> const report_json::Value* {
    const auto* o = std::get_if<report_json::Object>(&r.v);
    if (!o) return nullptr;
    const auto it = o->find(key);
    return it == o->end() ? nullptr : &it->second;
  };
  // A member absent from either row counts as unequal, so an incomplete row cannot match.
  const auto equal = [](const report_json::Value* a, const report_json::Value* b) { return a && b && same_value(*a, *b); };
  const auto is_mode = [&](const report_json::Value& r, Mode mode) {
    const report_json::Value* m = member(r, "mode");
    const auto* text = m ? std::get_if<std::string>(&m->v) : nullptr;
    return text && *text == mode_name(mode);
  };
  for (const report_json::Value& restored : rows) {
    if (!is_mode(restored, Mode::RestoredTitle)) continue;
    const bool matched = std::any_of(rows.begin(), rows.end(), [&](const report_json::Value& title) {
      return is_mode(title, Mode::Title) && equal(member(title, "map"), member(restored, "map")) &&
             equal(member(title, "theme"), member(restored, "theme")) &&
             equal(member(title, "world_entities"), member(restored, "world_entities"));
    });
    if (!matched) return false;
  }
  return true;
}

report_json::Value report(const report_json::Array& rows, std::size_t case_count, bool images_saved) {
  const bool restored = restored_scene_counts(rows);
  // Rows that pass are not enough: fewer rows than cases, as when a capture did not happen, fail
  // the run.
  bool every_row = rows.size() == case_count;
  for (const report_json::Value& r : rows) {
    const auto* o = std::get_if<report_json::Object>(&r.v);
    const auto it = o ? o->find("passed") : report_json::Object::const_iterator{};
    const bool* passed = o && it != o->end() ? std::get_if<bool>(&it->second.v) : nullptr;
    // A row whose "passed" is absent or not a boolean counts as failed.
    every_row = every_row && passed && *passed;
  }
  report_json::Object o;
  o["all_passed"] = restored && images_saved && every_row;
  o["images_saved"] = images_saved;
  o["restored_scene_counts"] = restored;
  o["capture_count"] = static_cast<std::uint64_t>(rows.size());
  o["captures"] = rows;
  return o;
}

void install(ecs::App& app) {
  ecs::World& world = app.world();
  // The switch, the folder and the window size are read from the settings here, so they must
  // already be in the world.
  if (!world.has_resource<Settings>()) fatal::end("the map check is installed after the settings");
  Settings& s = world.resource_mut<Settings>().bypass();
  // Without the switch nothing is changed and no system is added.
  if (!s.map_check) return;
  // Overrides whatever the settings held, so each run starts from the same map and theme, outside
  // practice and with no connection to make.
  s.map = MapId::Courtyard;
  s.theme = Theme::Future;
  s.practice = false;
  s.connect.reset();
  if (!s.check_dir) fatal::end(check_frame::requires_message(OPTION));
  MapCheck check;
  check.dir = *s.check_dir;
  check.window_width = s.window_width;
  check.window_height = s.window_height;
  const char* maps_value = std::getenv(MAPS_VARIABLE.data());
  const std::vector<std::string> wanted = wanted_slugs(maps_value ? std::optional<std::string_view>(maps_value) : std::nullopt);
  check.cases = build_cases(wanted);
  // A list that names no map would check nothing and pass: the run says so instead.
  if (check.cases.empty()) hunt_view::fail(OPTION, std::string(NO_MAP_MESSAGE) + (maps_value ? maps_value : ""));
  check_frame::clear_old_still(check.dir / check_frame::REPORT_FILE, OPTION);
  app.insert_resource(std::move(check));
  check_frame::use_check_frames(app);
  // Runs after interact, so the presses written here come later in the frame than what interact
  // writes.
  app.add_systems(ecs::PreUpdate, ecs::systems(direct).after(&ui_layout::interact));
  // Runs after the transforms are propagated, at the end of the frame that direct steered.
  app.add_systems(ecs::PostUpdate, ecs::systems(capture).after(ecs::TransformSystem::Propagate));
}

void press(ecs::World& world, ActionKind kind) {
  // Marks each button of that kind as pressed. With no such button on screen nothing happens,
  // which is why the menu is opened first.
  world.query<ui_layout::Interact, const ui::Action>().each([&](ecs::Mut<ui_layout::Interact> i, const ui::Action& a) {
    if (a.kind == kind) i.set(ui_layout::Interact{ui_layout::Interaction::Pressed});
  });
}

void direct(ecs::World& world) {
  MapCheck& check = world.resource_mut<MapCheck>().bypass();
  const std::uint32_t n = check.frame;
  // Counted up before the early return below, because capture waits for the counter to pass the
  // last case.
  check.frame = n + 1;
  const std::uint32_t per_case = frames();
  // With 100 frames a case, n = 250 would be frame 50 of the third case, k = 2.
  const std::uint64_t k = n / per_case;
  if (k >= check.cases.size()) return;
  const std::uint32_t f = n % per_case;
  const Case c = check.cases[static_cast<std::size_t>(k)];
  if (f == 0) {
    // Buttons pressed in the previous case would otherwise still read as pressed in this one.
    release_all(world);
    // Set at the start of each case, so the case after a compact one gets the normal size back.
    size_window(world, c.mode == Mode::CompactTitle ? COMPACT_WINDOW : glm::vec2(check.window_width, check.window_height));
  }
  // The restored title is left out: it keeps the map and theme of the cases before it and must not
  // press the pickers.
  const bool title = c.mode == Mode::Title || c.mode == Mode::CompactTitle;
  if (f == MENU_FRAME) {
    if (title) open_menu(world, ui::MenuScreen::Solo);
    if (c.mode == Mode::Gameplay) press(world, ActionKind::DuelVsBot);
    if (c.mode == Mode::RestoredTitle) {
      open_menu(world, ui::MenuScreen::Pause);
      press(world, ActionKind::LeaveMatch);
    }
  }
  // select_step presses at most one button a frame and reads the settings anew each time, so it
  // stops once they match the case.
  if (title && f >= MENU_FRAME && f <= LAST_SELECTION_FRAME) select_step(world, c);
  if (title && f >= FIRST_STEP_FRAME && f <= LAST_STEP_FRAME && world.resource<Settings>().map != c.map) {
    // Steps on until the map matches. Frames at a multiple of STEP_EVERY press and the ones
    // between release, so the button returns to its idle state before the next press.
    if ((f - FIRST_STEP_FRAME) % STEP_EVERY == 0) press(world, ActionKind::ChooseMapPause);
    else release(world, ActionKind::ChooseMapPause);
  }
  const bool posed = c.mode == Mode::Gameplay || c.mode == Mode::Scoped || c.mode == Mode::ScopedFar;
  if (posed && f >= FIRST_POSE_FRAME) pose_fighter(world, c);
}

void capture(ecs::World& world) {
  MapCheck& check = world.resource_mut<MapCheck>().bypass();
  const std::uint32_t per_case = frames();
  // Widened before multiplying, so the product is not cut to 32 bits.
  const std::uint64_t report_frame = static_cast<std::uint64_t>(check.cases.size()) * per_case + REPORT_AFTER_LAST;
  // The counter equals this number in one frame only, so the report is written once.
  if (check.frame == report_frame) {
    finish(world, check);
    return;
  }
  // Keeps the subtraction below from wrapping.
  if (check.frame == 0) return;
  // direct has already counted this frame, so one is taken off to get the number it worked with.
  const std::uint32_t g = check.frame - 1;
  const std::uint64_t k = g / per_case;
  // True in one frame of a case, STILL_BEFORE_END frames before its end, which leaves the steps
  // above time to take effect.
  if (k >= check.cases.size() || g % per_case != per_case - STILL_BEFORE_END) return;
  const Case c = check.cases[static_cast<std::size_t>(k)];
  const std::string name = still_name(static_cast<std::size_t>(k) + 1, c);
  // Measured in the same frame that queues the still, so the row and the picture belong together.
  // The name counts cases from 1.
  check.entries.push_back(row(c, name, measure(world, c)));
  check_frame::queue_check_shot(world.resource_mut<engine::Screenshots>().bypass(), check.dir, name, OPTION, check.stills);
}

}  // namespace map_check
