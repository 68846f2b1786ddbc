// lantern_wilds: building its scene, drawing it from six of its views at 960 x 540 under the LOW
// settings (the forest's camera look: its baked sky and image-based light, bloom and grade; its own sun
// with two cascades in a 2048 map, its distance fog, FXAA, the one-tap shadow filter, the game's
// tonemapping volume), and the forest's per-frame look work. Run with
// SDL_VIDEODRIVER=offscreen and LP_NUM_THREADS set on a shared machine.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <ctime>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "client/forest_look/look.h"
#include "client/map_look/stills.h"
#include "client/maps/forest.h"
#include "client/maps/forest_dens.h"
#include "client/maps/forest_grass.h"
#include "client/maps/forest_life.h"
#include "client/maps/forest_meshes.h"
#include "client/maps/forest_surface.h"
#include "client/maps/scene.h"
#include "client/tonemap/single_tonemap.h"
#include "client/preferences/run_settings.h"
#include "client/view/records.h"
#include "engine/ecs/hierarchy.h"
#include "engine/engine/engine.h"
#include "engine/ui_layout/still.h"
#include "game/maps/forest_queries.h"
#include "run_self.h"

namespace bench_maps {

double process_ms() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}

ui_layout::StillRig* low_look_rig(benchmark::State& state) {
  std::string error;
  static std::optional<ui_layout::StillRig> rig = [&] {
    std::optional<ui_layout::StillRig> opened = ui_layout::open_still_rig(error);
    if (opened) {
      render::set_tonemap_lut(opened->renderer, tonemap::lut_image());
      render::set_anisotropy_limit(opened->renderer, tonemap::anisotropy_limit(Quality::Low));
      render::set_mip_blending(opened->renderer, tonemap::mip_blending(Quality::Low));
      render::set_shadow_one_tap(opened->renderer, true);
    }
    return opened;
  }();
  if (!rig) {
    state.SkipWithError(error.empty() ? "no renderer opened" : error.c_str());
    return nullptr;
  }
  return &*rig;
}

void stage_medians(benchmark::State& state, render::Renderer& renderer, int frames, const std::function<void()>& draw) {
  static constexpr std::array<const char*, render::kFrameStages> kStageNames{
      "lists", "shadow",  "prepass", "opaque", "blended", "effects",
      "bloom", "tonemap", "fxaa",    "passes", "sprites", "present"};
  render::set_stage_timing(renderer, true);
  std::array<std::vector<double>, render::kFrameStages> wall, work;
  for (int i = 0; i < frames; ++i) {
    draw();
    for (std::size_t s = 0; s < render::kFrameStages; ++s) {
      wall[s].push_back(render::last_stage_ms(renderer, static_cast<render::FrameStage>(s)));
      work[s].push_back(render::last_stage_work_ms(renderer, static_cast<render::FrameStage>(s)));
    }
  }
  render::set_stage_timing(renderer, false);
  const auto median_of = [](std::vector<double>& v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
  };
  for (std::size_t s = 0; s < render::kFrameStages; ++s) {
    state.counters[std::string(kStageNames[s]) + "_ms"] = median_of(wall[s]);
    state.counters[std::string(kStageNames[s]) + "_work_ms"] = median_of(work[s]);
  }
}

}  // namespace bench_maps

