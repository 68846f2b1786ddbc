/*
 * Moves one fighter through a single time step: stance and speed limit first, then friction and
 * acceleration, gravity, the move, and last the corrections against floor, ramps and boxes. A
 * Walker carries working copies of position and velocity through these stages and they are stored
 * at the end, while grounded, crouched and sway are written to the fighter directly. The order
 * matters: each correction starts from the position the one before it left, and p_old tells from
 * which side something was reached.
 */
#include "game/simulation/walk_physics.h"

#include <cmath>
#include <optional>

#include "game/world/arena.h"

namespace simulation {

namespace {

constexpr float BOX_CEILING_REACH = 1.78f;  // a box bottom this close above the feet forces a crouch
constexpr float BASE_SPEED = 5.08f;
constexpr float KNIFE_SPEED = 5.334f;
constexpr float SCOPED_SPEED = 2.54f;
constexpr float WALK_FACTOR = 0.52f;
constexpr float CROUCH_FACTOR = 0.34f;
constexpr float FRICTION = 5.2f;
constexpr float STOP_SPEED = 2.032f;
constexpr float GROUND_ACCEL_FACTOR = 5.5f;
// Proportional acceleration would be too weak here: crouched speed is 5.08 * 0.34 = 1.73, times
// 5.5 gives 9.5, but friction below STOP_SPEED takes 2.032 * 5.2 = 10.57, so a crouched fighter
// could not start moving.
constexpr float CROUCHED_ACCEL = 11.8745f;
constexpr float SCOPED_ACCEL = 13.97f;
constexpr float AIR_ACCEL_FACTOR = 10.0f;
constexpr float AIR_WISH_CAP = 0.76f;
constexpr float JUMP_SPEED = 6.815f;
constexpr float GRAVITY = 20.32f;
constexpr float JUMP_SWAY = 0.173f;
constexpr float LANDING_SWAY = 0.000307f;
constexpr float LANDING_SWAY_SCOPED = 0.0001f;
constexpr float INCH = 0.0254f;
constexpr float GROUND_STEP = 0.32f;
constexpr float AIR_STEP = 0.04f;
constexpr float WALL_MARGIN = 0.39f;
constexpr float SEAM_TOLERANCE = 0.05f;
constexpr float ON_TOP_TOLERANCE = 0.035f;

bool footprint_holds(const world::ColliderBox& b, float x, float z) {
  return b.min.x <= x && x <= b.max.x && b.min.z <= z && z <= b.max.z;
}

float horizontal_distance_to_box(const world::ColliderBox& b, float x, float z) {
  const float dx = x - std::fmin(std::fmax(x, b.min.x), b.max.x);
  const float dz = z - std::fmin(std::fmax(z, b.min.z), b.max.z);
  return std::sqrt(dx * dx + dz * dz);
}

bool is_deck(const world::Ramp& r) { return r.kind == world::RAMP_DECK; }

// A deck whose underside is at or above the head is overhead, not underfoot.
bool deck_overhead(const world::Ramp& r, float h, float head) {
  return is_deck(r) && std::fmax(h - r.thickness, 0.0f) + 0.001f >= head;
}

struct Walker {
  const world::Arena& arena;
  Fighter& f;
  glm::vec3 p;
  glm::vec3 v;
  glm::vec3 p_old;
  float height;
  float dt;

  // Boxes near the body's vertical line, in list order. The body's x and z stay fixed while these loops
  // run, so the grid's candidates hold every box the loops could act on.
  template <class Visit>
  void for_each_box_near(float reach, Visit&& visit) const {
    arena.for_each_box_near({p.x - reach, 0.0f, p.z - reach}, {p.x + reach, 0.0f, p.z + reach}, visit);
  }

  void land() {
    // Sway from the landing speed, in units of 0.0254 m/s.
    const float factor = f.scope != 0 ? LANDING_SWAY_SCOPED : LANDING_SWAY;
    // v.y must still hold the falling speed, so callers land before zeroing it: -5.08 is 200
    // units, which adds 0.0614 unscoped or 0.02 scoped.
    f.sway += (v.y / -INCH) * factor;
  }

