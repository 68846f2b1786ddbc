/*
 * Makes burning wreck pieces give off fire, smoke and embers, fades their glowing materials and
 * flickers the lights attached to them. burn runs burn_piece on each piece, which spends the burn
 * time and calls emission when the puff timer runs out; firelight reaches the same pieces through
 * each light's parent. Both rest on heat_of, the share of burn time left, which scales flame size,
 * puff rate, ember chance and light.
 */
#include "client/wreck/burn.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace wreck {

namespace {

constexpr std::uint64_t GOLDEN = 0x9e3779b97f4a7c15ull;
constexpr float HULL_SMOKES_UNTIL = 11.0f;  // seconds: a cold hull still smokes while younger
constexpr float PUFF_INTERVAL = 0.09f;      // at full heat; 0.09 / (0.35 + 0.65 heat) while hot
constexpr float COLD_INTERVAL = 0.45f;
constexpr float FIRE_ABOVE = 0.15f;  // heat
constexpr float EMBER_CHANCE = 0.3f;  // times the heat
constexpr float SMOKE_RISE = 0.08f;
constexpr float SPIN_PER_SEED = 0.37f;
constexpr float GLOW_FADE = 2.2f;  // seconds
const glm::vec3 EMBER_GLOW(0.42f, 0.08f, 0.012f);
constexpr float LIGHT_PEAK = 45000.0f;  // lumens at full heat
constexpr float FLICKER_RATE = 13.0f;
constexpr float NO_FLOOR = -std::numeric_limits<float>::infinity();

std::uint8_t byte_of(std::uint64_t draw) { return static_cast<std::uint8_t>(draw >> 56); }
float unit_of(std::uint64_t draw) { return static_cast<float>(draw >> 40) * 0x1p-24f; }

// Seven draws of a puff: u1 to u5, the byte b, u7.
struct PuffDraws {
  float u[6];  // u1 .. u5, u7
  std::uint8_t b;
};
// The order of the draws matters: moving one changes the look of the later sprites taken from the
// same stream.
PuffDraws puff_draws(pyro::Stream& stream) {
  PuffDraws d{};
  for (int i = 0; i < 5; ++i) d.u[i] = stream.uniform();
  d.b = byte_of(stream.next());
  d.u[5] = stream.uniform();
  return d;
}

pyro::Particle fire_sprite(const PuffDraws& d, float heat) {
  pyro::Particle p;
  p.size_start = 0.05f;
  // Flames end smaller as the heat drops: a draw of 0.5 gives 0.18 at full heat and 0.108 at heat
  // 0.2.
  p.size_end = (0.5f + 0.5f * heat) * (0.12f + 0.12f * d.u[4]);
  p.velocity = glm::vec3(0.3f * d.u[0] - 0.15f, 0.5f + 0.6f * d.u[1], 0.3f * d.u[2] - 0.15f);
  p.drag = 1.2f;
  p.gravity = -1.4f;
  p.life = 0.35f + 0.25f * d.u[3];
  p.growth = 2.5f;
  p.spin = SPIN_PER_SEED * d.b;
  p.floor = NO_FLOOR;
  p.aspect = 1.4f + 0.5f * d.u[5];
  p.seed = d.b;
  p.kind = pyro::FIRE;
  return p;
}

pyro::Particle smoke_sprite(const PuffDraws& d) {
  pyro::Particle p;
  p.size_start = 0.08f;
  p.size_end = 0.35f + 0.25f * d.u[4];
  p.velocity = glm::vec3(0.24f * d.u[0] - 0.12f, 0.6f + 0.4f * d.u[1], 0.24f * d.u[2] - 0.12f);
  p.drag = 0.6f;
  p.gravity = -0.2f;
  p.life = 1.8f + 1.2f * d.u[3];
  p.growth = 2.0f;
  p.spin = SPIN_PER_SEED * d.b;
  p.spin_rate = 0.6f * d.u[5] - 0.3f;
  p.floor = NO_FLOOR;
  p.aspect = 1.0f;
  p.seed = d.b;
  p.kind = pyro::SMOKE;
  return p;
}

// The six draws after the ember's chance: u9 to u13 and the byte b.
pyro::Particle ember_sprite(pyro::Stream& stream) {
  float u[5];
  for (float& v : u) v = stream.uniform();
  const std::uint8_t b = byte_of(stream.next());
  pyro::Particle p;
  p.size_start = 0.01f + 0.008f * u[4];
  p.size_end = 0.006f;
  p.velocity = glm::vec3(0.6f * u[0] - 0.3f, 0.8f + u[1], 0.6f * u[2] - 0.3f);
  p.drag = 0.0f;
  p.gravity = -0.2f;
  p.life = 1.2f + 1.2f * u[3];
  p.growth = 2.0f;
  p.spin = SPIN_PER_SEED * b;
  p.floor = NO_FLOOR;
  p.swirl = 1.4f;
  p.aspect = 1.0f;
  p.seed = b;
  p.kind = pyro::EMBER;
  return p;
}

// The seed advances before each emission, so successive puffs open different streams. Above heat
// 0.15 the flame takes the first seven draws and the smoke the next seven; otherwise the smoke
// takes the first. At heat 0 the ember chance is 0, which leaves a cold hull with smoke alone.
void emission(ecs::Commands& commands, const pyro::PyroAssets& pyro, Piece& piece, glm::vec3 at, float heat) {
  piece.seed += GOLDEN;
  pyro::Stream stream(piece.seed);
  if (heat > FIRE_ABOVE) pyro::emit_with(commands, pyro, pyro.fire[1], fire_sprite(puff_draws(stream), heat), at);
  pyro::emit_with(commands, pyro, pyro.smoke[1], smoke_sprite(puff_draws(stream)), at + glm::vec3(0.0f, SMOKE_RISE, 0.0f));
  if (stream.uniform() < EMBER_CHANCE * heat) pyro::emit(commands, pyro, ember_sprite(stream), at);
}

// Squaring makes the glow drop fast at first: at 1.1 s f is 0.5 and the emission a quarter. The
// step where f reaches 0 still writes black before it drops the handles, so no faint glow stays
// behind.
void fade_glow(render::Store<render::StandardMaterial>& materials, Piece& piece) {
  if (piece.glow.empty()) return;
  const float f = std::clamp(1.0f - piece.age / GLOW_FADE, 0.0f, 1.0f);
  const float f2 = f * f;
  for (const render::StrongHandle<render::StandardMaterial>& m : piece.glow)
    if (render::StandardMaterial* material = materials.edit(m.id())) material->emissive = render::Color{EMBER_GLOW.x * f2, EMBER_GLOW.y * f2, EMBER_GLOW.z * f2, f2};
  if (f <= 0.0f) piece.glow.clear();
}

}  // namespace

