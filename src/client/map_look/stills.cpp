/*
 * Draws map scenes into pixels outside the play loop and compares such pictures. draw_still builds
 * a map in an App of its own, updates it until its models are dressed, then adds a sun and one
 * camera. The forest path starts with prepare_forest, whose shaders go through forest_still into
 * stage_forest; there the game's look systems run once at a fixed time under the game's two
 * cameras. Both paths end by reading back the pixels, the triangle count and the errors added to
 * the shared renderer's list during the draw.
 */
#include "client/map_look/stills.h"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>
#include <fstream>
#include <iterator>
#include <string_view>

#include <glm/gtc/quaternion.hpp>

#include "base/fatal/fatal.h"
#include "client/forest_look/look.h"
#include "client/maps/forest.h"
#include "client/maps/forest_dens.h"
#include "client/maps/forest_life.h"
#include "client/maps/models.h"
#include "client/maps/scene.h"
#include "client/midnight/environment.h"
#include "client/tonemap/single_tonemap.h"
#include "client/view/records.h"
#include "engine/ecs/hierarchy.h"
#include "engine/engine/engine.h"
#include "engine/render/image_decode.h"

namespace map_look {
namespace {

// The light of the stills: the game's afternoon sun and a sky-blue clear colour.
void stage(ecs::World& world, const math::Transform& eye) {
  world.insert_resource(engine::ClearColor{render::srgb(0.62f, 0.74f, 0.82f)});
  world.insert_resource(engine::AmbientLight{render::kWhite, 400.0f});
  render::DirectionalLight sun;
  sun.illuminance = 19000.0f;
  sun.shadows = true;
  // The right-hand turn applies first: -0.45 rad about Y, then -0.85 rad about X. Swapping the two
  // gives another sun direction.
  const math::Transform sun_at{glm::vec3(0.0f),
                               glm::angleAxis(-0.85f, glm::vec3(1, 0, 0)) * glm::angleAxis(-0.45f, glm::vec3(0, 1, 0)),
                               glm::vec3(1.0f)};
  // The global transform is written by hand, here and for the camera, because draw_still calls
  // this after its last app.update and propagates no transforms before extract_frame.
  world.spawn(engine::DirectionalLight{sun}, sun_at, ecs::GlobalTransform{math::to_matrix(sun_at)});
  render::Camera camera;
  camera.projection = render::Perspective{1.0f, 0.05f, 800.0f};
  world.spawn(engine::Camera{camera}, eye, ecs::GlobalTransform{math::to_matrix(eye)});
}

bool finite(glm::vec2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }
bool finite(glm::vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
bool finite(glm::vec4 v) { return finite(glm::vec3(v)) && std::isfinite(v.w); }
bool finite(const render::Color& c) { return std::isfinite(c.r) && std::isfinite(c.g) && std::isfinite(c.b) && std::isfinite(c.a); }

// Counts attributes, not components: a position with two NaN coordinates adds one. Indices are not
// looked at.
std::size_t count_non_finite(const render::Mesh& mesh) {
  std::size_t n = 0;
  for (const glm::vec3& p : mesh.positions) n += !finite(p);
  for (const glm::vec3& v : mesh.normals) n += !finite(v);
  for (const glm::vec2& v : mesh.uv0) n += !finite(v);
  for (const glm::vec4& v : mesh.tangents) n += !finite(v);
  return n;
}

std::size_t count_non_finite(const render::StandardMaterial& m) {
  // A colour or a transform column counts once however many of its components are bad, so one
  // material adds at most 2 + 4 + 3 = 9.
  std::size_t n = !finite(m.base_color) + !finite(m.emissive);
  for (const float v : {m.perceptual_roughness, m.metallic, m.reflectance, m.depth_bias}) n += !std::isfinite(v);
  for (int c = 0; c < 3; ++c) n += !finite(m.uv_transform[c]);
  return n;
}

// Runs frames until the map model (where the map has one) is loaded and dressed; false after 30 s.
bool dress_models(ecs::App& app) {
  // The steady clock keeps the limit at 30 s even if the system time is changed meanwhile.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < until) {
    app.update();
    ecs::World& world = app.world();
    const bool loading = world.query<const maps::kit::MapKit, ecs::Without<gltf::SceneSpawned>>().count() > 0;
    const bool dressing = world.query<const gltf::MaterialName, ecs::Without<maps::kit::Dressed>>().count() > 0;
    // Both counts must be zero in the same frame: a spawned model no longer counts as loading
    // while its named materials may still wait for their dressing. A map with neither passes after
    // the first update.
    if (!loading && !dressing) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

// The forest stills' settings: lantern_wilds under a shadow setting, anti-aliasing and reflections LOW.
constexpr Quality FOREST_ANTI_ALIASING = Quality::Low;
// The game's cameras' planes on lantern_wilds (the world camera's field is the view's; its far plane is
// the one the play camera gives every map but the courtyard) and the weapon camera's field.
constexpr float GAME_NEAR = 0.05f;
constexpr float GAME_FAR = 550.0f;
// In radians: a quarter of pi, 45°.
constexpr float GUN_FOV = 0.7853982f;
constexpr float GUN_NEAR = 0.01f;
constexpr float GUN_FAR = 10.0f;
// The view drawn again at HIGH: the start toward the halo.
constexpr std::size_t FOREST_HIGH_VIEW = 0;

// The close-ups and the names of their stills.
struct CloseUpRow {
  ForestCloseUp kind;
  std::string_view name;
};
// forest_stills makes one still from each row, and forest_still_name looks its name up here. A new
// close-up therefore needs a row here and a case in forest_still_camera; lacking either, the
// program ends as soon as the missing one is asked for.
constexpr CloseUpRow CLOSE_UPS[] = {
    {ForestCloseUp::DenBird, "den0-bird"},
    {ForestCloseUp::DenFloor, "den0-floor"},
};
// The bird close-up's eye in the bird's frame (head toward -z, its right wing +x, its back +y), in
// metres: ahead of it, off its right wing and a little above, so that the head, beak, both wings and
// the tail show; and its field.
constexpr glm::vec3 BIRD_EYE{1.4f, 1.5f, -1.2f};
// In radians, about 23°: a narrow field.
constexpr float BIRD_FOV = 0.4f;
// The floor close-up looks at the middle of the pebbles within this reach of one another (metres), from
// this far back from the sun's side and up over the floor, with its field.
constexpr float PEBBLE_REACH = 1.5f;
constexpr float FLOOR_EYE_BACK = 0.8f;
// With 0.8 m back and 1.0 m up, the eye is about 1.28 m from the middle and looks down at about
// 51°.
constexpr float FLOOR_EYE_UP = 1.0f;
constexpr float FLOOR_FOV = 1.0f;

const CloseUpRow& close_up_row(ForestCloseUp kind) {
  for (const CloseUpRow& row : CLOSE_UPS) {
    if (row.kind == kind) return row;
  }
  fatal::end("forest still", "a close-up without a row");
}

// The middle of the close-up den's pebbles that stand out of the floor's lifted skin (it covers most of
// the small ones) within reach of the one with the most of them, on the ground.
glm::vec3 pebbles_middle() {
  const std::vector<glm::vec2> shown = standing_pebbles();
  if (shown.empty()) fatal::end("forest still", "den " + std::to_string(CLOSE_UP_DEN) + " has no pebble out of its floor");
  glm::vec2 best{0.0f};
  std::size_t most = 0;
  // Tries each pebble as a centre and averages the pebbles in its reach. For pebbles at x = 0, 1
  // and 2 on one line, the outer two reach two pebbles each and the middle one reaches all three,
  // so the result is x = 1.
  for (const glm::vec2 at : shown) {
    glm::vec2 sum{0.0f};
    std::size_t near = 0;
    for (const glm::vec2 other : shown) {
      // A pebble is at distance 0 from itself and so passes this test; near is at least 1 and the
      // division below never meets a zero.
      if (glm::distance(at, other) > PEBBLE_REACH) continue;
      sum += other;
      ++near;
    }
    // The strict comparison keeps the first of equally crowded centres, so the same layout gives
    // the same picture.
    if (near > most) {
      most = near;
      best = sum / static_cast<float>(near);
    }
  }
  // The flat points hold x and z, so best.y is the world's z; the height comes from the ground
  // under the averaged point, not from a pebble.
  return {best.x, maps::forest_life::ground_height(best.x, best.y), best.y};
}

Settings forest_settings(Shadows shadows) {
  Settings settings;
  settings.map = MapId::LanternWilds;
  settings.shadows = shadows;
  settings.anti_aliasing = FOREST_ANTI_ALIASING;
  settings.reflections = Quality::Low;
  return settings;
}

// The game's two cameras, as the play set-up spawns them, at the view: the world camera (the view's
// field, the game's near and far planes and a distance fog for the forest's light to set) and the weapon
// camera over it, which carries the picture out.
void spawn_game_cameras(ecs::World& world, const StillCamera& at) {
  const math::Transform& eye = at.eye;
  render::Camera scene;
  scene.order = 0;
  scene.projection = render::Perspective{at.fov, GAME_NEAR, GAME_FAR};
  scene.fog = render::DistanceFog{};
  world.spawn(WorldCamera{}, engine::Camera{scene}, engine::RenderLayers{WORLD_LAYER}, eye, ecs::GlobalTransform{math::to_matrix(eye)});
  render::Camera gun;
  gun.order = 1;
  // Order 1 draws after the world camera's 0. Clearing here would wipe the world's picture from
  // under the weapon layer.
  gun.clear = render::ClearMode::None;
  gun.projection = render::Perspective{GUN_FOV, GUN_NEAR, GUN_FAR};
  world.spawn(GunCamera{}, engine::Camera{gun}, engine::RenderLayers{WEAPON_LAYER}, eye, ecs::GlobalTransform{math::to_matrix(eye)});
}

}  // namespace

std::vector<glm::vec2> standing_pebbles() {
  const maps::forest_dens::DenLayout& layout = maps::forest_dens::den_layout();
  const maps::forest_dens::Den& den = layout.dens.at(CLOSE_UP_DEN);
  std::vector<glm::vec2> out;
  for (const maps::forest_dens::DenPebble& p : layout.pebbles) {
    if (p.den != CLOSE_UP_DEN || p.on_patch) continue;
    // The height of the pebble's top over the ground. If a quarter were sunk, a pebble of size
    // 0.08 would reach 0.06 and be kept only where the floor is lifted by less than that; an equal
    // height is left out.
    const float top = (1.0f - maps::forest_dens::PEBBLE_SUNK) * p.size;
    if (top > maps::forest_dens::floor_lift(p.x, p.z, maps::forest_dens::den_edge(den, CLOSE_UP_DEN, p.x, p.z))) out.emplace_back(p.x, p.z);
  }
  return out;
}

Still draw_still(render::Renderer& renderer, MapId map, bool classic, const math::Transform& eye, glm::uvec2 size) {
  ecs::App app;
  app.insert_resource(engine::Assets{});
  maps::kit::install(app);
  {
    // Commands only record. The scene's entities exist once the queue is applied, which has to
    // come before the updates in dress_models that load and dress them.
    ecs::CommandQueue queue;
    ecs::Commands commands(app.world(), queue);
    maps::build_map_scene(commands, *app.world().resource_mut<engine::Assets>(), classic, map);
    queue.apply(app.world());
  }
  Still still;
  // A timeout does not stop the still: it is drawn as far as it got, and models_dressed is false
  // for the caller to check.
  still.models_dressed = dress_models(app);
  const engine::Assets& assets = app.world().resource<engine::Assets>();
  stage(app.world(), eye);
  // Goes by drawn entity, not by asset: a mesh shared by ten entities adds its bad values ten
  // times. Hidden entities count toward non_finite but not toward held_triangles.
  app.world().query<const engine::Mesh3d>().each([&](const engine::Mesh3d& drawn) {
    if (const render::Mesh* mesh = assets.meshes.get(drawn.item.mesh)) {
      still.non_finite += count_non_finite(*mesh);
      // Three indices make a triangle, or three positions where the mesh has no indices: 36
      // indices give 12, 6 bare positions give 2.
      if (drawn.visible) still.held_triangles += (mesh->indices.empty() ? mesh->positions.size() : mesh->indices.size()) / 3;
    }
    if (const render::StandardMaterial* m = assets.materials.get(drawn.item.material)) still.non_finite += count_non_finite(*m);
  });
  // The renderer's error list outlives a single still, so its length is noted just before the draw
  // to tell this still's errors from earlier ones.
  const std::size_t errors_before = render::renderer_errors(renderer).size();
  const render::Frame frame = engine::extract_frame(app.world());
  render::render_frame(renderer, {assets.meshes, assets.images, assets.materials}, frame, size);
  still.pixels = render::read_pixels(renderer);
  still.submitted_triangles = render::last_pass_count(renderer, render::DrawPass::Shading).triangles;
  const std::vector<std::string> errors = render::renderer_errors(renderer);
  // Keeps what was added since: 2 before and 5 after leave the last three. Should the list have
  // become shorter, the min puts the start at its end and the result is empty instead of a range
  // past the end.
  still.renderer_errors.assign(errors.begin() + static_cast<std::ptrdiff_t>(std::min(errors_before, errors.size())), errors.end());
  return still;
}

std::optional<ForestShaders> prepare_forest(render::Renderer& renderer) {
  // When the table is not accepted, no shaders are registered and the caller gets nothing to pass
  // on to forest_still.
  if (!render::set_tonemap_lut(renderer, tonemap::lut_image())) return std::nullopt;
  return ForestShaders{maps::forest_look::register_detail_shaders(renderer)};
}

std::span<const ForestStill> forest_stills() {
  // Built on the first call and kept until the program ends, so the returned span stays valid. The
  // order is each view at LOW, the one view at HIGH, then the close-ups: four views would give 4 +
  // 1 + 2 = 7 stills.
  static const std::vector<ForestStill> stills = [] {
    std::vector<ForestStill> all;
    for (std::size_t v = 0; v < maps::forest::forest_views().size(); ++v) all.push_back({v, Shadows::Low});
    all.push_back({FOREST_HIGH_VIEW, Shadows::High});
    // The 0 only fills the view field; the camera and the name of a close-up do not use it.
    for (const CloseUpRow& row : CLOSE_UPS) all.push_back({0, Shadows::Low, row.kind});
    return all;
  }();
  return stills;
}

StillCamera forest_still_camera(const ForestStill& shown) {
  switch (shown.close_up) {
    case ForestCloseUp::None: {
      // The view is not range-checked here, so it must be below the number of forest views, as it
      // is in the stills of forest_stills.
      const maps::forest::ForestView& v = maps::forest::forest_views()[shown.view];
      return {maps::forest::view_transform(v), v.fov};
    }
    case ForestCloseUp::DenBird: {
      const maps::forest_dens::Den& den = maps::forest_dens::den_layout().dens.at(CLOSE_UP_DEN);
      // Asks for the pose at STILL_TIME, the same time stage_forest puts on the world's clock, so
      // that the camera aims at the bird's place in the still.
      const maps::forest_dens::BirdPose bird = maps::forest_dens::bird_pose(den, CLOSE_UP_DEN, CLOSE_UP_BIRD, STILL_TIME);
      // The offset is turned with the bird, so the picture shows the same side of it whichever way
      // it faces.
      return {math::looking_at(bird.position + bird.rotation * BIRD_EYE, bird.position), BIRD_FOV};
    }
    case ForestCloseUp::DenFloor: {
      const glm::vec3 middle = pebbles_middle();
      const glm::vec3 sun = maps::forest_look::sun_direction();
      // Only the level part of the sun's direction is used, scaled to length 1; it must not be
      // zero, so the sun may not stand straight overhead. With (0.6, 0.8) the eye is 0.48 m along
      // x and 0.64 m along z from the middle.
      const glm::vec2 toward = glm::normalize(glm::vec2(sun.x, sun.z));
      const glm::vec3 eye = middle + glm::vec3(FLOOR_EYE_BACK * toward.x, FLOOR_EYE_UP, FLOOR_EYE_BACK * toward.y);
      return {math::looking_at(eye, middle), FLOOR_FOV};
    }
  }
  fatal::end("forest still", "an unknown close-up");
}

std::unique_ptr<ForestStage> stage_forest(const ForestShaders& shaders, const ForestStill& shown) {
  auto stage = std::make_unique<ForestStage>();
  ecs::World& world = stage->world;
  world.insert_resource(forest_settings(shown.shadows));
  world.insert_resource(engine::Assets{});
  world.insert_resource(engine::ClearColor{});
  world.insert_resource(engine::AmbientLight{});
  world.insert_resource(engine::DirectionalLightShadowMap{});
  world.insert_resource(shaders.detail);
  ecs::Time time;
  // A fixed time instead of the running clock, so that stills drawn on different runs show the
  // same moment.
  time.elapsed = std::chrono::duration_cast<ecs::Duration>(std::chrono::duration<float>(STILL_TIME));
  world.insert_resource(time);
  {
    ecs::CommandQueue queue;
    ecs::Commands commands(world, queue);
    // The true asks for the classic theme, the one lantern_wilds shows whatever the theme flag
    // says.
    maps::build_map_scene(commands, world.resource_mut<engine::Assets>().bypass(), true, MapId::LanternWilds);
    queue.apply(world);
  }
  spawn_game_cameras(world, forest_still_camera(shown));
  // The game's order: the start-up lights; the night city's look, then the forest's light and fog and the
  // cameras' look over it; the dressing and the forest's life; the one tonemapping.
  stage->systems.push_back(ecs::make_system(midnight::spawn_lights));
  stage->systems.push_back(ecs::make_system(midnight::environment));
  stage->systems.push_back(ecs::make_system(maps::forest::environment));
  stage->systems.push_back(ecs::make_system(maps::forest_look::camera_look));
  stage->systems.push_back(ecs::make_system(maps::forest_look::dress));
  stage->systems.push_back(ecs::make_system(maps::forest_life::breathe));
  stage->systems.push_back(ecs::make_system(maps::forest_life::drift));
  stage->systems.push_back(ecs::make_system(maps::forest_dens::flock));
  stage->systems.push_back(ecs::make_system(tonemap::single_tonemap));
  // One pass in the order of the list stands for a single game frame; nothing gets a second try. A
  // surface left undressed by it shows up in forest_still as models_dressed being false.
  for (ecs::System& s : stage->systems) ecs::run_system(s, world);
  // Comes after the systems, so that the places they set reach the global transforms before the
  // frame is extracted.
  ecs::propagate_transforms(world);
  return stage;
}

Still forest_still(render::Renderer& renderer, const ForestShaders& shaders, const ForestStill& shown, glm::uvec2 size) {
  const std::unique_ptr<ForestStage> stage = stage_forest(shaders, shown);
  ecs::World& world = stage->world;
  // These three settings belong to the renderer, not to the stage, so every forest still sets them
  // anew. draw_still sets none of them.
  render::set_anisotropy_limit(renderer, tonemap::anisotropy_limit(FOREST_ANTI_ALIASING));
  render::set_mip_blending(renderer, tonemap::mip_blending(FOREST_ANTI_ALIASING));
  // Set for both cases, not just switched on for LOW: the HIGH still follows LOW ones in
  // forest_stills and must not keep their setting.
  render::set_shadow_one_tap(renderer, shown.shadows == Shadows::Low);

  Still still;
  // There is no waiting loop as in draw_still; this only reports what the single pass did. The
  // counts non_finite and held_triangles are not filled in on this path.
  still.models_dressed =
      world.query<const maps::forest_look::ForestSurface, ecs::Without<maps::forest_look::ForestDressed>>().count() == 0;
  const engine::Assets& assets = world.resource<engine::Assets>();
  const std::size_t errors_before = render::renderer_errors(renderer).size();
  render::render_frame(renderer, {assets.meshes, assets.images, assets.materials}, engine::extract_frame(world), size);
  still.pixels = render::read_pixels(renderer);
  still.submitted_triangles = render::last_pass_count(renderer, render::DrawPass::Shading).triangles;
  const std::vector<std::string> errors = render::renderer_errors(renderer);
  still.renderer_errors.assign(errors.begin() + static_cast<std::ptrdiff_t>(std::min(errors_before, errors.size())), errors.end());
  return still;
}

std::string forest_still_name(const ForestStill& still) {
  // Shadows are not part of a close-up's name, so a LOW and a HIGH still of the same close-up
  // would share one file name; forest_stills lists them at LOW only.
  if (still.close_up != ForestCloseUp::None) {
    return std::string(maps::slug(MapId::LanternWilds)) + "-" + std::string(close_up_row(still.close_up).name) + ".png";
  }
  return std::string(maps::slug(MapId::LanternWilds)) + "-" + std::string(maps::forest::forest_views()[still.view].name) +
         (still.shadows == Shadows::High ? "-high.png" : ".png");
}

Still overview_still(render::Renderer& renderer, MapId map, bool classic) {
  return draw_still(renderer, map, classic, maps::overview_camera(map));
}

std::string still_name(MapId map, bool classic) { return std::string(maps::slug(map)) + (classic ? "-classic.png" : "-future.png"); }

render::Pixels half_size(const render::Pixels& in) {
  render::Pixels out;
  // Whole division: an odd last column or row is dropped, so 5 x 3 becomes 2 x 1.
  out.size = in.size / 2u;
  out.rgba.resize(static_cast<std::size_t>(out.size.x) * out.size.y * 4);
  for (std::uint32_t y = 0; y < out.size.y; ++y) {
    for (std::uint32_t x = 0; x < out.size.x; ++x) {
      for (int c = 0; c < 4; ++c) {
        unsigned sum = 0;
        for (std::uint32_t dy = 0; dy < 2; ++dy) {
          // Pixel (1, 0) of the result reads columns 2 and 3 of rows 0 and 1.
          for (std::uint32_t dx = 0; dx < 2; ++dx) sum += in.rgba[4 * ((static_cast<std::size_t>(2 * y + dy)) * in.size.x + 2 * x + dx) + c];
        }
        // Adding 2 rounds to the nearest value, halves up: 1, 2, 2, 2 sum to 7 and give 2. Four
        // times 255 gives 255, so the byte cannot overflow. The stored bytes are averaged as they
        // are, alpha included.
        out.rgba[4 * (static_cast<std::size_t>(y) * out.size.x + x) + c] = static_cast<std::uint8_t>((sum + 2) / 4);
      }
    }
  }
  return out;
}

Difference compare(const render::Pixels& a, const render::Pixels& b) {
  Difference d;
  d.same_size = a.size == b.size && a.rgba.size() == b.rgba.size();
  // Pictures of unequal size, or empty ones, return with the other fields at their defaults, so
  // same_size has to be read before the figures.
  if (!d.same_size || a.rgba.empty()) return d;
  const std::size_t pixels = a.rgba.size() / 4;
  double total = 0.0;
  std::size_t off = 0;
  for (std::size_t i = 0; i < pixels; ++i) {
    int worst = 0;
    // Red, green and blue only; a difference in alpha goes unnoticed.
    for (int c = 0; c < 3; ++c) {
      const int diff = std::abs(static_cast<int>(a.rgba[4 * i + c]) - static_cast<int>(b.rgba[4 * i + c]));
      total += diff;
      worst = std::max(worst, diff);
    }
    // The worst single channel decides: a difference of exactly far_off in all three does not
    // count, one more in a single channel does.
    off += worst > far_off;
  }
  // Scaled to 0 for equal and 1 for black against white. Two pixels, one of them 30 off in red
  // alone, give 30 / 1530, about 0.02.
  d.mean = total / (255.0 * 3.0 * static_cast<double>(pixels));
  d.share_off = static_cast<double>(off) / static_cast<double>(pixels);
  return d;
}

std::optional<render::Pixels> read_png(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return std::nullopt;
  const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  render::DecodedImage decoded = render::decode_image(bytes, render::ImageEncoding::Srgb);
  // Requires four bytes a pixel, since half_size and compare step through the data in fours;
  // another layout is turned down like a failed decode.
  if (!decoded.image || decoded.image->data.size() != static_cast<std::size_t>(decoded.image->size.x) * decoded.image->size.y * 4) {
    return std::nullopt;
  }
  return render::Pixels{decoded.image->size, std::move(decoded.image->data)};
}

}  // namespace map_look