  // Head bump while rising: boxes, then decks, each seeing the height left by the previous one.
  void bump_head() {
    for_each_box_near(0.0f, [&](const world::ColliderBox& b) {
      if (!footprint_holds(b, p.x, p.z)) return;
      const float bottom = b.min.y;
      // The underside must have been above the old head (within 0.05) and be below the new one.
      // With height 1.8 and feet rising from 0.15 to 0.3, an underside at 2.0 puts the feet at
      // 0.2.
      if (bottom + 0.05f >= p_old.y + height && bottom < p.y + height) {
        p.y = bottom - height;
        v.y = 0.0f;
      }
    });
    for (const world::Ramp& r : arena.ramps) {
      const std::optional<float> u = r.deck_under_circle(p.x, p.z, BODY_RADIUS, p.y + GROUND_STEP);
      if (u && *u + 0.05f >= p_old.y + height && *u < p.y + height) {
        p.y = *u - height;
        v.y = 0.0f;
      }
    }
  }

  // Tests the room for a standing body, so it must not read height, which follows from its answer.
  // Boxes count only over the body's centre, decks over its whole radius.
  bool forced_crouch() const {
    bool low_box = false;
    for_each_box_near(0.0f, [&](const world::ColliderBox& b) {
      if (footprint_holds(b, p.x, p.z) && b.min.y > p.y && b.min.y < p.y + BOX_CEILING_REACH) low_box = true;
    });
    if (low_box) return true;
    for (const world::Ramp& r : arena.ramps) {
      if (!is_deck(r)) continue;
      const std::optional<float> u =
          r.deck_under_circle(p.x, p.z, BODY_RADIUS, p.y + BODY_HEIGHT_CROUCHED + r.thickness);
      if (u && *u < p.y + BODY_HEIGHT_STANDING) return true;
    }
    return false;
  }

  // Pushes the body off the sides of ramps too high to step onto; true when any ramp was touched.
  bool push_off_ramp_sides() {
    // Each push is capped at the distance walked in this step plus 1.5 per second, so a deep
    // overlap is worked off over several steps instead of in one jump.
    const float limit = std::sqrt((p.x - p_old.x) * (p.x - p_old.x) + (p.z - p_old.z) * (p.z - p_old.z)) + 1.5f * dt;
    // Heights fixed before the loop: only x and z move here.
    const float feet_y = p.y;
    const float step_top = feet_y + GROUND_STEP;
    bool touched = false;
    for (std::size_t k = 0; k < arena.ramps.size(); ++k) {
      const world::Ramp& r = arena.ramps[k];
      // The push point lies on the footprint: a body a radius or more away from it is never pushed.
      const float fx = p.x - std::fmin(std::fmax(p.x, r.x0), r.x1);
      const float fz = p.z - std::fmin(std::fmax(p.z, r.z0), r.z1);
      if (!(fx * fx + fz * fz < BODY_RADIUS * BODY_RADIUS)) continue;
      const std::optional<std::pair<float, float>> band = r.blocking_band(feet_y, height);
      if (!band) continue;
      const float cx = std::fmin(std::fmax(p.x, band->first), band->second);
      const float cz = std::fmin(std::fmax(p.z, r.z0), r.z1);
      // The nearest point is an end of the blocking band. If another ramp continues there at
      // nearly the same height, the end is a joint in a walkable surface, and pushing would stop
      // the body on it.
      if (cx != p.x) {
        bool seam = false;
        for (std::size_t o = 0; o < arena.ramps.size() && !seam; ++o) {
          const world::Ramp& other = arena.ramps[o];
          if (o != k && other.holds(cx, cz) && std::fabs(other.top(cx) - r.top(cx)) <= SEAM_TOLERANCE) seam = true;
        }
        if (seam) continue;
      }
      if (step_top >= r.top(cx)) continue;
      const float dx = p.x - cx, dz = p.z - cz;
      const float d2 = dx * dx + dz * dz;
      // A centre on the contact point gives no direction to push along; ramp_tops handles a body
      // whose centre is over the ramp.
      if (!(d2 >= 1e-12f && d2 < BODY_RADIUS * BODY_RADIUS)) continue;
      const float d = std::sqrt(d2);
      const float nx = dx / d, nz = dz / d;
      const float move = std::fmin(BODY_RADIUS - d, limit);
      p.x += nx * move;
      p.z += nz * move;
      // Removes just the velocity into the side, so the body slides along it: (-2, 1) against the
      // normal (1, 0) becomes (0, 1).
      const float into = v.x * nx + v.z * nz;
      if (into < 0.0f) {
        v.x -= into * nx;
        v.z -= into * nz;
      }
      touched = true;
    }
    return touched;
  }

