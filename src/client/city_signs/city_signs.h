#pragma once

// The night city's two rooftop billboards outside the plaza: each a framed, self-lit picture of the
// embedded sector sign on a tall column reaching down to 38 m below the plaza, made of one cube and
// one picture quad, a face and a frame material.

#include <array>
#include <cstdint>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "base/assets/embedded.h"
#include "engine/ecs/ecs.h"
#include "engine/engine/engine.h"

namespace city_signs {

// The name both billboards' parent entities carry.
inline constexpr const char* kSignName = "Vantor Rooftop Billboard";
// The world height the columns reach down to.
inline constexpr float kColumnFoot = -38.0f;

// One billboard: where its parent stands, its turn about +Y and its board's size.
struct Sign {
  glm::vec3 position;
  glm::quat rotation;
  float width, height, depth;
};
inline constexpr std::array<Sign, 2> kSigns = {{
    {{48.0f, 16.5f, -28.0f}, glm::quat(0.8909511f, 0.0f, -0.4540992f, 0.0f), 12.5f, 6.6f, 0.22f},
    {{64.0f, 15.0f, 18.0f}, glm::quat(0.5382122f, 0.0f, -0.8428094f, 0.0f), 10.5f, 5.55f, 0.22f},
}};

enum class PartMesh : std::uint8_t { Cube, Quad };
enum class PartMaterial : std::uint8_t { Frame, Face };

// A child of a billboard, unturned, in the parent's frame.
struct Part {
  PartMesh mesh;
  PartMaterial material;
  glm::vec3 translation;
  glm::vec3 scale;
};
inline constexpr std::size_t kPartCount = 10;

// The sign's parts in spawn order: column, backboard, face, top, bottom, left and right rails, two
// legs and the base beam. The picture faces local +Z, 0.14 in front of the backboard's middle.
std::array<Part, kPartCount> parts(const Sign& sign);

// The sector sign picture from PNG bytes as sRGB with its mip chain, clamped at the edges; bytes that
// do not decode end the program with "the embedded sector sign texture must decode".
render::Image sign_picture(assets::Bytes png);

// Decodes the embedded picture now (it is decoded once a run, on first use).
void decode_picture();

// Adds the meshes, picture and materials to the stores and queues both billboards: each a parent
// (world::WorldEntity, ecs::Name kSignName) with its ten parts as children, none casting shadows.
void build(ecs::Commands& commands, engine::Assets& assets);

}  // namespace city_signs
