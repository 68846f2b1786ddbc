#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/ecs/command_queue.h"
#include "engine/ecs/entity.h"
#include "engine/ecs/label.h"

namespace ecs {

class World;

// What a running system sees: its world, its change-detection window and its command queue; observers
// also see the event that triggered them.
struct SystemContext {
  World* world = nullptr;
  Tick last_run = 0;
  Tick this_run = 0;
  CommandQueue* commands = nullptr;
  const void* event = nullptr;
  Entity target = Entity::null();
};

// What a system reads and writes, by type index (resources and components share the index space).
// A parallel executor may run two systems together when neither writes what the other touches.
struct Access {
  std::vector<std::uint32_t> reads;
  std::vector<std::uint32_t> writes;
  bool world = false;  // exclusive: the whole world
};
bool conflicts(const Access& a, const Access& b);

// A system with its parameter state erased. Run conditions are systems that return their verdict; plain
// systems return true.
struct System {
  std::string name;
  Label label;
  std::function<bool(SystemContext&)> run;
  bool exclusive = false;
  Access access;
  Tick last_run = 0;
  std::uint64_t last_run_total = 0;  // World::change_ticks_total at the last run
  CommandQueue commands;
};

// Runs a system once: fresh tick, its body, then its queued commands.
bool run_system(System& system, World& world, const void* event = nullptr, Entity target = Entity::null());

}  // namespace ecs
