#pragma once

// The rifle model on show in the first-person view: kept by the model presentation
// (client/rifle_models, which names it `rifle_models::ActiveModel`), read by the stow.

#include <cstdint>
#include <optional>

#include "base/rifle_models/finishes.h"
#include "engine/ecs/ecs.h"

namespace rifle {

// The model entity on show and the rifle it shows (or was last asked to show).
struct ActiveModel {
  std::optional<ecs::Entity> model;
  std::uint8_t rifle = rifle_models::NO_RIFLE;
};

}  // namespace rifle
