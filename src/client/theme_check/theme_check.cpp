/*
 * Drives the running game through a fixed list of theme and quality stages and checks what each
 * one put in the scene. run counts its own calls and asks plan what falls due: simulated button
 * presses, a stage record, a menu change, a still or the report. record_stage compares the world
 * with the expected look and appends a result to ThemeCheck. finish waits for the stills, writes
 * the report and ends the app with the verdict. Records must come in stage order, since the number
 * already stored picks the expected row.
 */
#include "client/theme_check/theme_check.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "base/fatal/fatal.h"
#include "client/check_frame/frame.h"
#include "client/hunt_view/options.h"
#include "client/midnight/environment.h"
#include "client/midnight/animate.h"
#include "client/midnight/sky.h"
#include "client/midnight/traffic.h"
#include "client/play/records.h"
#include "client/preferences/run_settings.h"
#include "client/view/records.h"
#include "engine/engine/engine.h"
#include "engine/ui_layout/node.h"
#include "game/world/world_entity.h"

namespace theme_check {

namespace {

using ui::ActionKind;

// The constants down to CAMERAS_TESTED are what the checks expect to find. A deliberate change to
// the look must be made here too, or the stages it touches fail.
constexpr std::uint32_t CLASSIC_SAMPLES = 4;
constexpr float REFLECTION_ROUGHNESS = 0.22f;
constexpr float ROUGHNESS_TOLERANCE = 0.001f;
constexpr std::uint32_t HIGH_LINEAR_STEPS = 24, LOW_LINEAR_STEPS = 12;
constexpr std::uint32_t HIGH_BISECTION_STEPS = 4, LOW_BISECTION_STEPS = 2;
constexpr std::uint32_t HIGH_CASCADES = 4, LOW_CASCADES = 2;
constexpr float HIGH_FIRST_FAR = 12.0f, LOW_FIRST_FAR = 24.0f;
constexpr float CASCADE_MINIMUM = 0.1f, CASCADE_MAXIMUM = 140.0f, CASCADE_OVERLAP = 0.2f;
constexpr std::size_t SUN_COUNT = 2;
constexpr std::size_t CAMERAS_TESTED = 2;
constexpr std::string_view STILLS_MISSING = "the stills did not reach disk";

// The enum value is the index, so the name table must keep the order of the enum. LEVEL_NAMES
// serves both Quality and Shadows, whose values must therefore line up.
std::string_view theme_text(Theme theme) { return THEME_NAMES[static_cast<std::size_t>(theme)]; }
std::string_view level_text(Quality q) { return LEVEL_NAMES[static_cast<std::size_t>(q)]; }
std::string_view shadows_text(Shadows s) { return LEVEL_NAMES[static_cast<std::size_t>(s)]; }

// Gives null for a missing key and for a value that is not an object. is_true and same_scalar
// accept null, so callers pass the result on unchecked and a missing entry counts as a failure.
const report_json::Value* member(const report_json::Value& v, std::string_view key) {
  const auto* o = std::get_if<report_json::Object>(&v.v);
  if (!o) return nullptr;
  const auto it = o->find(key);
  return it == o->end() ? nullptr : &it->second;
}

bool is_true(const report_json::Value* v) {
  const bool* b = v ? std::get_if<bool>(&v->v) : nullptr;
  return b && *b;
}

bool same_scalar(const report_json::Value* a, const report_json::Value* b) {
  // Equal type indices are required first, so the std::get below cannot throw. Two missing values
  // do not match either.
  if (!a || !b || a->v.index() != b->v.index()) return false;
  return std::visit(
      [&](const auto& x) {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, report_json::Array> || std::is_same_v<T, report_json::Object>) return false;
        else return x == std::get<T>(b->v);
      },
      a->v);
}

bool same_paint(const render::StandardMaterial& a, const render::StandardMaterial& b) {
  return a.base_color == b.base_color && a.emissive == b.emissive && a.perceptual_roughness == b.perceptual_roughness &&
         a.metallic == b.metallic;
}

// Sets the state on every element that carries this action, without a pointer; the press lasts
// until plan asks for the release.
void press_now(ecs::World& world, ActionKind kind, ui_layout::Interaction state) {
  world.query<ui_layout::Interact, const ui::Action>().each([&](ecs::Mut<ui_layout::Interact> i, const ui::Action& a) {
    if (a.kind == kind) i.set(ui_layout::Interact{state});
  });
}

bool palettes_pass(ecs::World& world, Theme theme, std::uint64_t& count) {
  const render::Store<render::StandardMaterial>& materials = world.resource<engine::Assets>().materials;
  bool all = true;
  world.query<const midnight::EquipmentPalette>().each([&](const midnight::EquipmentPalette& palette) {
    ++count;
    const render::StandardMaterial* shown = materials.get(palette.material);
    const render::StandardMaterial& wanted = theme == Theme::Classic ? palette.classic : palette.night;
    // A material that is no longer in the store fails the check. The walk goes on after a failure,
    // so the reported count stays complete.
    all = all && shown && same_paint(*shown, wanted);
  });
  // A scene without palettes fails instead of passing for lack of anything to compare.
  return all && count > 0;
}

template <class Marker>
std::uint64_t count_of(ecs::World& world) {
  std::uint64_t n = 0;
  world.query<ecs::Entity, ecs::With<Marker>>().each([&](ecs::Entity) { ++n; });
  return n;
}

std::uint64_t night_skies(ecs::World& world) {
  std::uint64_t n = 0;
  world.query<const ecs::Name, ecs::With<world::WorldEntity>>().each([&](const ecs::Name& name) {
    // The sky is recognised by its name alone; each match adds 1.
    n += name.name == midnight::sky::NIGHT_SKY_NAME;
  });
  return n;
}

std::vector<Sun> scene_suns(ecs::World& world) {
  std::vector<Sun> suns;
  world.query<ecs::Entity, const engine::DirectionalLight, ecs::With<midnight::SceneLight>>().each(
      [&](ecs::Entity e, const engine::DirectionalLight& light) {
        Sun sun;
        sun.light = light.light;
        const engine::RenderLayers* layers = world.get<engine::RenderLayers>(e);
        // A RenderLayers component on the entity takes precedence over the mask stored in the
        // light itself.
        sun.layers = layers ? layers->mask : light.light.layers;
        if (const math::Transform* at = world.get<math::Transform>(e)) sun.rotation = at->rotation;
        suns.push_back(sun);
      });
  return suns;
}

void finish(ecs::World& world, ThemeCheck& check, const std::filesystem::path& dir) {
  const std::uint32_t frames = world.resource<ecs::FrameCount>().value;
  // plan asks for the report on every step from REPORT_STEP on, so this runs repeatedly; the first
  // call fixes the start of the wait.
  if (!check.waiting_since) check.waiting_since = frames;
  if (!check_frame::stills_on_disk(dir, check.stills)) {
    if (frames - *check.waiting_since > STILLS_WAIT_FRAMES) hunt_view::fail(OPTION, STILLS_MISSING);
    return;
  }
  const report_json::Value out = report(check.stages);
  check_frame::write_report(dir, out, OPTION);
  // The exit status is read from the report itself, so the two cannot disagree.
  const bool passed = is_true(member(out, "all_passed"));
  world.resource_mut<ecs::Events<ecs::AppExit>>()->send(passed ? ecs::AppExit::success() : ecs::AppExit::error(1));
  // Stops run from doing further work if more frames pass before the app ends.
  check.reported = true;
}

}  // namespace

