#pragma once

// The parts of weapon_stills: each draws its stills into the folder and returns how many failed.

#include <filesystem>

#include <glm/glm.hpp>

#include "engine/ecs/ecs.h"
#include "engine/render/renderer.h"
#include "engine/ui_layout/still.h"

namespace weapon_stills {

inline constexpr glm::uvec2 SIZE{640, 360};

// A camera at `eye` looking at `target` that draws `layers`.
ecs::Entity camera(ecs::World& w, glm::vec3 eye, glm::vec3 target, render::RenderLayers layers, float fov);
// The world as its cameras see it, written to `path`; false, with the reason on standard error, when not written.
bool write(ui_layout::StillRig& rig, ecs::World& world, const std::filesystem::path& path);

// The thirteen rifles (seven models, six showroom finishes), each from the side and from three quarters.
int rifles(ui_layout::StillRig& rig, const std::filesystem::path& dir);
// The pose builder's skeletons in its scripted runs, the frames of two falls, the figure shapes and the
// view model's two surface pictures.
int figures(ui_layout::StillRig& rig, const std::filesystem::path& dir);

}  // namespace weapon_stills