  // Steps up onto ramp tops underfoot, or stops at a ramp side too high to climb.
  bool ramp_tops() {
    bool touched = false;
    for (const world::Ramp& r : arena.ramps) {
      if (!r.holds(p.x, p.z)) continue;
      const float h = r.top(p.x);
      if (deck_overhead(r, h, p.y + height)) continue;
      // Too high to climb: the old position tells which side was crossed. A body that already
      // started over the footprint leaves by the nearer z side.
      if (h > p.y + GROUND_STEP) {
        const float z_before = p.z;
        if (r.z0 >= p_old.z) {
          p.z = r.z0 - WALL_MARGIN;
        } else if (p_old.z >= r.z1) {
          p.z = r.z1 + WALL_MARGIN;
        } else if (p_old.x < r.x0 || p_old.x > r.x1) {
          p.x = p_old.x;
          v.x = 0.0f;
        } else {
          const float low = r.z0 - WALL_MARGIN, high = r.z1 + WALL_MARGIN;
          p.z = std::fabs(p.z - low) < std::fabs(high - p.z) ? low : high;
        }
        if (p.z != z_before) v.z = 0.0f;
        touched = true;
      } else if (h > p.y && v.y > 0.0f) {
        // While rising, a low top undoes the move on the axis of entry instead of lifting the
        // feet, and the velocity is kept so the jump goes on.
        if (r.z0 >= p_old.z || p_old.z >= r.z1) {
          p.z = p_old.z;
        } else {
          p.x = p_old.x;
        }
      } else if (h > p.y) {
        p.y = h;
      }
    }
    return touched;
  }

