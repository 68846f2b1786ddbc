// The turntable each frame: the studio follows the skins screen, the outfit to show is chosen, its body
// is loaded (three kept), prepared, shown, turned and posed, and the panels are sized to the window.
#include <algorithm>
#include <cmath>

#include <glm/gtc/quaternion.hpp>

#include "client/actors/body.h"
#include "client/actors/paint.h"
#include "client/showcase/showcase.h"
#include "client/ui/widgets.h"
#include "client/view/records.h"
#include "engine/ecs/time.h"
#include "engine/engine/engine.h"
#include "engine/gltf/gltf.h"
#include "engine/ui_layout/node.h"

namespace actors::showcase {
namespace {

constexpr render::RenderLayers STUDIO_LAYERS = 1u << STUDIO_LAYER;
const render::Color PANEL_COLOUR = ui::rgba(0.012f, 0.031f, 0.043f, 1.0f);
constexpr float WIDE_ALPHA = 0.92f, NARROW_ALPHA = 0.78f;
constexpr float ARM_TURN = 0.45f;  // share of the arm's spread turned back toward the body
constexpr float ELBOW_BEND = 0.22f;

// The panel layout's numbers (logical pixels).
constexpr glm::vec2 REFERENCE_WINDOW{1600.0f, 900.0f};
constexpr float MIN_SCALE = 0.75f, MAX_SCALE = 2.0f;
constexpr glm::vec2 COMPACT_BELOW{1200.0f, 700.0f};
constexpr float SIDE_COMPACT = 526.0f, SIDE_WIDE = 554.0f;
constexpr glm::vec2 WIDE_LAYOUT_MARGINS{32.0f, 112.0f};
constexpr glm::vec2 MARGINS_COMPACT{24.0f, 16.0f}, MARGINS_WIDE{48.0f, 36.0f};
constexpr float MARGIN_EXTRA = 16.0f;
constexpr float INFO_MIN = 300.0f, INFO_MAX = 520.0f, INFO_GAP = 18.0f, VIEWPORT_INSET = 22.0f;
constexpr float PICTURE_SHAPE = 1.5f;  // height over width of the studio's picture

// The range check keeps a button's value from being cast to an outfit outside the catalogue; such
// a value counts as no outfit, like a button of another kind.
std::uint8_t outfit_of(const std::optional<ui::Action>& action) {
  return action && action->kind == ui::ActionKind::PickOutfit && action->value < outfit::OUTFIT_COUNT ? action->value
                                                                                                       : NO_OUTFIT;
}

// A missing view or menu resource counts as closed, so the showcase stays off until both exist.
bool active_now(const ecs::World& world) {
  const auto* view = world.get_resource<view::ViewState>();
  const auto* screen = world.get_resource<ui::MenuScreenState>();
  return view && view->menu_open && screen && screen->screen == ui::MenuScreen::Arsenal;
}

template <class T>
void write_if_differs(ecs::World& world, ecs::Entity e, const T& value) {
  ecs::Mut<T> now = world.get_mut<T>(e);
  if (!now) world.insert(e, value);
  else now.set_if_neq(value);
}

void set_display(ecs::World& world, ecs::Entity e, ui_layout::Display display) {
  ecs::Mut<ui_layout::Node> node = world.get_mut<ui_layout::Node>(e);
  if (node && node.read().style.display != display) node->style.display = display;
}

void show_panels(ecs::World& world, const Showcase& s, bool active, bool wide_layout) {
  render::Color background = PANEL_COLOUR;
  // The opaque alpha in PANEL_COLOUR is replaced here on each call: 0.92 in the wide layout, 0.78
  // otherwise.
  background.a = wide_layout ? WIDE_ALPHA : NARROW_ALPHA;
  for (const ecs::Entity panel : {s.info_panel, s.image_panel}) {
    write_if_differs(world, panel, ui_layout::Background{background});
    write_if_differs(world, panel, ui_layout::Visible{active ? ui_layout::Visibility::Inherited : ui_layout::Visibility::Hidden});
    // Hiding alone would leave the panel its space in the row; Display::None takes it out of the
    // layout as well.
    set_display(world, panel, active ? ui_layout::Display::Flex : ui_layout::Display::None);
  }
}

// Closing the screen frees the bodies and their joint slots, so reopening loads them anew.
// Clearing the focus and pointer memory makes a focus present at reopening count as a fresh
// change. The old pointer position may stay, since pointer_inside is false and entering the window
// already counts as movement.
void forget_bodies(ecs::World& world, Showcase& s) {
  for (const ShowcaseBody& body : s.bodies) world.despawn_recursive(body.scene);
  s.bodies.clear();
  s.shown.reset();
  s.last_focus.reset();
  s.pointer_inside = false;
  s.focus_newer = false;
  s.last_pointed = s.last_pressed = NO_OUTFIT;
}

Pointing pointing(ecs::World& world, const ui::UiState& ui) {
  Pointing out;
  world.query<const ui_layout::Interact, const ui::Action>().each([&](const ui_layout::Interact& i, const ui::Action& a) {
    const std::uint8_t outfit = outfit_of(a);
    if (outfit == NO_OUTFIT || i.state == ui_layout::Interaction::None) return;
    // The first matching tile wins. A pressed tile also counts as pointed, because only the None
    // state was skipped above.
    if (out.pointed == NO_OUTFIT) out.pointed = outfit;
    if (i.state == ui_layout::Interaction::Pressed && out.pressed == NO_OUTFIT) out.pressed = outfit;
  });
  const auto* input = world.get_resource<engine::Input>();
  const auto* surface = world.get_resource<ui_layout::UiSurface>();
  if (input && surface) {
    const glm::vec2 at = input->frame.mouse.position;
    if (at.x >= 0.0f && at.y >= 0.0f && at.x < surface->size.x && at.y < surface->size.y && surface->scale > 0.0f) {
      // The mouse position is in surface pixels and is divided by the scale: (1200, 600) at scale
      // 1.5 becomes (800, 400). The far edges are exclusive, and the scale is checked before the
      // division.
      out.pointer = at / surface->scale;
    }
  }
  out.focus = ui.highlight_action;
  return out;
}

void spawn_body(ecs::World& world, Showcase& s, OutfitId outfit) {
  const ecs::Entity root = world.spawn(gltf::SceneRoot{gltf::scene_path(body::model_path(outfit), 0), {}}, math::Transform{},
                                       engine::Visibility::Inherited, engine::RenderLayers{STUDIO_LAYERS}, paint::BodyPaint{});
  world.set_parent(root, s.pivot);
  ShowcaseBody body;
  body.scene = root;
  body.slot = free_slot(s.bodies);
  // Stamped with the current use count, so a body that has just been requested does not look like
  // the oldest one to `eviction`.
  body.last_use = s.uses;
  body.outfit = outfit;
  s.bodies.push_back(body);
}

// The scene-ready step of each loading body: prepared on the studio's layer, the hands kept visible.
void prepare_loaded(ecs::World& world) {
  // The due bodies are gathered before any is prepared, because prepare_scene is given the whole
  // world to change. Showcase is then fetched again for each result and matched by scene, not
  // through a kept reference.
  std::vector<std::pair<ecs::Entity, std::uint64_t>> due;
  for (const ShowcaseBody& body : world.resource<Showcase>().bodies) {
    if (!body.ready && !body.failed && world.get<gltf::SceneSpawned>(body.scene)) due.emplace_back(body.scene, body.slot);
  }
  for (const auto& [root, slot] : due) {
    const bool loaded = world.get<gltf::SceneSpawned>(root)->loaded;
    const std::optional<body::Prepared> prepared = loaded ? body::prepare_scene(world, root, slot) : std::nullopt;
    if (prepared) {
      // The layer is set on each entity the preparation visited, not just on the root, because the
      // studio camera draws this layer alone.
      for (const ecs::Entity e : prepared->visited) world.insert(e, engine::RenderLayers{STUDIO_LAYERS});
    }
    Showcase& s = world.resource_mut<Showcase>().write();
    for (ShowcaseBody& body : s.bodies) {
      if (body.scene != root) continue;
      body.ready = prepared.has_value();
      // A failure sticks while the body stays cached, so it is not retried each frame. Eviction or
      // closing the screen drops the entry, and the next request loads it again.
      body.failed = !body.ready;
      if (prepared) body.rest_points = prepared->rest_points;
    }
  }
}

// Keeps the wanted outfit in the cache, then decides which body is visible. The use count serves
// as the clock for eviction: it rises once per call while a scene loader exists.
void cache_and_show(ecs::World& world, Showcase& s, OutfitId outfit) {
  if (world.has_resource<gltf::SceneLoader>()) {
    ++s.uses;
    auto cached = std::find_if(s.bodies.begin(), s.bodies.end(), [&](const ShowcaseBody& b) { return b.outfit == outfit; });
    if (cached != s.bodies.end()) {
      cached->last_use = s.uses;
    } else {
      if (s.bodies.size() >= CACHED_BODIES) {
        if (const auto gone = eviction(s.bodies, s.shown)) {
          // The scene is copied out first because the next line overwrites its entry with the last
          // one. Order in the vector does not matter, so this removal shifts nothing.
          const ecs::Entity scene = s.bodies[*gone].scene;
          s.bodies[*gone] = s.bodies.back();
          s.bodies.pop_back();
          world.despawn_recursive(scene);
        }
      }
      if (s.bodies.size() < CACHED_BODIES) spawn_body(world, s, outfit);
    }
  }
  // Starts from the body already on show, which therefore stays visible while the wanted one
  // loads. The turntable empties only if the wanted body failed or is not cached at all.
  std::optional<ecs::Entity> shown = s.shown;
  const auto cached = std::find_if(s.bodies.begin(), s.bodies.end(), [&](const ShowcaseBody& b) { return b.outfit == outfit; });
  if (cached == s.bodies.end()) shown.reset();
  else if (cached->ready) shown = cached->scene;
  else if (cached->failed) shown.reset();
  if (shown != s.shown) {
    s.shown = shown;
    for (const ShowcaseBody& body : s.bodies) {
      // With nothing to show, no scene equals the empty optional and all of them are hidden.
      world.insert(body.scene, body.scene == shown ? engine::Visibility::Inherited : engine::Visibility::Hidden);
    }
    // Each newly shown body starts from the same angle instead of taking over the turn of the one
    // before.
    s.yaw = s.start_yaw;
  }
}

void pose_shown(ecs::World& world, const Showcase& s) {
  if (!s.shown) return;
  for (const ShowcaseBody& body : s.bodies) {
    if (body.scene != *s.shown || !body.ready) continue;
    const body::BodyPoseRecord rest = body::rest_pose(body.rest_points);
    body::apply_joints(world, body.slot, body::joint_transforms(relaxed_pose(body.rest_points), rest));
  }
}

void size_panels(ecs::World& world, const Showcase& s, bool wide_layout) {
  const auto* surface = world.get_resource<ui_layout::UiSurface>();
  // Written as a negated comparison so that a NaN scale is refused along with zero and negative
  // ones.
  if (!surface || !(surface->scale > 0.0f)) return;
  const PanelSizes sizes = panel_sizes(surface->size / surface->scale, wide_layout);
  const auto resize = [&](ecs::Entity e, std::optional<float> width, std::optional<float> height) {
    ecs::Mut<ui_layout::Node> node = world.get_mut<ui_layout::Node>(e);
    if (!node) return;
    // The changes go to a copy, which is stored only when it differs, so a steady window leaves
    // the node untouched.
    ui_layout::Style want = node.read().style;
    if (width) want.width = ui::px(*width);
    if (height) want.height = ui::px(*height);
    if (!(want == node.read().style)) node->style = want;
  };
  resize(s.info_panel, sizes.info_width, std::nullopt);
  resize(s.viewport, sizes.viewport.x, sizes.viewport.y);
}

}  // namespace

OutfitId choose_outfit(Showcase& s, const Pointing& p, OutfitId equipped) {
  const bool inside = p.pointer.has_value();
  const glm::vec2 at = p.pointer.value_or(glm::vec2(0.0f));
  // Whichever input changed last decides. A focus change is tested first and wins over a press or
  // pointer movement in the same frame; a pointer at rest does not take the choice back.
  if (p.focus != s.last_focus) {
    s.focus_newer = true;
  } else if (p.pressed != NO_OUTFIT && p.pressed != s.last_pressed) {
    s.focus_newer = false;
  } else if (p.pointed != s.last_pointed || inside != s.pointer_inside || (inside && at != s.pointer)) {
    s.focus_newer = false;
  }
  s.last_pointed = p.pointed;
  s.last_pressed = p.pressed;
  s.pointer_inside = inside;
  if (inside) s.pointer = at;
  s.last_focus = p.focus;
  std::uint8_t outfit = p.pointed;
  // A newer focus overrides the pointed tile even if it is on no outfit. With the pointer resting
  // on tile 3 and the focus moving to another kind of button, the equipped outfit shows; moving
  // the pointer brings tile 3 back.
  if (s.focus_newer || outfit == NO_OUTFIT) outfit = outfit_of(p.focus);
  return outfit == NO_OUTFIT ? equipped : static_cast<OutfitId>(outfit);
}

std::optional<std::size_t> eviction(const std::vector<ShowcaseBody>& bodies, std::optional<ecs::Entity> shown) {
  std::optional<std::size_t> out;
  for (std::size_t i = 0; i < bodies.size(); ++i) {
    if (shown && bodies[i].scene == *shown) continue;
    // The strict comparison keeps the lower index on a tie. With last uses 5, 3 and 9 and the
    // second body on show, the first is chosen. An empty list, or one holding only the shown body,
    // gives none.
    if (!out || bodies[i].last_use < bodies[*out].last_use) out = i;
  }
  return out;
}

std::uint64_t free_slot(const std::vector<ShowcaseBody>& bodies) {
  for (const std::uint64_t slot : BODY_SLOTS) {
    // With slots 34 and 36 taken this returns 35. Two bodies sharing a slot would overwrite each
    // other's joints.
    if (std::none_of(bodies.begin(), bodies.end(), [&](const ShowcaseBody& b) { return b.slot == slot; })) return slot;
  }
  return BODY_SLOTS.back();  // never: at most three bodies are cached
}

body::BodyPoseRecord relaxed_pose(const std::array<glm::vec3, body::JOINT_COUNT>& rest_points) {
  body::BodyPoseRecord pose = body::rest_pose(rest_points);
  const glm::quat bend = glm::angleAxis(ELBOW_BEND, glm::vec3(1.0f, 0.0f, 0.0f));
  for (std::size_t side = 0; side < 2; ++side) {
    const glm::vec3 p = pose.points[side], e = pose.points[2 + side], w = pose.points[4 + side];
    const float across = side == 0 ? -(w.x - p.x) : w.x - p.x;
    // The arm's angle from straight down, positive outward on both sides thanks to the mirrored
    // `across`. ARM_TURN takes back 45 percent of it: an arm 40 degrees out turns by 18 and ends
    // at 22.
    const float spread = std::atan2(across, -(w.y - p.y));
    const glm::quat turn = glm::angleAxis((side == 0 ? ARM_TURN : -ARM_TURN) * spread, glm::vec3(0.0f, 0.0f, 1.0f));
    const glm::vec3 elbow = p + turn * (e - p), turned_wrist = p + turn * (w - p);
    pose.points[2 + side] = elbow;
    // The forearm is turned with the whole arm first and then bent about the elbow, which swings a
    // hanging forearm toward -Z. The rotation stored below combines both in that order, so it
    // matches the forearm's.
    pose.points[4 + side] = elbow + bend * (turned_wrist - elbow);
    pose.rotations[side] = bend * turn;
  }
  return pose;
}

PanelSizes panel_sizes(glm::vec2 logical, bool wide_layout) {
  // The tighter axis sets the scale, and the window is then measured in units of it. At 1600 x 900
  // outside the wide layout the scale is 1, the room 1536 x 848, the info panel (1536 - 554) / 2 =
  // 491 wide and the viewport 451 x 676.5.
  const float scale = std::clamp(std::min(logical.x / REFERENCE_WINDOW.x, logical.y / REFERENCE_WINDOW.y), MIN_SCALE, MAX_SCALE);
  const bool compact = logical.x < COMPACT_BELOW.x || logical.y < COMPACT_BELOW.y;
  const float side = compact ? SIDE_COMPACT : SIDE_WIDE;
  const glm::vec2 size = logical / scale;
  const glm::vec2 margins = compact ? MARGINS_COMPACT : MARGINS_WIDE;
  const glm::vec2 room = wide_layout ? size - WIDE_LAYOUT_MARGINS : size - margins - glm::vec2(MARGIN_EXTRA);
  PanelSizes out;
  out.info_width = std::clamp((room.x - side) * 0.5f, INFO_MIN, INFO_MAX);
  // The viewport takes the smaller of the height available and the height its leftover width
  // allows at the picture's shape. Where no width is left the result is held at 0 instead of going
  // negative.
  const float height =
      std::max(0.0f, std::min(room.y - VIEWPORT_INSET, ((room.x - side) - (out.info_width + INFO_GAP) - VIEWPORT_INSET) * PICTURE_SHAPE));
  out.viewport = {height / PICTURE_SHAPE, height};
  return out;
}

void update(ecs::World& world) {
  const bool active = active_now(world);
  const ui::UiState* ui = world.get_resource<ui::UiState>();
  if (!ui) return;
  // Runs before the choice, so a body whose scene has just finished loading can be shown and posed
  // in this same frame.
  prepare_loaded(world);
  Showcase& s = world.resource_mut<Showcase>().bypass();
  if (ecs::Mut<engine::Camera> camera = world.get_mut<engine::Camera>(s.camera)) {
    if (camera.read().camera.active != active) camera->camera.active = active;
  }
  show_panels(world, s, active, ui->full_menu);
  if (!active) {
    // The state is cleared only if something is left to clear, so frames with the screen closed do
    // not rewrite Showcase.
    if (!s.bodies.empty() || s.shown || s.last_focus || s.pointer_inside) forget_bodies(world, world.resource_mut<Showcase>().write());
    return;
  }
  Showcase& showcase = world.resource_mut<Showcase>().write();
  // An equipped index past the catalogue is held to the last outfit, which keeps the cast in
  // range.
  const OutfitId equipped = static_cast<OutfitId>(std::min<std::size_t>(ui->equipped_outfit, outfit::OUTFIT_COUNT - 1));
  const OutfitId outfit = world.has_resource<IgnorePointer>() ? equipped : choose_outfit(showcase, pointing(world, *ui), equipped);
  cache_and_show(world, showcase, outfit);
  showcase.shown_outfit = outfit;
  const auto* time = world.get_resource<ecs::Time>();
  showcase.yaw += showcase.spin * (time ? time->delta_secs() : 0.0f);
  if (ecs::Mut<math::Transform> pivot = world.get_mut<math::Transform>(showcase.pivot)) {
    // The rotation is rebuilt from the summed yaw each frame rather than multiplied onto the last
    // one, so rounding errors do not build up in the quaternion.
    pivot->rotation = glm::angleAxis(showcase.yaw, glm::vec3(0.0f, 1.0f, 0.0f));
  }
  pose_shown(world, showcase);
  size_panels(world, showcase, ui->full_menu);
}

}  // namespace actors::showcase
