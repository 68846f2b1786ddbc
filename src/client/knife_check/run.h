#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "base/report_json/json.h"
#include "engine/ecs/ecs.h"

// The "--knife-check" run inside the client: the script on the controls and the simulation, the stills
// with their entries, the report and the end of the run.
namespace knife_check {

struct KnifeCheck {
  std::filesystem::path dir;
  std::vector<std::string> files;          // the stills taken, in order
  std::vector<report_json::Value> states;  // one entry a still
  std::uint32_t frame = 0;                 // advanced by direct
  bool reported = false;
};

// With "--knife-check DIR" among `args`: the folder, the check clock, `KnifeCheck` and its two systems.
// Without it nothing changes.
void install(ecs::App& app, const std::vector<std::string>& args);

// Pre-update, after the input: the frame count, the set-up, the rival's place and the script's inputs.
void direct(ecs::World& world);

// Post-update, after the transforms: the stills and their entries, then the report and the end.
void capture(ecs::World& world);

}  // namespace knife_check
