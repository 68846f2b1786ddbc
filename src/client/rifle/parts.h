#pragma once

// The markers and holders of the first-person view model: the tree under the gun camera that holds
// the procedural rifle, the procedural hands and arm pieces and the two holders the character code
// loads the outfit's arms and gloves scenes into. The per-frame systems (presentation, rifle motion,
// rifle models, arms and gloves poses, outfit dressing) find the pieces by these components.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <glm/vec3.hpp>

#include "base/actors/outfit.h"
#include "base/math/transform.h"
#include "engine/ecs/entity.h"
#include "engine/render/assets.h"
#include "engine/render/material.h"

namespace rifle {

// The arm flags below read false (0) for the trigger arm, whose hand works the bolt and holds the knife,
// and true (1) for the off arm, whose hand holds the fore-end and handles the magazine.

// The rifle root under the gun camera.
struct RifleModel {};
// Every mesh piece of the procedural rifle, the bolt handle included.
struct ClassicPart {};
// The five magazine pieces; `rest` is the piece's spawn translation.
struct MagazinePart {
  glm::vec3 rest{0.0f};
};
// The grouping node under the root that holds the bolt handle.
struct BoltPart {};
// The grouping node of one hand.
struct HandPart {
  bool off_arm = false;
};
// The grouping node under each hand that holds its procedural glove.
struct FallbackGlove {};
// The arm grouping nodes, one of each per arm.
struct UpperArmPart {
  bool off_arm = false;
};
struct SleevePart {
  bool off_arm = false;
};
struct ElbowPart {
  bool off_arm = false;
};
struct ShoulderPart {
  bool off_arm = false;
};
struct CuffPart {
  bool off_arm = false;
};

// One procedural finger segment: its spawn transform, the distance along its local y about which it
// curls, and which digit of which hand it is.
struct alignas(16) GloveDigit {
  math::Transform rest;
  float pivot = 0.0f;           // metres along the segment's local y
  std::uint8_t digit = 0;       // 0 the thumb, 1 to 4 the fingers from the index on
  bool tip = false;             // false: the base segment
  bool trigger_hand = false;    // false: the off hand's glove
  bool operator==(const GloveDigit&) const = default;
};

// The kind of outfit wear an arm or glove piece is re-dressed with: 0 glove fabric, 1 wrist leather,
// 2 sleeve fabric (3 is the outfit's joint wear, which the procedural pieces do not use).
struct ArmWear {
  std::uint8_t kind = 0;
  bool operator==(const ArmWear&) const = default;
};

// The holder of the presented outfit's first-person arms scene (spawned empty and hidden).
inline constexpr std::size_t BODY_POINTS = 17;
inline constexpr std::uint8_t NO_OUTFIT = 255;
struct ViewArms {
  std::vector<std::pair<OutfitId, std::string>> scenes;  // the scene paths asked for, one per outfit at most
  bool ready = false;                                    // the scene on show has all six arm joints, prepared
  std::array<glm::vec3, BODY_POINTS> rest{};             // every joint point at rest, in the body skeleton's order
  std::optional<ecs::Entity> scene;                      // the root of the arms scene on show
  std::uint8_t outfit = NO_OUTFIT;                       // the outfit of that scene
};

// The holder of the gloves scene (spawned empty, shown).
struct ViewGloves {
  std::optional<render::Handle<render::StandardMaterial>> leather;  // the leather meshes' material, once prepared
  std::optional<ecs::Entity> scene;                                 // the spawned gloves scene root
  bool ready = false;  // both hands, every required joint and a leather mesh were found
};

}  // namespace rifle