namespace {

constexpr glm::uvec2 kForestSize{960, 540};
constexpr std::size_t kFrameViews = 6;  // every view but the scoped one
constexpr int kStageFrames = 7;

double median(std::vector<double> v) {
  if (v.empty()) return 0.0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

void build_forest(ecs::App& app) {
  app.insert_resource(engine::Assets{});
  ecs::CommandQueue queue;
  ecs::Commands commands(app.world(), queue);
  maps::build_map_scene(commands, *app.world().resource_mut<engine::Assets>(), true, MapId::LanternWilds);
  queue.apply(app.world());
}

// One build after another of the whole scene, each into a new world as a map change does; "first_ms"
// is the first of the process (the manifest, grids and masks decoded on the way).
void BM_ForestBuild(benchmark::State& state) {
  std::optional<double> first;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    ecs::App app;
    build_forest(app);
    benchmark::DoNotOptimize(app.world().entity_count());
    if (!first) first = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  }
  state.counters["first_ms"] = first.value_or(0.0);
}

// The families the frame's triangles are counted by (see count_families): the ground
// (terrain, shore), the grass, the den and nest birds, what is drawn in the lantern plants' two materials
// (the plants, the ground cover, the landmarks' cords and lanterns, the cairns), the rest.
enum class Family : std::uint8_t { Terrain, Shore, Grass, Birds, Life, Rest };
constexpr std::array<const char*, 6> kFamilyNames{"terrain", "shore", "grass", "birds", "life", "rest"};

// The manifest material each drawn piece was built with, by entity, taken before the look dresses them
// (a dressed piece draws a detail material made from it, a handle of its own): the build adds the
// manifest's materials first, in record order, to the scene's new store, so the build's handle of record
// i is the store's slot i. A piece drawn in another material (the grass, the life, the landmarks) has none.
using BuiltMaterials = std::map<ecs::Entity, std::size_t>;

BuiltMaterials built_materials(ecs::World& world) {
  const auto& records = maps::forest::manifest().materials;
  const engine::Assets& assets = world.resource<engine::Assets>();
  BuiltMaterials built;
  world.query<ecs::Entity, const engine::Mesh3d>().each([&](ecs::Entity e, const engine::Mesh3d& drawn) {
    const render::Handle<render::StandardMaterial> handle = drawn.item.material;
    const render::StandardMaterial* material = assets.materials.get(handle);
    if (!material || handle.index >= records.size()) return;
    // What the build made of that record (the terrain's albedo aside).
    const render::StandardMaterial made = maps::forest::forest_material(records[handle.index], std::nullopt);
    if (material->base_color == made.base_color && material->perceptual_roughness == made.perceptual_roughness &&
        material->emissive == made.emissive) {
      built.emplace(e, handle.index);
    }
  });
  return built;
}

Family family_of(ecs::World& world, ecs::Entity e, const engine::Mesh3d& drawn, const render::StandardMaterial* material,
                 const BuiltMaterials& built) {
  using maps::forest_look::ForestSurface;
  const ForestSurface* surface = world.get<ForestSurface>(e);
  if (surface && *surface == ForestSurface::Terrain) return Family::Terrain;
  if (surface && (*surface == ForestSurface::Rock || *surface == ForestSurface::Floor) && !drawn.item.casts_shadows) return Family::Shore;
  const render::StandardMaterial grass = maps::forest_grass::grass_material();
  const render::StandardMaterial plants = maps::forest_life::vegetation_material(), glow = maps::forest_life::glow_material();
  if (material && material->diffuse_transmission == grass.diffuse_transmission &&
      material->perceptual_roughness == grass.perceptual_roughness) {
    return Family::Grass;
  }
  const ecs::Parent* parent = world.get<ecs::Parent>(e);
  if (parent && world.get<maps::forest_dens::DenBird>(parent->entity)) return Family::Birds;
  const auto& manifest = maps::forest::manifest();
  if (const auto found = built.find(e);
      found != built.end() && manifest.materials[found->second].name.starts_with(maps::forest::BIRD_PART)) {
    return Family::Birds;
  }
  const auto like = [material](const render::StandardMaterial& m) {
    return material && material->base_color == m.base_color && material->perceptual_roughness == m.perceptual_roughness &&
           material->double_sided == m.double_sided && !material->base_color_texture;
  };
  if (like(plants) || like(glow)) return Family::Life;
  return Family::Rest;
}

// The life and the rest split further ("<group>_main_triangles"): the life into the ground cover's chunks
// (flowers, mushrooms, leaves), the lantern plants' chunks (stems, clump leaves, bulbs) and the rest of
// it (the landmarks' cords and lanterns, the cairns); the rest by the manifest's material: the crowns,
// the cedars, the trunks, limbs and roots, the ferns and sedge, the stones and ridges, the others.
constexpr std::array<const char*, 9> kGroupNames{"life_ground", "life_plants", "life_landmarks", "rest_crowns", "rest_cedars",
                                                 "rest_trunks", "rest_undergrowth", "rest_stones", "rest_other"};

std::size_t group_of(ecs::World& world, ecs::Entity e, Family family, const BuiltMaterials& built) {
  if (family == Family::Life) {
    const engine::VisibilityRange* range = world.get<engine::VisibilityRange>(e);
    const auto fades = [range](const maps::forest_trails::FadeOut& f) {
      return range && !range->use_box && range->fade_out_start == f.start && range->fade_out_end == f.end;
    };
    return fades(maps::forest_life::GROUND_FADE) ? 0 : fades(maps::forest_life::PLANT_FADE) ? 1 : 2;
  }
  const auto found = built.find(e);
  if (found == built.end()) return 8;
  const std::string& name = maps::forest::manifest().materials[found->second].name;
  const auto has = [&name](const char* word) { return name.find(word) != std::string::npos; };
  if (name.starts_with("Canopy /")) return 3;
  if (name.starts_with(maps::forest::CEDAR_PREFIX)) return 4;
  if (has("bark") || has("heartwood") || has("roots")) return 5;
  if (name.starts_with(maps::forest::FERN_PREFIX) || name.starts_with(maps::forest::SEDGE_PREFIX)) return 6;
  if (has("stone") || has("Ridge") || has("sandstone") || has("inlay")) return 7;
  return 8;
}

// One more frame, the triangles of each pass counted by family ("<family>_main_triangles" the shading,
// "<family>_prepass_triangles" and "<family>_shadow_triangles"; each item's own count,
// render::last_item_triangles), and the life's and the rest's shading triangles by group
// ("<group>_main_triangles").
void count_families(benchmark::State& state, ui_layout::StillRig& rig, ecs::World& world, const render::AssetRefs& refs,
                    const BuiltMaterials& built) {
  render::Frame frame;
  std::vector<ecs::Entity> entities;
  engine::extract_frame_into(world, frame, &entities);
  render::render_frame(rig.renderer, refs, frame, kForestSize);
  std::array<double, kGroupNames.size()> groups{};
  for (const auto& [name, pass] : {std::pair{"main", render::DrawPass::Shading}, std::pair{"prepass", render::DrawPass::Prepass},
                                   std::pair{"shadow", render::DrawPass::Shadow}}) {
    const std::vector<std::uint32_t>& drawn = render::last_item_triangles(rig.renderer, pass);
    std::array<double, kFamilyNames.size()> counts{};
    for (std::size_t i = 0; i < entities.size() && i < drawn.size(); ++i) {
      const engine::Mesh3d* mesh = world.get<engine::Mesh3d>(entities[i]);
      if (!mesh || drawn[i] == 0) continue;
      const Family family = family_of(world, entities[i], *mesh, refs.materials.get(mesh->item.material), built);
      counts[static_cast<std::size_t>(family)] += drawn[i];
      if (pass == render::DrawPass::Shading && (family == Family::Life || family == Family::Rest)) {
        groups[group_of(world, entities[i], family, built)] += drawn[i];
      }
    }
    for (std::size_t f = 0; f < counts.size(); ++f) {
      state.counters[std::string(kFamilyNames[f]) + "_" + name + "_triangles"] = counts[f];
    }
  }
  for (std::size_t g = 0; g < groups.size(); ++g) state.counters[std::string(kGroupNames[g]) + "_main_triangles"] = groups[g];
}

// Frames of one view, its second argument 1 with the models dressed in the forest's detail materials
// as the game dresses them (0: the plain materials): "first_ms" the first (its uploads, the meshes'
// levels of detail made on the way), "median_ms" the median whole frame (waited for), "work_ms" the
// median processor time of the whole process in a frame (the rasteriser's threads too), "extract_ms" the
// median extraction of the frame from the world, "draws" and "triangles" (scene, shadow and prepass) of
// a frame, and the mesh draws and triangles of each pass: "main_" the shading, "shadow_" the cascades,
// "prepass_" the depth, "shadow_kept" the shadow map layers a frame kept as the one before drew them (the
// view and the world stand still); "ground_" the triangles of each pass that the ground (terrain, shore and creek)
// takes.
void BM_ForestFrame(benchmark::State& state) {
  const auto view = static_cast<std::size_t>(state.range(0));
  const bool dressed = state.range(1) != 0;
  ui_layout::StillRig* const rig = bench_maps::low_look_rig(state);
  if (!rig) return;
  ecs::App app;
  build_forest(app);
  ecs::World& world = app.world();
  maps::forest::stage_light(world, false);
  const BuiltMaterials built = built_materials(world);
  if (dressed) {
    static const maps::forest_look::ForestDetailShader detail = maps::forest_look::register_detail_shaders(rig->renderer);
    world.insert_resource(detail);
    ecs::System dress = ecs::make_system(maps::forest_look::dress);
    ecs::run_system(dress, world);
  }
  const maps::forest::ForestView& v = maps::forest::forest_views()[view];
  render::Camera camera;
  camera.projection = render::Perspective{v.fov, 0.05f, 350.0f};
  camera.fog = maps::forest::forest_distance_fog();
  camera.fxaa = true;
  const maps::forest_look::ForestSkyImages sky = maps::forest_look::make_sky_images(world.resource_mut<engine::Assets>().bypass().images);
  maps::forest_look::put_world_look(camera, sky, Quality::Low, Shadows::Low);
  const math::Transform eye = maps::forest::view_transform(v);
  world.spawn(WorldCamera{}, engine::Camera{camera}, eye, ecs::GlobalTransform{math::to_matrix(eye)});
  // The motes where the game's drift puts them at the forest stills' time (the build leaves them
  // unplaced, at scale 0).
  Settings settings;
  settings.map = MapId::LanternWilds;
  world.insert_resource(settings);
  ecs::Time time;
  time.elapsed = std::chrono::duration_cast<ecs::Duration>(std::chrono::duration<float>(map_look::STILL_TIME));
  world.insert_resource(time);
  ecs::System drift = ecs::make_system(maps::forest_life::drift);
  ecs::run_system(drift, world);
  ecs::propagate_transforms(world);
  const engine::Assets& assets = world.resource<engine::Assets>();
  const render::AssetRefs refs{assets.meshes, assets.images, assets.materials};
  const auto first = std::chrono::steady_clock::now();
  render::render_frame(rig->renderer, refs, engine::extract_frame(world), kForestSize);
  render::read_pixels(rig->renderer);
  state.counters["first_ms"] = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - first).count();
  std::vector<double> frames, work, extract;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const double work_start = bench_maps::process_ms();
    const render::Frame frame = engine::extract_frame(world);
    extract.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    render::render_frame(rig->renderer, refs, frame, kForestSize);
    render::Pixels pixels = render::read_pixels(rig->renderer);
    benchmark::DoNotOptimize(pixels);
    frames.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    work.push_back(bench_maps::process_ms() - work_start);
  }
  state.counters["median_ms"] = median(frames);
  state.counters["work_ms"] = median(work);
  state.counters["extract_ms"] = median(extract);
  state.counters["draws"] = render::last_draw_calls(rig->renderer);
  state.counters["triangles"] = static_cast<double>(render::last_triangles(rig->renderer));
  state.counters["shadow_kept"] = render::last_kept_shadow_layers(rig->renderer);
  for (const auto& [name, pass] : {std::pair{"main", render::DrawPass::Shading}, std::pair{"shadow", render::DrawPass::Shadow},
                                   std::pair{"prepass", render::DrawPass::Prepass}}) {
    const render::PassCount count = render::last_pass_count(rig->renderer, pass);
    state.counters[std::string(name) + "_draws"] = count.draws;
    state.counters[std::string(name) + "_triangles"] = static_cast<double>(count.triangles);
  }
  // Then a few frames timed stage by stage ("<stage>_ms", medians), each stage waited for at its end.
  std::vector<double> readback;
  bench_maps::stage_medians(state, rig->renderer, kStageFrames, [&] {
    render::render_frame(rig->renderer, refs, engine::extract_frame(world), kForestSize);
    const auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(render::read_pixels(rig->renderer));
    readback.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  });
  state.counters["readback_ms"] = median(readback);
  count_families(state, *rig, world, refs, built);
  // The same frame once more without the ground (the pieces drawn last, the terrain and the creek's water,
  // and the shore's cells, its stone and litter lying flat, casting no shadow): what is left is the rest's.
  std::vector<ecs::Entity> ground;
  world.query<ecs::Entity, const engine::Mesh3d>().each([&](ecs::Entity e, const engine::Mesh3d& d) {
    if (d.item.drawn_last) ground.push_back(e);
  });
  using maps::forest_look::ForestSurface;
  world.query<ecs::Entity, const engine::Mesh3d, const ForestSurface>().each(
      [&](ecs::Entity e, const engine::Mesh3d& d, const ForestSurface& surface) {
        if (!d.item.drawn_last && !d.item.casts_shadows && (surface == ForestSurface::Rock || surface == ForestSurface::Floor)) {
          ground.push_back(e);
        }
      });
  for (const ecs::Entity e : ground) world.insert(e, engine::Visibility::Hidden);
  render::render_frame(rig->renderer, refs, engine::extract_frame(world), kForestSize);
  for (const auto& [name, pass] : {std::pair{"main", render::DrawPass::Shading}, std::pair{"shadow", render::DrawPass::Shadow},
                                   std::pair{"prepass", render::DrawPass::Prepass}}) {
    const auto rest = static_cast<double>(render::last_pass_count(rig->renderer, pass).triangles);
    state.counters[std::string("ground_") + name + "_triangles"] = state.counters[std::string(name) + "_triangles"] - rest;
  }
  state.SetLabel(std::string(v.name) + (dressed ? " LOW dressed" : " LOW"));
}

// The forest's per-frame look work on the 90 motes: each placed and sized, and the lanterns' pulse.
void BM_ForestMotes(benchmark::State& state) {
  float t = 0.0f;
  for (auto _ : state) {
    for (std::uint32_t i = 0; i < maps::forest_life::MOTE_COUNT; ++i) {
      benchmark::DoNotOptimize(maps::forest_life::mote_pose(i, t, glm::vec3(-10.0f, 3.0f, 58.0f), 1.0f));
    }
    benchmark::DoNotOptimize(maps::forest_life::breath(t));
    t += 0.016f;
  }
}



BENCHMARK(BM_ForestBuild)->Unit(benchmark::kMillisecond)->Iterations(4);
BENCHMARK(BM_ForestFrame)
    ->ArgsProduct({benchmark::CreateDenseRange(0, kFrameViews - 1, 1), {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0)
    ->UseRealTime();
BENCHMARK(BM_ForestMotes)->Unit(benchmark::kMicrosecond);

}  // namespace
