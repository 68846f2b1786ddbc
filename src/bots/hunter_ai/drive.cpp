#include "bots/hunter_ai/drive.h"

#include <cmath>

#include <glm/geometric.hpp>

#include "game/world/arena.h"

namespace hunter_ai {

namespace {

using simulation::hunt::HuntMonster;
using simulation::hunt::HuntSim;

constexpr std::uint64_t LOOK_EVERY = 6;
constexpr float ARRIVED = 0.5f;

float yaw_toward(glm::vec3 d) { return simulation::monster::wrap_angle(std::atan2(-d.x, -d.z)); }

}  // namespace

HuntBot new_bot(std::size_t slot) { return HuntBot{slot, slot % LOOK_EVERY, 0}; }

simulation::FighterInput drive_bot(HuntBot& bot, const HuntSim& hunt, const world::Arena& arena) {
  const simulation::Fighter& f = hunt.dm.player(bot.slot).fighter;
  simulation::FighterInput in;
  in.yaw = simulation::monster::wrap_angle(f.yaw);
  in.pitch = f.pitch;
  if (f.health == 0) return in;
  const glm::vec3 eye = simulation::eye_point(f);
  for (const HuntMonster& m : hunt.monsters) {
    if (!(m.body.hp > 0)) continue;
    const glm::vec3 d = simulation::monster::head_point(m.body) - eye;
    const float range = glm::length(d);
    if (range > FIRING_RANGE || range < 0.001f || arena.ray_blocked(eye, d / range, range)) continue;
    in.yaw = yaw_toward(d);
    in.pitch = std::atan2(d.y, std::hypot(d.x, d.z));
    // Every other tick: the rifle takes a fresh press for each shot.
    in.fire = (hunt.dm.tick + bot.slot) % 2 == 0 ? 1 : 0;
    bot.fired += in.fire;
    return in;
  }
  glm::vec3 goal = hunt.pad;
  const auto& me = bot.slot < hunt.hunters.size() ? hunt.hunters[bot.slot] : simulation::hunt::Hunter{};
  if (me.carried == 0 && !hunt.trophies.empty()) {
    const simulation::hunt::Trophy* nearest = &hunt.trophies.front();
    for (const auto& t : hunt.trophies) {
      if (glm::distance(t.position, f.feet) < glm::distance(nearest->position, f.feet)) nearest = &t;
    }
    goal = nearest->position;
  }
  const glm::vec3 d = goal - f.feet;
  if (std::hypot(d.x, d.z) > ARRIVED) {
    in.yaw = yaw_toward(d);
    in.pitch = 0;
    in.move_forward = 1;
  }
  return in;
}

}  // namespace hunter_ai
