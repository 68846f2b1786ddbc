#include "client/wreck/scatter.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>

#include <glm/gtc/quaternion.hpp>

namespace wreck {

namespace {

constexpr std::uint64_t WRECK_START = 0x9e372eeb3a093734ull;  // a start of its own, not the pyro emitters'

// Launch speeds, spin and burn time of each kind (a range lo..hi is lo + (hi - lo) u).
struct Launch {
  float outward_lo, outward_hi;
  float upward_lo, upward_hi;
  float spin_lo, spin_hi;
  float burn;  // seconds at k = 1
};
constexpr Launch LAUNCH[] = {
    {0.15f, 0.5f, 0.8f, 1.5f, 2.0f, 4.5f, 6.5f},    // Hull
    {1.1f, 2.3f, 1.2f, 2.4f, 5.0f, 10.0f, 2.6f},    // Hub
    {2.2f, 4.0f, 1.6f, 3.0f, 16.0f, 30.0f, 0.0f},   // Rotor: never burns
};
constexpr float CARRIED_VELOCITY = 0.4f;  // share of the drone's velocity each piece keeps
constexpr float SIDEWAYS = 0.35f;         // random sideways push, times the outward speed
constexpr float PUFF_SPREAD = 0.09f;      // the first emission within this many seconds
constexpr float PHASE_SPAN = 100.0f;

// The fire light of a hull piece.
const render::Color FIRE_LIGHT = render::srgb(1.0f, 0.48f, 0.16f);
constexpr float FIRE_RANGE = 5.0f;
constexpr float FIRE_RADIUS = 0.15f;
const glm::vec3 FIRE_LIGHT_AT(0.0f, 0.25f, 0.0f);

constexpr float GRAVITY = 9.81f;
constexpr float AIR_DRAG = 0.25f;       // per second
constexpr float WALL_BOUNCE = -0.3f;    // horizontal velocity off a wall
constexpr float WALL_SPIN = 0.7f;
constexpr float FLOOR_STEP = 0.25f;     // step allowance of the floor query
constexpr float FLOOR_BOUNCE = -0.28f;  // vertical velocity off the floor
constexpr float FLOOR_FRICTION = 0.62f;
constexpr float FLOOR_SPIN = 0.55f;
constexpr float REST_SPEED_SQ = 0.09f;  // below this squared speed after a bounce a piece lies still
constexpr float SINK_FROM = 13.0f;      // seconds
constexpr float SINK_DEPTH = 2.5f;      // times the rest height, over the last 1.5 s
constexpr float SINK_TIME = kPieceLife - SINK_FROM;
constexpr float LOST_BELOW = -30.0f;
constexpr float MIN_MOVE = 0.00001f;

float lerp(float lo, float hi, float u) { return lo + (hi - lo) * u; }

glm::vec3 unit_or(glm::vec3 v, glm::vec3 fallback) {
  const float length = glm::length(v);
  return length > 0.0f && std::isfinite(length) ? v / length : fallback;
}

std::optional<render::Handle<render::StandardMaterial>> copy_of(
    const std::vector<std::pair<render::Handle<render::StandardMaterial>, render::Handle<render::StandardMaterial>>>& copies,
    render::Handle<render::StandardMaterial> material) {
  for (const auto& [kit, copy] : copies)
    if (kit == material) return copy;
  return std::nullopt;
}

}  // namespace

pyro::Stream wreck_stream(std::uint64_t seed) {
  pyro::Stream stream(0);
  stream.state = seed ^ WRECK_START;
  return stream;
}

void spawn_wreck(ecs::Commands& commands, engine::Assets* assets, const ModelKit& kit, const pyro::Burst::DroneDown& burst) {
  std::vector<std::pair<render::Handle<render::StandardMaterial>, render::Handle<render::StandardMaterial>>> copies;
  std::vector<render::StrongHandle<render::StandardMaterial>> held;
  if (assets) {
    for (const render::Handle<render::StandardMaterial> glowing : kit.glow) {
      const render::StandardMaterial* m = assets->materials.get(glowing);
      if (!m) continue;
      held.push_back(assets->materials.add_strong(*m));
      copies.emplace_back(glowing, held.back().id());
    }
  }
  pyro::Stream stream = wreck_stream(burst.seed);
  for (const PieceTemplate& t : kit.pieces) {
    const Launch& launch = LAUNCH[static_cast<std::size_t>(t.kind)];
    const glm::vec3 o = burst.rotation * (t.offset * burst.scale);
    const glm::vec3 d = unit_or(o, glm::vec3(0.0f, 1.0f, 0.0f));
    const float outward = lerp(launch.outward_lo, launch.outward_hi, stream.uniform());
    const float upward = lerp(launch.upward_lo, launch.upward_hi, stream.uniform());
    const float spin_rate = lerp(launch.spin_lo, launch.spin_hi, stream.uniform());
    const float c = 2.0f * stream.uniform() - 1.0f;
    const float a = 2.0f * std::numbers::pi_v<float> * stream.uniform();
    const float k = 0.8f + 0.4f * stream.uniform();
    const float c2 = 2.0f * stream.uniform() - 1.0f;
    const float a2 = 2.0f * std::numbers::pi_v<float> * stream.uniform();
    Piece piece;
    piece.next_puff = PUFF_SPREAD * stream.uniform();
    piece.seed = stream.next();
    const float s = std::sqrt(std::max(1.0f - c * c, 0.0f));
    piece.velocity = outward * d + CARRIED_VELOCITY * burst.velocity + SIDEWAYS * outward * glm::vec3(s * std::cos(a), 0.0f, s * std::sin(a)) +
                     glm::vec3(0.0f, upward, 0.0f);
    const float s2 = std::sqrt(std::max(1.0f - c2 * c2, 0.0f));
    piece.spin = spin_rate * glm::vec3(s2 * std::cos(a2), c2, s2 * std::sin(a2));
    piece.rest = t.rest * burst.scale;
    piece.burn_left = piece.burn_total = launch.burn * k;
    piece.kind = t.kind;
    const bool hull = t.kind == PieceKind::Hull;
    if (hull) piece.glow = held;
    math::Transform at;
    at.translation = burst.position + o;
    at.rotation = burst.rotation;
    at.scale = glm::vec3(burst.scale);
    ecs::EntityCommands root = commands.spawn(std::move(piece), at, ecs::GlobalTransform{math::to_matrix(at)}, engine::Visibility::Inherited);
    const glm::mat4 placed = math::to_matrix(at);
    for (const PieceTemplate::Part& part : t.parts) {
      const render::Handle<render::StandardMaterial> material = copy_of(copies, part.material).value_or(part.material);
      engine::Mesh3d drawn = assets ? engine::held_mesh3d(*assets, part.mesh, material) : engine::mesh3d(part.mesh, material);
      commands.spawn(std::move(drawn), math::Transform{}, ecs::GlobalTransform{placed}).set_parent(root.id());
    }
    if (hull) {
      const float phase = PHASE_SPAN * stream.uniform();
      render::PointLight light;
      light.color = FIRE_LIGHT;
      light.intensity = 0.0f;
      light.range = FIRE_RANGE;
      light.radius = FIRE_RADIUS;
      math::Transform lamp;
      lamp.translation = FIRE_LIGHT_AT;
      commands.spawn(engine::PointLight{light}, lamp, ecs::GlobalTransform{placed * math::to_matrix(lamp)}, Firelight{phase}).set_parent(root.id());
    }
  }
}

void scatter(ecs::Commands commands, ecs::EventReader<pyro::Burst> bursts, ecs::ResMut<WreckKit> kit, ecs::OptResMut<engine::Assets> assets) {
  std::vector<pyro::Burst> list;
  if (!kit.get().pending.empty()) list.swap(kit->pending);
  bursts.read([&](const pyro::Burst& b) {
    if (std::holds_alternative<pyro::Burst::DroneDown>(b.value)) list.push_back(b);
  });
  if (list.empty()) return;
  engine::Assets* stores = assets ? &assets.bypass() : nullptr;
  for (const pyro::Burst& b : list) {
    const auto* down = std::get_if<pyro::Burst::DroneDown>(&b.value);
    if (!down) continue;
    // A skin byte past the four models (none named) wrecks as the first.
    const std::size_t m = down->model < kSkins ? down->model : 0;
    if (!kit.get().models[m]) {
      kit->wanted[m] = true;
      if (kit.get().pending.size() < kMaxPending) kit->pending.push_back(b);
      continue;
    }
    spawn_wreck(commands, stores, *kit.get().models[m], *down);
  }
  if (stores) assets.set_changed();
}

namespace {

constexpr float NEAR_WALL = 0.05f;  // the broad phase's margin about each box and ramp, metres
constexpr float TUMBLE_CELL = 2.0f;  // the broad phase's cells, metres: most of a floor's cells hold nothing

bool overlaps(const world::ColliderBox& b, glm::vec2 lo, glm::vec2 hi, float y) {
  return b.min.x - NEAR_WALL <= hi.x && lo.x <= b.max.x + NEAR_WALL && b.min.z - NEAR_WALL <= hi.y &&
         lo.y <= b.max.z + NEAR_WALL && b.min.y - NEAR_WALL <= y && y <= b.max.y + NEAR_WALL;
}

// Whether a box of `list` (indexed by `grid`) lies near the rectangle at height y.
bool any_near(const world::BoxGrid& grid, const std::vector<world::ColliderBox>& list, glm::vec2 lo, glm::vec2 hi, float y) {
  if (list.empty() || y < grid.min_y - NEAR_WALL || y > grid.max_y + NEAR_WALL) return false;
  const std::optional<world::BoxGrid::CellRange> range =
      grid.region_cells(lo.x - NEAR_WALL, lo.y - NEAR_WALL, hi.x + NEAR_WALL, hi.y + NEAR_WALL);
  if (!range) return false;
  // Any near box will do: the cells as they come, up to the first.
  for (std::uint32_t iz = range->iz0; iz <= range->iz1; ++iz)
    for (std::uint32_t ix = range->ix0; ix <= range->ix1; ++ix)
      for (const std::uint32_t i : grid.cell_items(iz * grid.nx + ix))
        if (overlaps(list[i], lo, hi, y)) return true;
  return false;
}

// Clears the bare mark of every cell of `grid` a point of the rectangle can fall in.
void cover(const world::BoxGrid& grid, std::vector<std::uint8_t>& bare, float x0, float z0, float x1, float z1) {
  const std::optional<world::BoxGrid::CellRange> range = grid.region_cells(x0, z0, x1, z1);
  if (!range) return;
  for (std::uint32_t iz = range->iz0; iz <= range->iz1; ++iz)
    for (std::uint32_t ix = range->ix0; ix <= range->ix1; ++ix) bare[iz * grid.nx + ix] = 0;
}

}  // namespace

ArenaProbes arena_probes(const world::Arena& arena, WallGrid& kept) {
  if (!kept.built || !world::fingerprint_matches(kept.boxes, arena.boxes) || kept.built_ramps != arena.ramps ||
      kept.built_holes != arena.holes) {
    kept.boxes = world::build_box_grid(arena.boxes, TUMBLE_CELL);
    kept.obstacle_boxes = arena.boxes;
    for (const world::Ramp& r : arena.ramps) {
      // The footprint up to the higher end, from the ground as the ray's own ramp test bounds it.
      world::ColliderBox b;
      b.min = glm::vec3(r.x0, 0.0f, r.z0);
      b.max = glm::vec3(r.x1, std::max(r.y0, r.y1), r.z1);
      kept.obstacle_boxes.push_back(b);
    }
    kept.obstacles = world::build_box_grid(kept.obstacle_boxes, TUMBLE_CELL);
    kept.built_ramps = arena.ramps;
    kept.built_holes = arena.holes;
    // A cell is bare without boxes, and without a ramp or hole over any point that falls in it.
    const std::size_t cells = kept.boxes.cell_starts.empty() ? 0 : kept.boxes.cell_starts.size() - 1;
    kept.bare.assign(cells, 1);
    for (std::uint32_t c = 0; c < cells; ++c)
      if (!kept.boxes.cell_items(c).empty()) kept.bare[c] = 0;
    for (const world::Ramp& r : arena.ramps) cover(kept.boxes, kept.bare, r.x0, r.z0, r.x1, r.z1);
    for (const world::HoleRect& h : arena.holes) cover(kept.boxes, kept.bare, h.min_x, h.min_z, h.max_x, h.max_z);
    kept.built = true;
  }
  // The floor over the tumble's own grid: any grid of the arena's boxes gives the plain scan's floors.
  const world::BoxGrid* floors = arena.boxes.empty() ? nullptr : &kept.boxes;
  return {arena.ray_probe(), world::FloorProbe{&arena, floors}, &kept};
}

float floor_at(const ArenaProbes& probes, glm::vec3 next) {
  const world::Arena* arena = probes.floors.arena;
  if (probes.walls && arena && !arena->terrain && probes.floors.grid == &probes.walls->boxes)
    if (const std::optional<std::uint32_t> c = probes.walls->boxes.cell_of(next.x, next.z); c && probes.walls->bare[*c] != 0)
      return 0.0f;  // the ground, as the full query finds it there
  return probes.floors.height(next, FLOOR_STEP);
}

bool may_meet_wall(const WallGrid& walls, const world::Arena& arena, glm::vec3 origin, glm::vec3 direction, float length) {
  const glm::vec3 end = origin + direction * length;
  const glm::vec2 lo(std::min(origin.x, end.x), std::min(origin.z, end.z));
  const glm::vec2 hi(std::max(origin.x, end.x), std::max(origin.z, end.z));
  if (arena.terrain || !std::isfinite(lo.x + lo.y + hi.x + hi.y + origin.y) || direction.y != 0.0f) return true;
  return any_near(walls.obstacles, walls.obstacle_boxes, lo, hi, origin.y);
}

void fly(Piece& piece, math::Transform& at, float dt, const ArenaProbes* probes) {
  const float drag = std::max(1.0f - AIR_DRAG * dt, 0.0f);
  piece.velocity.y = piece.velocity.y * drag - GRAVITY * dt;
  piece.velocity.x *= drag;
  piece.velocity.z *= drag;
  const glm::vec3 p = at.translation;
  glm::vec3 next = p + piece.velocity * dt;
  float floor = 0.0f;
  bool has_floor = true;
  if (probes) {
    const glm::vec2 h(piece.velocity.x * dt, piece.velocity.z * dt);
    const float reach = glm::length(h);
    if (reach > MIN_MOVE) {
      const glm::vec3 dir(h.x / reach, 0.0f, h.y / reach);
      const float length = reach + piece.rest;
      const bool near = !probes->walls || may_meet_wall(*probes->walls, *probes->rays.arena, p, dir, length);
      if (const std::optional<float> t = near ? probes->rays.cast(p, dir, length, true) : std::nullopt) {
        const float go = std::max(*t - piece.rest, 0.0f);
        next.x = p.x + dir.x * go;
        next.z = p.z + dir.z * go;
        piece.velocity.x *= WALL_BOUNCE;
        piece.velocity.z *= WALL_BOUNCE;
        piece.spin *= WALL_SPIN;
      }
    }
    floor = floor_at(*probes, next);
    has_floor = std::isfinite(floor);
  }
  if (has_floor && next.y < floor + piece.rest) {
    if (piece.velocity.y < 0.0f) piece.velocity.y *= FLOOR_BOUNCE;
    piece.velocity.x *= FLOOR_FRICTION;
    piece.velocity.z *= FLOOR_FRICTION;
    piece.spin *= FLOOR_SPIN;
    next.y = floor + piece.rest;
    if (glm::dot(piece.velocity, piece.velocity) < REST_SPEED_SQ) {
      piece.resting = true;
      piece.velocity = glm::vec3(0.0f);
    }
  }
  at.translation = next;
  if (!piece.resting) {
    const glm::vec3 r = piece.spin * dt;
    const float angle = glm::length(r);
    if (angle > 0.0f && std::isfinite(angle)) at.rotation = glm::normalize(glm::angleAxis(angle, r / angle) * at.rotation);
  }
}

void tumble(ecs::Commands commands, ecs::Res<ecs::Time> time, ecs::OptRes<view::ViewState> view, ecs::OptRes<world::Arena> arena,
            ecs::Local<WallGrid> walls, ecs::Query<ecs::Entity, Piece, math::Transform> pieces) {
  const float dt = std::min(time->delta_secs(), kMaxStep);
  const bool menu = view && view->menu_open;
  std::optional<ArenaProbes> probes;
  if (arena) probes = arena_probes(arena.get(), *walls);
  pieces.each([&](ecs::Entity e, ecs::Mut<Piece> piece_ref, ecs::Mut<math::Transform> at_ref) {
    Piece& piece = *piece_ref;
    piece.age += dt;
    if (piece.age >= kPieceLife || menu || at_ref.get().translation.y < LOST_BELOW) {
      commands.entity(e).despawn_recursive();
      return;
    }
    // A resting piece before its sinking leaves its transform untouched (and unmarked).
    if (!piece.resting) fly(piece, *at_ref, dt, probes ? &*probes : nullptr);
    if (piece.age > SINK_FROM) at_ref->translation.y -= SINK_DEPTH * piece.rest * dt / SINK_TIME;
  });
}

}  // namespace wreck
