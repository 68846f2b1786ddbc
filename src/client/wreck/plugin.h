#pragma once

#include "engine/ecs/ecs.h"

namespace wreck {

// Inserts an empty WreckKit unless there is one and adds the wreck chain to the update schedule:
// prepare, scatter, tumble, burn, firelight, each after the one before (its commands applied between).
struct WreckPlugin : ecs::Plugin {
  void build(ecs::App& app) override;
};

}  // namespace wreck
