/*
 * Computes where the hologram and the hover cars are at a given moment and writes those poses to
 * their transforms. animate reads the elapsed time once, forms one hologram pose and one pose per
 * car, and copies over just the parts that move. Nothing accumulates between frames, so a long or
 * skipped frame leaves no error behind.
 */
#include "client/midnight/animate.h"

#include <cmath>
#include <numbers>

namespace midnight {

namespace {

constexpr double kHologramTurn = 0.16;  // radians a second
constexpr double kBobRate = 1.2;
constexpr double kBobHeight = 0.06;
constexpr double kSwayRate = 0.25;  // sway phase per second
constexpr double kRollRate = 0.8;
constexpr double kRoll = 0.035;
constexpr double kDriftRate = 0.7;

struct Lane {
  double half;  // the lane runs from -half to half
  double lift, drift;  // the sway up and sideways
};
constexpr Lane kZ{45.0, 0.28, 0.4};
constexpr Lane kX{150.0, 0.45, 0.55};

glm::quat about(glm::dvec3 axis, double angle) {
  return glm::quat(glm::angleAxis(angle, axis));
}

// Where on the lane a car is: (origin + speed t + half) mod 2 half, in [0, 2 half), less half.
double along(double origin, double speed, double seconds, double half) {
  // With half 45, a car from 40 at speed 10 has (40 + 10 + 45) mod 90 = 5 after one second, which
  // puts it at -40. fmod keeps the sign of its first operand, so a car flying backwards can give
  // -5, which becomes 85 and then 40.
  const double period = 2.0 * half;
  double m = std::fmod(origin + speed * seconds + half, period);
  if (m < 0.0) m += period;
  if (m >= period) m = 0.0;  // a remainder just under zero rounds up to the period
  return m - half;
}

}  // namespace

HologramPose hologram_pose(double seconds) {
  return {about({0.0, 1.0, 0.0}, kHologramTurn * seconds),
          static_cast<float>(kHologramPivot.y + kBobHeight * std::sin(kBobRate * seconds))};
}

math::Transform traffic_pose(const Traffic& car, double seconds) {
  // The roll and drift rates multiply this phase, not the seconds: the roll's sine advances by 0.8
  // x 0.25 = 0.2 radians a second.
  const double p = kSwayRate * seconds + car.phase;
  const double roll = kRoll * std::sin(kRollRate * p);
  math::Transform at;
  if (car.lane == kZLane) {
    at.translation = glm::vec3(glm::dvec3(car.x + kZ.drift * std::sin(kDriftRate * p), car.y + kZ.lift * std::sin(p),
                                          along(car.z, car.speed, seconds, kZ.half)));
    // The right-hand factor applies first, so the car rolls about its own Z axis before the
    // quarter turn.
    at.rotation = glm::quat(glm::angleAxis(std::numbers::pi / 2.0, glm::dvec3(0.0, 1.0, 0.0)) *
                            glm::angleAxis(roll, glm::dvec3(0.0, 0.0, 1.0)));
  } else {
    at.translation = glm::vec3(glm::dvec3(along(car.x, car.speed, seconds, kX.half), car.y + kX.lift * std::sin(p),
                                          car.z + kX.drift * std::sin(kDriftRate * p)));
    // On this lane the same angle turns the car about Y, so its heading swings.
    at.rotation = about({0.0, 1.0, 0.0}, roll);
  }
  return at;
}

void animate(ecs::Res<ecs::Time> time, ecs::Res<ViewState> view,
             ecs::Query<math::Transform, engine::Visibility, ecs::With<Hologram>> holograms,
             ecs::Query<const Traffic, math::Transform, ecs::Without<Hologram>> cars) {
  const double t = time->elapsed_secs_f64();
  const HologramPose pose = hologram_pose(t);
  const engine::Visibility shown = view->menu_open ? engine::Visibility::Visible : engine::Visibility::Hidden;
  holograms.each([&](ecs::Mut<math::Transform> at, ecs::Mut<engine::Visibility> visibility) {
    visibility.set_if_neq(shown);
    at->rotation = pose.rotation;
    // Only the height is written, so the hologram keeps its x and z.
    at->translation.y = pose.y;
  });
  cars.each([&](const Traffic& car, ecs::Mut<math::Transform> at) {
    const math::Transform lane = traffic_pose(car, t);
    // The pose's scale is left out, because copying the whole transform would overwrite the car's
    // own scale with identity.
    at->translation = lane.translation;
    at->rotation = lane.rotation;
  });
}

}  // namespace midnight