StepPlan plan(std::uint32_t step) {
  StepPlan p;
  // Starts at 1 because the first stage is the state the game starts in and needs no press. If the
  // period were 100 and PRESS_BEFORE 40, the press for stage 2 would fall on step 160. Both lead
  // times must stay below the period, or a subtraction could wrap.
  for (std::uint32_t w = 1; w < STAGE_COUNT; ++w) {
    if (step == STAGE_PERIOD * w - RELEASE_BEFORE) p.release = STAGES[w].pressed_before;
    if (step == STAGE_PERIOD * w - PRESS_BEFORE) p.press = STAGES[w].pressed_before;
  }
  // The lower bound is tested first because the difference would wrap for earlier steps. With a
  // first record at 90 and a period of 100, records fall on 90, 190 and so on, one per stage.
  p.record = step >= FIRST_RECORD && (step - FIRST_RECORD) % STAGE_PERIOD == 0 &&
             (step - FIRST_RECORD) / STAGE_PERIOD < STAGE_COUNT;
  p.show_match = step == SHOW_MATCH;
  p.open_menu = step == OPEN_MENU;
  p.paused_still = step == PAUSED_STILL_STEP;
  // A threshold, not a single step, so that finish is tried again until the stills are written.
  p.report = step >= REPORT_STEP;
  return p;
}