float heat_of(const Piece& piece) { return piece.burn_total > 0.0f ? std::clamp(piece.burn_left / piece.burn_total, 0.0f, 1.0f) : 0.0f; }

void burn_piece(ecs::Commands& commands, const pyro::PyroAssets& pyro, render::Store<render::StandardMaterial>& materials, Piece& piece,
                glm::vec3 at, float dt) {
  // Taken before the time is spent, so the step that uses up burn_left still counts as hot.
  const float heat = heat_of(piece);
  piece.burn_left = std::max(piece.burn_left - dt, 0.0f);
  const bool smoulders = piece.kind == PieceKind::Hull && piece.age < HULL_SMOKES_UNTIL;
  if (heat > 0.0f || smoulders) {
    piece.next_puff -= dt;
    if (piece.next_puff <= 0.0f) {
      // Adding the interval instead of setting it carries the overshoot over, so the average rate
      // does not drift with the frame rate. The interval is 0.09 s at heat 1, 0.133 s at 0.5 and
      // 0.45 s when cold.
      piece.next_puff += heat > 0.0f ? PUFF_INTERVAL / (0.35f + 0.65f * heat) : COLD_INTERVAL;
      emission(commands, pyro, piece, at, heat);
    }
  }
  fade_glow(materials, piece);
}

void burn(ecs::Commands commands, ecs::Res<ecs::Time> time, ecs::OptRes<pyro::PyroAssets> pyro, ecs::OptResMut<engine::Assets> assets,
          ecs::Query<Piece, const math::Transform> pieces) {
  if (!pyro || !assets) return;
  const float dt = std::min(time->delta_secs(), kMaxStep);
  render::Store<render::StandardMaterial>& materials = assets.bypass().materials;
  bool glowing = false;
  pieces.each([&](ecs::Mut<Piece> piece, const math::Transform& at) {
    // Read before burn_piece, which may clear glow in the very step that writes the last black.
    // The materials are edited through bypass, so this flag decides whether the assets are marked
    // as changed.
    glowing = glowing || !piece.get().glow.empty();
    burn_piece(commands, pyro.get(), materials, *piece, at.translation, dt);
  });
  if (glowing) assets.set_changed();
}

// The square root keeps the light strong while the fire dies: heat 0.25 still gives half. The
// flicker factor stays between 0.44 and 1, so LIGHT_PEAK is the ceiling.
float firelight_intensity(const Piece& piece, const Firelight& light, float t) {
  if (piece.burn_total <= 0.0f) return 0.0f;
  const float p = light.phase + FLICKER_RATE * t;
  return std::sqrt(heat_of(piece)) * LIGHT_PEAK * (0.72f + 0.18f * std::sin(p) + 0.1f * std::sin(2.7f * p + 1.3f));
}

void firelight(ecs::Res<ecs::Time> time, ecs::Query<const Firelight, engine::PointLight, const ecs::Parent> lights,
               ecs::Query<const Piece> pieces) {
  const float t = time->elapsed_secs();
  lights.each([&](const Firelight& light, ecs::Mut<engine::PointLight> lamp, const ecs::Parent& parent) {
    const auto piece = pieces.get(parent.entity);
    // A light whose parent is not a piece keeps the intensity it had.
    if (!piece) return;
    lamp->light.intensity = firelight_intensity(std::get<0>(*piece), light, t);
  });
}

}  // namespace wreck