  void step_onto_box_edges() {
    std::optional<float> cap;
    // A body in the air qualifies only when not rising and over a ramp, and then only for boxes up
    // to one step above the highest such ramp top: 1.0 allows tops up to 1.32.
    if (!f.grounded) {
      if (v.y > 0.0f) return;
      for (const world::Ramp& r : arena.ramps) {
        if (!r.holds(p.x, p.z)) continue;
        const float h = r.top(p.x);
        if (deck_overhead(r, h, p.y + height)) continue;
        cap = cap ? std::fmax(*cap, h + GROUND_STEP) : h + GROUND_STEP;
      }
      if (!cap) return;
    }
    for_each_box_near(BODY_RADIUS, [&](const world::ColliderBox& b) {
      const float top = b.max.y;
      const float rise = top - p.y;
      if (rise <= ON_TOP_TOLERANCE || rise > GROUND_STEP || (cap && top > *cap)) return;
      if (!(horizontal_distance_to_box(b, p.x, p.z) < BODY_RADIUS)) return;
      bool no_headroom = false;
      for_each_box_near(0.0f, [&](const world::ColliderBox& o) {
        if (footprint_holds(o, p.x, p.z) && o.min.y > top + 0.01f && o.min.y < top + height) no_headroom = true;
      });
      if (!no_headroom) {
        for (const world::Ramp& r : arena.ramps) {
          const std::optional<float> u = r.deck_under_circle(p.x, p.z, BODY_RADIUS, top + GROUND_STEP);
          if (u && *u < top + height) {
            no_headroom = true;
            break;
          }
        }
      }
      if (no_headroom) return;
      if (!f.grounded) {
        land();
        f.grounded = true;
      }
      p.y = top;
      v.y = 0.0f;
    });
  }
};

}  // namespace

void walk_physics(Fighter& f, const FighterInput& input, const world::Arena& arena, float dt) {
  Walker w{arena, f, f.feet, f.velocity, f.feet, 0.0f, dt};
  glm::vec3& p = w.p;
  glm::vec3& v = w.v;

  float move_right = input.move_right;
  float move_forward = input.move_forward;
  bool jump = input.jump != 0;
  if (f.netted) {
    v.x = 0.0f;
    v.z = 0.0f;
    move_right = move_forward = 0.0f;
    jump = false;
  }

  f.crouched = w.forced_crouch() || input.crouch != 0;
  w.height = f.crouched ? BODY_HEIGHT_CROUCHED : BODY_HEIGHT_STANDING;

  const float base = f.scope != 0 ? SCOPED_SPEED : (f.knife_out ? KNIFE_SPEED : BASE_SPEED);
  const float factor = f.crouched ? CROUCH_FACTOR : (input.walk != 0 ? WALK_FACTOR : 1.0f);
  const float max_speed = base * factor;

  // Wish direction: the controls turned by the view yaw (forward is -z).
  float mx = move_right, my = move_forward;
  const float m_len = std::sqrt(mx * mx + my * my);
  // Shortens diagonals but keeps partial input: (1, 1) becomes about (0.71, 0.71), while (0, 0.5)
  // still asks for half speed.
  if (m_len > 1.0f) {
    mx /= m_len;
    my /= m_len;
  }
  const float m_scaled = std::sqrt(mx * mx + my * my);
  const float c = std::cos(f.yaw), s = std::sin(f.yaw);
  glm::vec3 wish(c * mx + s * -my, 0.0f, -s * mx + c * -my);
  const float wish_len = std::sqrt(wish.x * wish.x + wish.z * wish.z);
  wish = wish_len > 0.0f ? wish / wish_len : glm::vec3(0.0f);
  const float wish_speed = m_scaled * max_speed;

  bool airborne;
  if (f.grounded) {
    const float speed = std::sqrt(v.x * v.x + v.z * v.z);
    if (speed > 0.0f) {
      // Below STOP_SPEED the loss is constant, which brings the body to a full stop instead of an
      // endless slowdown. With dt 0.01, speed 1 loses 0.106 and speed 5.08 loses 0.264.
      const float scale = std::fmax(speed - std::fmax(speed, STOP_SPEED) * FRICTION * dt, 0.0f) / speed;
      v.x *= scale;
      v.z *= scale;
    }
    const float add = wish_speed - (v.x * wish.x + v.y * wish.y + v.z * wish.z);
    if (add > 0.0f) {
      const float accel = f.scope != 0 ? SCOPED_ACCEL : (f.crouched ? CROUCHED_ACCEL : max_speed * GROUND_ACCEL_FACTOR);
      v += wish * std::fmin(accel * dt, add);
    }
    if (jump) {
      f.grounded = false;
      f.sway += JUMP_SWAY;
      v.y = JUMP_SPEED;
    }
    airborne = jump;
  } else {
    // The cap limits only the speed gained along the wish direction. A body flying forward at 5
    // gains nothing from forward input but keeps its speed, and can still gain up to 0.76
    // sideways.
    const float add = std::fmin(wish_speed, AIR_WISH_CAP) - (v.x * wish.x + v.y * wish.y + v.z * wish.z);
    if (add > 0.0f) v += wish * std::fmin(max_speed * AIR_ACCEL_FACTOR * dt, add);
    airborne = true;
  }

  v.y -= GRAVITY * dt;
  p += v * dt;

  // Floor after the move.
  const float step = airborne ? AIR_STEP : GROUND_STEP;
  float allowance;
  {
    const float floor = arena.floor_height_swept(w.p_old, p, step);
    // On the ground a floor up to 0.32 below still holds the body, so it follows stairs and slopes
    // down; 0.5 below starts a fall. In the air the feet must reach the floor.
    const bool lands = v.y <= 0.0f && (airborne ? floor >= p.y : floor + GROUND_STEP >= p.y);
    if (lands) {
      if (airborne) w.land();
      p.y = floor;
      v.y = 0.0f;
      f.grounded = true;
      allowance = airborne ? 0.0f : GROUND_STEP;
    } else {
      allowance = airborne ? 0.0f : GROUND_STEP;
      f.grounded = false;
      if (v.y > 0.0f) w.bump_head();
    }
  }

  // Both must run, so the results are stored before they are combined with a short-circuiting or.
  const bool sides = w.push_off_ramp_sides();
  const bool tops = w.ramp_tops();
  if (sides || tops) {
    // The pushes changed x or z, so the floor is looked up again. If the body already landed
    // above, v.y is 0 and land adds no more sway.
    const float floor = arena.floor_height_swept(w.p_old, p, step);
    if (floor + allowance >= p.y && v.y <= 0.0f) {
      if (airborne) w.land();
      p.y = floor;
      v.y = 0.0f;
      f.grounded = true;
    } else {
      f.grounded = false;
      if (v.y > 0.0f) w.bump_head();
    }
  }

  w.step_onto_box_edges();
  arena.collide_body(p, v, BODY_RADIUS, w.height);

  // Read after collide_body, so the height belongs to the x and z that are stored. A body in a
  // hole may stay below the terrain.
  const float ground = arena.terrain_height(p.x, p.z);
  if (ground > p.y && !arena.in_hole(p)) {
    p.y = ground;
    v.y = 0.0f;
    f.grounded = true;
  }

  f.feet = p;
  f.velocity = v;
}

}  // namespace simulation