// The map has a say as well as the setting, so the checks must use this result and not the raw
// flag.
Theme theme_in_force(MapId map, Theme flag) {
  return midnight::classic_look(map, flag) ? Theme::Classic : Theme::Future;
}

std::string still_name(std::size_t stage, Theme theme, Quality reflections) {
  char number[24];
  // Stages count from 0 but names from 1, padded to two digits so that files sort in stage order:
  // stage 0 gives a name starting with 01.
  std::snprintf(number, sizeof number, "%02zu", stage + 1);
  return std::string(number) + "-" + std::string(theme_text(theme)) + "-" + std::string(level_text(reflections)) + ".png";
}

bool camera_passes(const render::Camera& c, bool world_camera, bool gun_camera, Theme theme, Quality aa, Quality reflections) {
  const bool future = theme == Theme::Future;
  bool ok = c.hdr == future;
  // High anti-aliasing takes a different form in each theme: Classic expects 4 samples and no
  // FXAA, Future one sample and FXAA at Ultra on the gun camera.
  ok = ok && c.msaa_samples == (!future && aa == Quality::High ? CLASSIC_SAMPLES : 1u);
  if (!gun_camera) {
    ok = ok && !c.fxaa;
  } else if (aa == Quality::Off || (aa == Quality::High && !future)) {
    ok = ok && !c.fxaa;
  } else {
    // The scales do not share names: Low quality expects sensitivity High, and the other levels
    // that get here expect Ultra.
    const render::FxaaSensitivity wanted = aa == Quality::Low ? render::FxaaSensitivity::High : render::FxaaSensitivity::Ultra;
    ok = ok && c.fxaa && c.fxaa_sensitivity == wanted;
  }
  // In Future the world camera is expected to leave both tone mapping and output to the gun
  // camera; in Classic each camera does its own.
  const bool world_in_future = world_camera && future;
  ok = ok && c.tonemapping == (world_in_future ? render::Tonemapping::None : render::Tonemapping::TonyMcMapface);
  ok = ok && c.output == (world_in_future ? render::CameraOutput::Skip : render::CameraOutput::Write);
  if (!world_camera) return ok;
  ok = ok && c.bloom.has_value() == future && c.prepasses.depth == future && c.prepasses.deferred == future;
  const bool wants_reflections = future && reflections != Quality::Off;
  // Presence must match in both directions, so reflections left on after being switched off fail
  // too.
  ok = ok && c.reflections.has_value() == wants_reflections;
  if (ok && c.reflections) {
    const bool high = reflections == Quality::High;
    ok = std::abs(c.reflections->perceptual_roughness_threshold - REFLECTION_ROUGHNESS) <= ROUGHNESS_TOLERANCE &&
         c.reflections->linear_steps == (high ? HIGH_LINEAR_STEPS : LOW_LINEAR_STEPS) &&
         c.reflections->bisection_steps == (high ? HIGH_BISECTION_STEPS : LOW_BISECTION_STEPS);
  }
  return ok;
}

std::vector<float> cascade_far_bounds(std::uint32_t count, float first, float maximum) {
  std::vector<float> bounds;
  if (count == 0) return bounds;
  if (count == 1) return {maximum};
  // The bounds grow by a constant ratio from first to maximum. Four cascades from 12 to 140 have a
  // ratio of about 2.268, giving 12, 27.2, 61.7 and 140. The counts 0 and 1 are handled above,
  // since count - 1 is the divisor.
  const float q = std::pow(maximum / first, 1.0f / static_cast<float>(count - 1));
  for (std::uint32_t i = 0; i < count; ++i) bounds.push_back(first * std::pow(q, static_cast<float>(i)));
  return bounds;
}

