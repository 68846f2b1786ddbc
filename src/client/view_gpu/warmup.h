#pragma once

// The warm-up of the first-person pieces (gloves, arms, rifle) across the two worlds. In the main world
// view_gpu::track publishes what each piece's meshes need; in the render world view_gpu::check, after
// the frame is drawn, latches a piece once its shown meshes were drawn with built programs on two frames
// in a row and then reports it ready while its meshes, materials and textures are resident. A piece's
// owner parks it (drawn 10000 units away) until its slot reads ready.

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "base/math/transform.h"
#include "client/view_gpu/latch.h"
#include "engine/ecs/ecs.h"
#include "engine/ecs/tasks.h"
#include "engine/engine/engine.h"

namespace view_gpu {

enum class ViewSlot : std::uint8_t { Gloves = 0, Arms = 1, Rifle = 2 };
inline constexpr std::size_t SLOT_COUNT = 3;

// On every first-person mesh entity of a piece (with its Mesh3d on the gun camera's layer).
struct ViewMesh {
  ViewSlot slot = ViewSlot::Gloves;
};

// On the entity a piece's owner moves in and out of view.
struct Parking {
  math::Transform place;
  ViewSlot slot = ViewSlot::Gloves;
};

// On an entity whose asynchronous mip-chain job still targets `image`: the job while it runs (none once
// its chain was written back, until the materials showing the image are refreshed).
struct BodyMips {
  render::Handle<render::Image> image;
  std::optional<ecs::Task<render::Image>> job;
};

// One slot of the shared record.
struct SharedSlot {
  Needs needs;
  std::vector<ecs::Entity> visible;  // shown view meshes, ascending
  SlotState state;
};

struct ViewGpuShared {
  std::mutex lock;
  std::array<SharedSlot, SLOT_COUNT> slots;  // under `lock`
  // Whether a render world checks the slots; written while the app is assembled, read without the lock.
  bool renderer = false;
};

// The same record in both worlds.
struct ViewGpu {
  std::shared_ptr<ViewGpuShared> shared;
};

// A slot's ready flag as an owner reads it: always ready without a render world.
bool slot_ready(const ViewGpu& gpu, ViewSlot slot);
// Whether every slot reads ready (always without a render world).
bool all_ready(const ViewGpu& gpu);

// Where a parked entity stands: its place, or 10000 units along z from it until its slot is ready.
math::Transform park_target(const Parking& parking, bool ready);
inline constexpr float PARK_DISTANCE = 10000.0f;

// A mesh of a first-person piece as its owner spawns it (beside ViewMesh): on the weapon layer,
// casting and receiving no shadows, and never frustum-culled, since parked it lies far outside the
// view and must still be drawn for its slot to latch.
engine::Mesh3d view_mesh(render::Handle<render::Mesh> mesh, render::Handle<render::StandardMaterial> material);

// The park step an owner runs each frame for its slot: writes a transform only when it differs.
void park(ViewSlot slot, bool ready, ecs::Query<const Parking, math::Transform>& parked);

// The last needs `track` published, per slot.
struct Published {
  std::array<Needs, SLOT_COUNT> needs;
  std::array<std::vector<ecs::Entity>, SLOT_COUNT> visible;
  std::array<Needs, SLOT_COUNT> building;  // kept only for its storage
  std::array<std::vector<ecs::Entity>, SLOT_COUNT> shown;
};

// Main world, update: gathers each slot's needs and shown meshes and publishes what changed.
void track(ecs::World& world, ecs::Local<Published> published);

// Kept by `check` between frames to reuse its storage.
struct Scratch {
  std::unordered_set<std::uint64_t> wanted;
  std::unordered_map<std::uint64_t, bool> seen;
};

// Render world, clean-up: reads the frame just drawn and the resident assets, writes the slots' flags.
void check(ecs::Res<ViewGpu> gpu, ecs::Res<engine::RenderDevice> device, ecs::Res<engine::ExtractedFrame> extracted,
           ecs::Local<Scratch> scratch);

// Inserts the record into the main world with `track`, and, when there is a render world, into it with
// `check` in its clean-up set. Add it after the render plugin.
struct ViewGpuPlugin : ecs::Plugin {
  static constexpr std::string_view NAME = "vantor_game::view_gpu::ViewGpuPlugin";
  void build(ecs::App& app) override;
};

}  // namespace view_gpu
