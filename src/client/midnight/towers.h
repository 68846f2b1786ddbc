#pragma once

// The four domed corner towers of the night plaza and the one mesh of energy fields that fills their
// sixteen doors.

#include <array>

#include <glm/vec2.hpp>

#include "client/midnight/city.h"

namespace midnight {

// The tower centres (x, z), in building order.
inline constexpr std::array<glm::vec2, 4> kTowerCentres = {{{-26.8f, -15.5f}, {26.8f, -15.5f}, {-26.8f, 15.5f}, {26.8f, 15.5f}}};

// A tower's block: its size, standing on the floor at the tower centre. Its bronze rings wrap round it
// at heights inside it, so it hides all of them but the slivers out of its faces' middles.
inline constexpr glm::vec3 kTowerBlock{6.0f, 5.5f, 6.0f};

// A tower's dome: the unit sphere scaled so and centred this high over the tower centre.
inline constexpr glm::vec3 kDomeScale{3.0f, 1.7f, 3.0f};
inline constexpr float kDomeHeight = 5.5f;

// One face of a tower: along X or Z, on the side `sign`, of the tower at `centre`.
struct TowerFace {
  glm::vec2 centre;
  bool x_axis = true;
  float sign = 1.0f;
};

// The world point `d` metres out along the face's normal, `lat` along the face, `y` up.
glm::vec3 face_point(const TowerFace& face, float d, float lat, float y);
glm::vec3 face_normal(const TowerFace& face);

// The spot lamp of a face: where it hangs and its turn (local -Z down the beam, +Y up).
struct FaceSpot {
  glm::vec3 position;
  glm::quat rotation;
};
FaceSpot face_spot(const TowerFace& face);

// The tower at `centre`: block, dome, rings, its four faces with lamps, doors and shafts, latitude
// rings, ribs, finial and corner lamps. Each face appends its door anchor to city.doors.
void build_tower(City& city, glm::vec2 centre);

// The door fields of every anchor: 9 vertices (centre first) and 8 triangles per door.
render::Mesh door_field_mesh(const std::vector<DoorAnchor>& doors);

// Spawns the door-field mesh of city.doors, marked for its material and out of the shadow maps.
void build_door_field(City& city);

}  // namespace midnight