bool sun_cascades_fit(const render::CascadeConfig& c, Shadows shadows) {
  const bool low = shadows == Shadows::Low;
  const std::vector<float> wanted =
      cascade_far_bounds(low ? LOW_CASCADES : HIGH_CASCADES, low ? LOW_FIRST_FAR : HIGH_FIRST_FAR, CASCADE_MAXIMUM);
  // Exact comparison works because both lists come from the same function: equal inputs give equal
  // floats. Any setting other than Low is held to the high values.
  return cascade_far_bounds(c.count, c.first_far, c.maximum_distance) == wanted && c.minimum_distance == CASCADE_MINIMUM &&
         c.overlap == CASCADE_OVERLAP;
}

bool suns_pass(const std::vector<Sun>& suns, Shadows shadows, std::uint32_t shadow_map_size) {
  // The size is checked before either element is read, and exactly one of the two suns must cast
  // shadows.
  if (suns.size() != SUN_COUNT || suns[0].light.shadows == suns[1].light.shadows) return false;
  const Sun& caster = suns[0].light.shadows ? suns[0] : suns[1];
  const Sun& other = suns[0].light.shadows ? suns[1] : suns[0];
  // The suns light separate layers, world and weapon, so brightness, colour and direction must
  // agree or the weapon would look lit by another sky.
  return caster.layers == view::WORLD_LAYER && other.layers == view::WEAPON_LAYER && sun_cascades_fit(caster.light.cascades, shadows) &&
         caster.light.illuminance == other.light.illuminance && caster.light.color == other.light.color &&
         caster.rotation == other.rotation && shadow_map_size == (shadows == Shadows::Low ? SHADOW_MAP_LOW : SHADOW_MAP_HIGH);
}

bool scene_content_ok(MapId map, Theme theme, const SceneCounts& n) {
  // The Courtyard is held to the same content in either theme; on other maps the night sky alone
  // depends on the theme.
  if (map == MapId::Courtyard) return n.holograms == 1 && n.traffic >= 1 && n.night_skies == 1;
  return n.holograms == 0 && n.traffic == 0 && n.night_skies == (theme == Theme::Future ? 1u : 0u);
}

bool label_ok(const std::string& theme_label, const std::string& reflections_label, Theme theme, Quality reflections) {
  // In Classic the label must show the fixed text whatever reflection level is stored.
  const std::string_view wanted_reflections = theme == Theme::Classic ? FUTURE_ONLY : level_text(reflections);
  return theme_label == theme_text(theme) && reflections_label == wanted_reflections;
}

bool stable_scene_counts(const report_json::Array& stages) {
  if (stages.size() != STAGE_COUNT) return false;
  for (const report_json::Value& s : stages) {
    const report_json::Value* theme = member(s, "theme");
    const auto* text = theme ? std::get_if<std::string>(&theme->v) : nullptr;
    // Future stages are compared with the first stage and the others with the second, so the list
    // must begin with one of each. A switch that leaves entities behind raises the count and fails
    // here.
    const report_json::Value& base = stages[text && *text == theme_text(Theme::Future) ? 0 : 1];
    if (!same_scalar(member(s, "world_entities"), member(base, "world_entities"))) return false;
  }
  return true;
}

report_json::Value report(const report_json::Array& stages) {
  const bool stable = stable_scene_counts(stages);
  // This is true for an empty list, but stable is false then, so a run without stages cannot pass.
  const bool every = std::all_of(stages.begin(), stages.end(), [](const report_json::Value& s) { return is_true(member(s, "passed")); });
  report_json::Object o;
  o["all_passed"] = stable && every;
  o["stable_scene_counts"] = stable;
  o["stages"] = stages;
  return o;
}

