#pragma once

// The night shuttle's carriage as the scene draws it: a root at the car's centre with three children,
// the long sides and the ends in their pictures and the roof and floor in the kit's paint.

#include <span>

#include "client/level_surfaces/batches.h"
#include "engine/ecs/ecs.h"
#include "engine/engine/engine.h"

namespace maps {

// The moving shuttle car of night_shuttle (the carriage's root).
struct ShuttleCar {};

}  // namespace maps

namespace maps::shuttle {

// The picture material of a carriage face: the decoded picture (sRGB, mip chain with the nearest
// filter) as base colour, roughness 0.42, metallic 0.25. A picture that does not decode ends the
// program with "carriage texture must decode".
level_surfaces::MaterialHandle carriage_material(engine::Assets& assets, std::span<const std::uint8_t> png);

// Appends the face origin, origin + u, origin + u + v, origin + v with the normal u x v, the picture
// upright on it (texture v 0 along the top edge).
void push_face(render::Mesh& mesh, glm::vec3 origin, glm::vec3 u, glm::vec3 v);

// The three meshes of a carriage of full size (w, h, l): sides, ends, roof and floor.
std::array<render::Mesh, 3> carriage_meshes(glm::vec3 size);

// Spawns the carriage at `centre` and returns its root; roof and floor take `paint`.
// Decodes the carriage's pictures now (they are decoded once a run, on first use).
void decode_pictures();

ecs::Entity build_carriage(ecs::Commands& commands, engine::Assets& assets, glm::vec3 centre, glm::vec3 size,
                           level_surfaces::MaterialHandle paint);

}  // namespace maps::shuttle
