#pragma once

// The mip chains of loaded textures (bodies, first-person arms and gloves, rifle models, the figures'
// rifles, drones): each one-level texture is copied to a job on the compute pool that builds its chain
// (`queue_image_mips`, `queue_material_mips`, `queue_scene_mips`); `finish_mips` writes the chain back
// while the image is unchanged and then refreshes the materials that show it.

#include <cstdint>
#include <span>
#include <unordered_set>
#include <vector>

#include "client/view_gpu/warmup.h"
#include "engine/ecs/ecs.h"
#include "engine/engine/engine.h"
#include "engine/render/image.h"
#include "engine/render/material.h"

namespace actors::body {

// Queues a mip-chain job for one texture (`plain` 1: data averaged as it is) when it is in the store with
// one level and no pending job nor earlier call of this pass holds it; returns whether it started one.
bool queue_image_mips(render::Handle<render::Image> texture, std::uint8_t plain, engine::Assets& assets,
                      std::span<const render::Handle<render::Image>> pending, std::unordered_set<std::uint64_t>& queued,
                      ecs::Commands& commands);
// The images whose mip-chain jobs are still running.
std::vector<render::Handle<render::Image>> pending_mips(ecs::World& world);
// Queues a mip-chain job for every one-level texture of the material (base colour, normal map,
// metallic-roughness, occlusion) that no pending job and no earlier call of this pass (`queued`) holds.
void queue_material_mips(const render::StandardMaterial& material, engine::Assets& assets,
                         std::span<const render::Handle<render::Image>> pending,
                         std::unordered_set<std::uint64_t>& queued, ecs::Commands& commands);
// Every texture of every drawn material in the tree under `root` queued once, as one pass; nothing
// without an asset store.
void queue_scene_mips(ecs::World& world, ecs::Entity root);
// The image with its chain: data averaged plainly (`linear`), else normal maps renormalised and colour
// averaged in linear light; other formats as they are.
render::Image generate_mips(bool linear, render::Image image);
bool material_uses_image(const render::StandardMaterial& material, render::Handle<render::Image> image);
// Writes each finished chain back (while the image is unchanged), then refreshes the materials that
// show it and drops the job's entity.
void finish_mips(ecs::Commands commands, ecs::OptResMut<engine::Assets> assets,
                 ecs::Query<ecs::Entity, view_gpu::BodyMips> jobs);

// The scene depth first from `root`, the last child pushed visited first.
std::vector<ecs::Entity> walk_scene(const ecs::World& world, ecs::Entity root);

}  // namespace actors::body