void record_stage(ecs::World& world) {
  ThemeCheck& check = world.resource_mut<ThemeCheck>().bypass();
  // Read before the new record is appended, so the row and the still's number both belong to this
  // stage.
  const std::size_t index = check.stages.size();
  if (index >= STAGE_COUNT) fatal::end("the theme check records ten stages");
  const ThemeStage& row = STAGES[index];
  const Settings& s = world.resource<Settings>();
  const Theme theme = theme_in_force(s.map, s.theme);
  std::size_t tested = 0;
  bool cameras_ok = true;
  world.query<ecs::Entity, const engine::Camera>().each([&](ecs::Entity e, const engine::Camera& camera) {
    const bool is_world = world.get<view::WorldCamera>(e) != nullptr;
    const bool is_gun = world.get<view::GunCamera>(e) != nullptr;
    if (!is_world && !is_gun) return;
    // Cameras with neither mark are ignored. The count must come to two at the end, so a missing
    // camera cannot pass unnoticed.
    ++tested;
    cameras_ok = cameras_ok && camera_passes(camera.camera, is_world, is_gun, theme, s.anti_aliasing, s.reflections);
  });
  const bool suns_ok = suns_pass(scene_suns(world), s.shadows, world.resource<engine::DirectionalLightShadowMap>().size);
  SceneCounts counts{count_of<midnight::Hologram>(world), count_of<midnight::Traffic>(world), night_skies(world)};
  std::uint64_t palette_count = 0;
  const bool palettes_ok = palettes_pass(world, theme, palette_count);
  const ui::UiState& ui_state = world.resource<ui::UiState>();
  const bool labels = label_ok(ui_state.theme_label, ui_state.reflections_label, theme, s.reflections);
  const engine::Assets& assets = world.resource<engine::Assets>();

  report_json::Object o;
  o["theme"] = theme_text(theme);
  o["reflections"] = level_text(s.reflections);
  o["shadows"] = shadows_text(s.shadows);
  o["camera_state_ok"] = cameras_ok;
  o["suns_ok"] = suns_ok;
  o["palettes_ok"] = palettes_ok;
  o["label_ok"] = labels;
  o["palette_count"] = palette_count;
  o["world_entities"] = count_of<world::WorldEntity>(world);
  o["holograms"] = counts.holograms;
  o["traffic"] = counts.traffic;
  o["mesh_assets"] = static_cast<std::uint64_t>(assets.meshes.size());
  o["material_assets"] = static_cast<std::uint64_t>(assets.materials.size());
  o["image_assets"] = static_cast<std::uint64_t>(assets.images.size());
  // Comparing theme and reflections with the row shows that the simulated presses took effect;
  // without it, a dead button would pass as long as the scene matched its settings.
  o["passed"] = labels && theme == row.theme && s.reflections == row.reflections && tested == CAMERAS_TESTED && cameras_ok &&
                scene_content_ok(s.map, theme, counts) && palettes_ok && suns_ok;
  check.stages.push_back(std::move(o));
  const std::filesystem::path dir = s.check_dir.value_or(std::filesystem::path());
  check_frame::queue_check_shot(world.resource_mut<engine::Screenshots>().bypass(), dir, still_name(index, theme, s.reflections),
                                OPTION, check.stills);
}

void run(ecs::World& world) {
  const Settings& s = world.resource<Settings>();
  if (!s.theme_check) return;
  const std::filesystem::path dir = s.check_dir.value_or(std::filesystem::path());
  ThemeCheck& check = world.resource_mut<ThemeCheck>().bypass();
  if (check.reported) return;
  if (check.frame == 0) check_frame::clear_old_still(dir / check_frame::REPORT_FILE, OPTION);
  // Counted up before planning, so the first step is 1.
  const std::uint32_t f = ++check.frame;
  const StepPlan p = plan(f);
  if (p.release) press_now(world, *p.release, ui_layout::Interaction::None);
  if (p.press) press_now(world, *p.press, ui_layout::Interaction::Pressed);
  if (p.record) record_stage(world);
  if (p.show_match) {
    world.resource_mut<Controls>()->match_started = true;
    world.resource_mut<ViewState>()->menu_open = false;
  }
  if (p.open_menu) world.resource_mut<ViewState>()->menu_open = true;
  if (p.paused_still)
    check_frame::queue_check_shot(world.resource_mut<engine::Screenshots>().bypass(), dir, PAUSED_STILL, OPTION, check.stills);
  // Comes after the stills queued on this step, so that finish does not look for files before they
  // have been asked for.
  if (p.report) finish(world, check, dir);
}

}  // namespace theme_check
