// The studio, the portrait cards and the panels, built once; and the showcase's place in the app.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <glm/gtc/quaternion.hpp>

#include "base/math/transform.h"
#include "client/showcase/showcase.h"
#include "client/ui/widgets.h"
#include "client/view/records.h"
#include "engine/ecs/hierarchy.h"
#include "engine/engine/engine.h"
#include "engine/render/image_decode.h"
#include "engine/render/mesh.h"
#include "engine/ui_layout/node.h"

namespace showcase::portraits {

// Each use declares the first and end symbols of one embedded picture and an accessor that spans
// the bytes between them. The length comes from the two addresses, so a portrait can change size
// with no edit here.
#define VANTOR_PORTRAIT(name)                                   \
  extern "C" const std::uint8_t vantor_embedded_##name[];       \
  extern "C" const std::uint8_t vantor_embedded_##name##_end[]; \
  inline std::span<const std::uint8_t> name() { return {vantor_embedded_##name, vantor_embedded_##name##_end}; }
VANTOR_PORTRAIT(portrait_vanguard) VANTOR_PORTRAIT(portrait_canopy) VANTOR_PORTRAIT(portrait_glacier)
VANTOR_PORTRAIT(portrait_nightfall) VANTOR_PORTRAIT(portrait_freight) VANTOR_PORTRAIT(portrait_heirloom)
VANTOR_PORTRAIT(portrait_wraith) VANTOR_PORTRAIT(portrait_arctic)
#undef VANTOR_PORTRAIT

}  // namespace showcase::portraits

namespace actors::showcase {
namespace {

using render::Color;

// The shape, 960 / 640 = 1.5, has to stay equal to PICTURE_SHAPE in turntable.cpp, which sizes the
// viewport node; if the two differ, the picture and its viewport no longer have the same
// proportions.
constexpr glm::uvec2 PICTURE_SIZE{640, 960};
constexpr render::RenderLayers STUDIO_LAYERS = 1u << STUDIO_LAYER;
constexpr float FLOOR = -400.0f;
constexpr float FIELD_OF_VIEW = 0.48869219f;  // 28 degrees
// Both points are absolute heights, not offsets from FLOOR: the camera stands 1 m above the floor
// and looks at a point 0.1 m lower on the turning axis. Moving the floor means moving these too.
constexpr glm::vec3 CAMERA_AT(0.0f, -399.0f, -4.4f), CAMERA_LOOKS_AT(0.0f, -399.1f, 0.0f);
constexpr float DEFAULT_YAW = -0.45f, DEFAULT_SPIN = 0.45f;
constexpr char CHECK_YAW_VARIABLE[] = "SKINS_CHECK_YAW";
constexpr std::uint32_t RING_SEGMENTS = 96;
constexpr float DISC_RADIUS = 0.58f;
// Lifts the rings 2 mm off the disc. The outer ring ends at the disc's own radius and both lie
// over it, so at equal height the surfaces would fight for the same depth.
constexpr float RING_LIFT = 0.002f;
constexpr glm::vec3 RING_GLOW(0.1f, 0.62f, 0.58f);
constexpr float RING_GLOW_SCALE = 2.4f, INNER_RING_SHARE = 0.9f;
// (inner, outer) radii of the outer and the inner ring.
constexpr std::array<std::array<float, 2>, 2> RINGS = {{{0.556f, 0.58f}, {0.4126f, 0.4176f}}};

struct StudioLightRow {
  glm::vec3 colour;  // sRGB
  float lux;
  glm::vec3 from;    // looking toward the origin
};
constexpr StudioLightRow LIGHTS[] = {
    {{1.0f, 0.95f, 0.88f}, 10000.0f, {-2.0f, 3.0f, -3.0f}},  // key
    {{0.7f, 0.86f, 1.0f}, 7000.0f, {2.5f, 2.0f, 3.0f}},      // fill
    {{0.9f, 0.93f, 1.0f}, 2500.0f, {3.0f, 0.6f, -2.0f}},     // rim
};

const Color PANEL_BACKGROUND = ui::rgba(0.012f, 0.031f, 0.043f, 0.92f);
const Color PANEL_BORDER = ui::rgba(0.24f, 0.82f, 0.78f, 0.45f);
constexpr float INFO_PADDING = 12.0f, IMAGE_PADDING = 10.0f, PANEL_RADIUS = 3.0f;

// The UI ids of the studio's picture and of the portrait cards.
constexpr std::uint64_t SHOWCASE_IDS = 0x5348'4F57'4341'5345ull;  // "SHOWCASE"
ui_layout::ImageId picture_id() { return {SHOWCASE_IDS, 0}; }
// Index 0 belongs to the studio's picture, so the cards start at 1: outfit 0 has index 1, outfit 7
// has index 8.
ui_layout::ImageId card_id(std::size_t outfit) { return {SHOWCASE_IDS, 1 + outfit}; }

// Indexed by outfit, in the order of outfit::OUTFIT_NAMES, since card_image takes the bytes and
// the name by the same index. The leading :: is needed because a plain `showcase` in here finds
// actors::showcase first.
constexpr std::array<std::span<const std::uint8_t> (*)(), OUTFIT_TILES> PORTRAITS = {
    ::showcase::portraits::portrait_vanguard, ::showcase::portraits::portrait_canopy,   ::showcase::portraits::portrait_glacier,
    ::showcase::portraits::portrait_nightfall, ::showcase::portraits::portrait_freight, ::showcase::portraits::portrait_heirloom,
    ::showcase::portraits::portrait_wraith,   ::showcase::portraits::portrait_arctic,
};

// An outfit's portrait card, or the empty handle when it does not decode.
render::StrongHandle<render::Image> card_image(render::Store<render::Image>& images, std::size_t outfit) {
  render::DecodedImage decoded = render::decode_image(PORTRAITS[outfit](), render::ImageEncoding::Srgb);
  if (!decoded.image) {
    // The name is printed with an explicit length because a string view need not end in a zero
    // byte. A portrait that fails to decode costs that one card; setup carries on with the empty
    // handle.
    std::fprintf(stderr, "%.*s portrait: %s\n", static_cast<int>(outfit::OUTFIT_NAMES[outfit].size()),
                 outfit::OUTFIT_NAMES[outfit].data(), decoded.error.c_str());
    return {};
  }
  return images.add_strong(std::move(*decoded.image));
}

// Writes the global matrix together with the local transform, so the entity is in place at once.
// The two agree because the entities placed here have no parent.
void place(ecs::World& world, ecs::Entity e, const math::Transform& t) {
  world.insert(e, t, ecs::GlobalTransform{math::to_matrix(t)}, engine::RenderLayers{STUDIO_LAYERS});
}

void spawn_studio(ecs::World& world, engine::Assets& assets, Showcase& out) {
  render::Image picture;
  picture.size = PICTURE_SIZE;
  picture.format = render::TextureFormat::Rgba8Srgb;
  picture.generate_mips = false;
  // Starts as zeroes, four bytes a pixel: 640 * 960 * 4 = 2,457,600 bytes. The first factor is
  // widened so that the product is computed in std::size_t.
  picture.data.assign(std::size_t{PICTURE_SIZE.x} * PICTURE_SIZE.y * 4, 0);
  out.picture = assets.images.add_strong(std::move(picture));

  render::Camera camera;
  camera.target = out.picture.id();
  // Stays off until `update` finds the skins screen open, so a closed screen costs no studio
  // drawing.
  camera.active = false;
  camera.order = -1;
  camera.hdr = true;
  camera.msaa_samples = 4;
  camera.projection = render::Perspective{FIELD_OF_VIEW, 0.1f, 20.0f};
  camera.grading.global.midtones_low = 0.2f;
  camera.grading.global.midtones_high = 0.7f;
  camera.grading.shadows.gamma = 0.72f;
  camera.grading.midtones.contrast = 1.1f;
  out.camera = world.spawn(engine::Camera{camera});
  place(world, out.camera, math::looking_at(CAMERA_AT, CAMERA_LOOKS_AT));

  for (const StudioLightRow& row : LIGHTS) {
    render::DirectionalLight light;
    light.color = render::srgb(row.colour.x, row.colour.y, row.colour.z);
    light.illuminance = row.lux;
    light.layers = STUDIO_LAYERS;
    light.shadows = false;
    const ecs::Entity e = world.spawn(engine::DirectionalLight{light}, StudioLight{});
    // For a directional light only the direction counts, so looking from the row's point to the
    // world's origin serves the studio 400 m below just as well. The key light, from (-2, 3, -3),
    // shines along (2, -3, 3).
    place(world, e, math::looking_at(row.from, glm::vec3(0.0f)));
  }

  render::StandardMaterial disc;
  disc.base_color = render::srgb(0.03f, 0.035f, 0.04f);
  disc.perceptual_roughness = 0.32f;
  disc.metallic = 0.6f;
  disc.reflectance = 0.5f;
  // A quarter turn about X that takes +Z to +Y, laying shapes drawn in the XY plane flat on the
  // floor, facing up.
  const glm::quat flat = glm::angleAxis(-0.5f * glm::pi<float>(), glm::vec3(1.0f, 0.0f, 0.0f));
  const auto drawn = [&](render::Mesh mesh, render::StandardMaterial material, float height) {
    const auto m = engine::add_scene_asset(assets.meshes, std::move(mesh));
    const auto mat = engine::add_scene_asset(assets.materials, std::move(material));
    const ecs::Entity e = world.spawn(engine::held_mesh3d(assets, m, mat), engine::Visibility::Inherited);
    place(world, e, math::Transform{glm::vec3(0.0f, height, 0.0f), flat, glm::vec3(1.0f)});
  };
  drawn(render::circle(DISC_RADIUS, RING_SEGMENTS), disc, FLOOR);
  for (std::size_t i = 0; i < RINGS.size(); ++i) {
    render::StandardMaterial ring;
    ring.base_color = render::kBlack;
    // The outer ring glows at (0.24, 1.488, 1.392) and the inner one at nine tenths of that. Green
    // and blue pass 1, a range the camera's HDR target can hold.
    const glm::vec3 glow = RING_GLOW * RING_GLOW_SCALE * (i == 0 ? 1.0f : INNER_RING_SHARE);
    ring.emissive = render::Color{glow.x, glow.y, glow.z, 1.0f};
    ring.perceptual_roughness = 0.5f;
    ring.metallic = 0.0f;
    drawn(render::annulus(RINGS[i][0], RINGS[i][1], RING_SEGMENTS), ring, FLOOR + RING_LIFT);
  }
  // The body scenes become children of this entity, so `update` turns whichever is on show by
  // rotating the pivot alone. It stands at floor height on the disc's axis.
  out.pivot = world.spawn(engine::Visibility::Visible);
  place(world, out.pivot, math::Transform{glm::vec3(0.0f, FLOOR, 0.0f), glm::quat(1.0f, 0.0f, 0.0f, 0.0f), glm::vec3(1.0f)});
}

ui_layout::Style panel_style(float padding) {
  ui_layout::Style s;
  s.direction = ui_layout::Direction::Column;
  s.padding = ui::all(ui::px(padding));
  s.border = ui::all(ui::px(1));
  s.shrink = 0;
  s.row_gap = ui::px(8);
  return s;
}

}  // namespace

// Accepts the text only if strtof consumes all of it and the result is finite. "1.5" gives 1.5;
// null, "", "1.5x", "nan" and "1e99", which overflows to infinity, give none.
std::optional<float> check_yaw(const char* text) {
  if (!text || !*text) return std::nullopt;
  char* end = nullptr;
  const float value = std::strtof(text, &end);
  if (end == text || *end != '\0' || !std::isfinite(value)) return std::nullopt;
  return value;
}

void setup(ecs::World& world) {
  std::optional<ecs::Entity> gun;
  std::size_t guns = 0;
  world.query<ecs::Entity, const view::GunCamera>().each([&](ecs::Entity e, const view::GunCamera&) {
    gun = e;
    ++guns;
  });
  // Nothing has been created before this point, so returning is harmless: install runs setup again
  // each update until Showcase exists. More than one gun camera also waits, as the panels may need
  // a single one to target.
  if (guns != 1 || !world.has_resource<engine::Assets>()) return;
  Showcase out;
  engine::Assets& assets = world.resource_mut<engine::Assets>().write();
  spawn_studio(world, assets, out);
  world.init_resource<ui_layout::ImageIds>();
  auto& ids = world.resource_mut<ui_layout::ImageIds>().write().images;
  ids[picture_id()] = out.picture.id();
  std::array<ui_layout::ImageId, OUTFIT_TILES> cards;
  for (std::size_t i = 0; i < OUTFIT_TILES; ++i) {
    out.cards[i] = card_image(assets.images, i);
    cards[i] = card_id(i);
    // A card without a picture leaves its id out of the map, while the id itself is still handed
    // to the panel's children.
    if (out.cards[i]) ids[cards[i]] = out.cards[i].id();
  }

  ecs::CommandQueue queue;
  ecs::Commands commands(world, queue);
  const auto root = [&](float padding) {
    return commands.spawn(ui_layout::Node{panel_style(padding)}, ui_layout::Background{PANEL_BACKGROUND},
                          ui_layout::BorderColor{PANEL_BORDER}, ui_layout::CornerRadius{PANEL_RADIUS}, ui::ReadingPanel{});
  };
  ecs::EntityCommands info = root(INFO_PADDING);
  out.info_panel = info.id();
  info.with_children([&](ecs::ChildBuilder& b) { setup_children(b, cards, out.places); });
  ecs::EntityCommands image = root(IMAGE_PADDING);
  out.image_panel = image.id();
  image.with_children([&](ecs::ChildBuilder& b) { scene_children(b, picture_id(), out.viewport); });
  // The panels' ids are known as soon as they are queued, but the entities are built here. This
  // must come before they are given a parent or a target camera below.
  queue.apply(world);

  std::vector<ecs::Entity> rows;
  world.query<ecs::Entity, const ui::MenuRow>().each([&](ecs::Entity e, const ui::MenuRow&) { rows.push_back(e); });
  // With exactly one menu row the panels become its children. With none or several they stay roots
  // and are laid out for the gun camera instead.
  for (const ecs::Entity panel : {out.info_panel, out.image_panel}) {
    if (rows.size() == 1) world.set_parent(panel, rows[0]);
    else world.insert(panel, ui_layout::TargetCamera{*gun});
  }

  const std::optional<float> fixed = check_yaw(std::getenv(CHECK_YAW_VARIABLE));
  // A fixed yaw also stops the spin, so a value of 1.2 holds the figure at 1.2 radians. Otherwise
  // it starts at -0.45 and turns at 0.45 radians a second, a full turn in about 14 seconds.
  out.yaw = out.start_yaw = fixed.value_or(DEFAULT_YAW);
  out.spin = fixed ? 0.0f : DEFAULT_SPIN;
  // Inserted last, once every entity and handle in it is set: its presence stops further setup
  // runs and lets the per-frame systems start.
  world.insert_resource(std::move(out));
}

void install(ecs::App& app, bool ignore_pointer) {
  if (ignore_pointer) app.insert_resource(IgnorePointer{});
  app.init_resource<TurntablePainted>();
  app.add_systems(ecs::Update, ecs::systems(setup).run_if(ecs::resource_absent<Showcase>()));
  // The chain keeps `update` first, because the later systems work from the bodies and the choice
  // it leaves in Showcase for this frame.
  app.add_systems(ecs::Update, ecs::systems(update, update_roster, update_decal_tiles, wear_decal)
                                   .chain()
                                   .after(&setup)
                                   .run_if(ecs::resource_exists<Showcase>()));
}

}  // namespace actors::showcase
