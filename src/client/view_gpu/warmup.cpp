/*
 * Decides across the main and render worlds when a first-person piece may leave its parking place.
 * In the main world, track gathers needs and shown meshes per slot and publishes the differences
 * into a record guarded by a mutex. In the render world, check compares that record with the frame
 * just drawn and with GPU residency, and writes the flags that slot_ready and all_ready read back.
 * A parked piece has to go on being drawn, or its streak would never start.
 */
#include "client/view_gpu/warmup.h"

#include <algorithm>

#include "client/midnight/environment.h"
#include "client/view/records.h"

namespace view_gpu {
namespace {

template <class T>
void sort_unique(std::vector<T>& list) {
  // std::unique drops adjacent duplicates only, so the sort has to come first. It also makes two
  // lists with the same content compare equal whatever order the query visited the entities in.
  std::sort(list.begin(), list.end());
  list.erase(std::unique(list.begin(), list.end()), list.end());
}

void clear(Needs& needs) {
  // Clearing keeps the vectors' capacity, so the per-frame rebuild in track can reuse its storage.
  needs.meshes.clear();
  needs.materials.clear();
  needs.images.clear();
  needs.entities.clear();
  needs.cameras.clear();
}

bool same_targets(const Needs& a, const Needs& b) {
  return a.meshes == b.meshes && a.materials == b.materials && a.entities == b.entities && a.cameras == b.cameras;
}

// The level count the image's GPU copy will have: a generated chain for a one-level image that asks
// for one, else the levels it carries; 0 while it is not loaded.
std::uint32_t expected_mips(const render::Store<render::Image>& images, render::Handle<render::Image> handle) {
  const render::Image* image = images.get(handle);
  if (!image) return 0;
  if (!(image->generate_mips && image->mip_levels == 1)) return std::max(image->mip_levels, 1u);
  std::uint32_t levels = 1;
  // Halves the longer side down to 1: 1024 by 512 takes ten halvings and gives 11 levels, and 300
  // goes 150, 75, 37, 18, 9, 4, 2, 1 and gives 9. The count must match the renderer's exactly,
  // since resident compares the two for equality.
  for (std::uint32_t side = std::max(image->size.x, image->size.y); side > 1; side >>= 1) ++levels;
  return levels;
}

}  // namespace

bool slot_ready(const ViewGpu& gpu, ViewSlot slot) {
  // Without a render world check never runs and the flags would stay false, leaving the pieces
  // parked for good.
  if (!gpu.shared->renderer) return true;
  const std::lock_guard guard(gpu.shared->lock);
  return gpu.shared->slots[static_cast<std::size_t>(slot)].state.ready;
}

bool all_ready(const ViewGpu& gpu) {
  if (!gpu.shared->renderer) return true;
  const std::lock_guard guard(gpu.shared->lock);
  for (const SharedSlot& slot : gpu.shared->slots)
    if (!slot.state.ready) return false;
  return true;
}

math::Transform park_target(const Parking& parking, bool ready) {
  math::Transform at = parking.place;
  // The offset is taken from the stored place, not from the current transform, so repeated calls
  // do not add up: a place at z 2 always parks at 10002.
  if (!ready) at.translation.z += PARK_DISTANCE;
  return at;
}

engine::Mesh3d view_mesh(render::Handle<render::Mesh> mesh, render::Handle<render::StandardMaterial> material) {
  engine::Mesh3d m = engine::mesh3d(mesh, material);
  m.item.layers = WEAPON_LAYER;
  m.item.casts_shadows = false;
  m.item.receives_shadows = false;
  m.item.frustum_culled = false;
  return m;
}

void park(ViewSlot slot, bool ready, ecs::Query<const Parking, math::Transform>& parked) {
  parked.each([&](const Parking& p, ecs::Mut<math::Transform> at) {
    if (p.slot != slot) return;
    const math::Transform target = park_target(p, ready);
    if (at.read() != target) *at = target;
  });
}

void track(ecs::World& world, ecs::Local<Published> published) {
  const ViewGpu* gpu = world.get_resource<ViewGpu>();
  const engine::Assets* assets = world.get_resource<engine::Assets>();
  if (!gpu || !assets) return;
  Published& p = *published;
  std::vector<render::Handle<render::Image>> pending;
  // Images whose mip chain is still being built; a slot that uses one cannot read as resident yet.
  world.query<const BodyMips>().each([&](const BodyMips& m) { pending.push_back(m.image); });
  std::vector<CameraKey> cameras;
  world.query<const engine::Camera, const GunCamera>().each([&](const engine::Camera& c, const GunCamera&) {
    cameras.push_back(CameraKey{c.camera.msaa_samples, c.camera.hdr});
  });
  for (std::size_t s = 0; s < SLOT_COUNT; ++s) {
    clear(p.building[s]);
    p.shown[s].clear();
  }
  // When no entity carries a Visibility, the walk up the hierarchy is skipped and the mesh's own
  // flag decides.
  const bool any_visibility = world.query<const engine::Visibility>().count() > 0;
  world.query<ecs::Entity, const ViewMesh, const engine::Mesh3d>().each([&](ecs::Entity e, const ViewMesh& v, const engine::Mesh3d& m) {
    const auto s = static_cast<std::size_t>(v.slot);
    if (s >= SLOT_COUNT) return;
    Needs& n = p.building[s];
    n.meshes.push_back(m.item.mesh);
    n.materials.push_back(m.item.material);
    n.entities.push_back(e);
    if (m.visible && (!any_visibility || engine::visible_in_hierarchy(world, e))) p.shown[s].push_back(e);
    if (const render::StandardMaterial* material = assets->materials.get(m.item.material)) {
      // The textures a standard material samples; the depth map is not drawn by the view pieces.
      for (const auto& texture : {material->base_color_texture, material->normal_map_texture,
                                  material->metallic_roughness_texture, material->occlusion_texture,
                                  material->emissive_texture}) {
        if (!texture) continue;
        const bool waiting = std::find(pending.begin(), pending.end(), *texture) != pending.end();
        // The level count and the waiting flag depend on the image alone, so a texture shared by
        // several materials yields equal entries that sort_unique folds into one.
        n.images.push_back(ImageNeed{*texture, expected_mips(assets->images, *texture), waiting});
      }
    }
  });
  ViewGpuShared& shared = *gpu->shared;
  for (std::size_t s = 0; s < SLOT_COUNT; ++s) {
    Needs& n = p.building[s];
    n.cameras = cameras;
    sort_unique(n.meshes);
    sort_unique(n.materials);
    sort_unique(n.images);
    sort_unique(n.entities);
    sort_unique(n.cameras);
    // The comparison with the private copy needs no lock, so a frame without changes does not
    // contend with check for this slot's needs.
    if (n != p.needs[s]) {
      const std::lock_guard guard(shared.lock);
      SharedSlot& slot = shared.slots[s];
      if (slot.needs != n) {
        // New meshes, materials, entities or cameras make earlier draws worthless; new images alone
        // only wait for their upload.
        if (!same_targets(slot.needs, n)) {
          slot.state.queued = false;
          slot.state.streak = 0;
        }
        slot.needs = n;
        // Readiness falls for any change, even one of images alone. As the latch then survives,
        // check can raise it again as soon as the new images are resident, without two more drawn
        // frames.
        slot.state.ready = false;
      }
    }
    if (n != p.needs[s]) p.needs[s] = n;
    std::vector<ecs::Entity>& shown = p.shown[s];
    std::sort(shown.begin(), shown.end());
    // A change in which meshes are shown leaves streak, latch and readiness alone; an unlatched
    // slot is simply judged by the new list at the next check.
    if (shown != p.visible[s]) {
      const std::lock_guard guard(shared.lock);
      if (shared.slots[s].visible != shown) shared.slots[s].visible = shown;
      p.visible[s] = shown;
    }
  }
}

void check(ecs::Res<ViewGpu> gpu, ecs::Res<engine::RenderDevice> device, ecs::Res<engine::ExtractedFrame> extracted,
           ecs::Local<Scratch> scratch) {
  ViewGpuShared& shared = *gpu->shared;
  const engine::ExtractedFrame& x = *extracted;
  if (!x.assets) return;
  Scratch& sc = *scratch;
  sc.wanted.clear();
  {
    // The lock is held just long enough to copy the entities of unlatched slots and is released
    // while the draws are scanned. If track changes a list in between, an entity that was not
    // wanted is missing from seen and its slot counts as undrawn for this frame.
    const std::lock_guard guard(shared.lock);
    for (const SharedSlot& slot : shared.slots) {
      if (slot.state.queued) continue;
      for (const ecs::Entity e : slot.visible) sc.wanted.insert(e.bits());
    }
  }
  sc.seen.clear();
  const render::Renderer& renderer = device->renderer;
  if (!sc.wanted.empty()) {
    const std::vector<render::ItemDraw>& draws = render::last_item_draws(renderer);
    const std::size_t items = std::min(draws.size(), x.item_entities.size());
    for (std::size_t i = 0; i < items; ++i) {
      const std::uint64_t e = x.item_entities[i].bits();
      // Items that were not drawn are skipped rather than recorded as false, so they do not spoil
      // another item of the same entity that was drawn. An entity with no drawn item stays out of
      // seen and fails the test below.
      if (draws[i] == render::ItemDraw::NotDrawn || !sc.wanted.contains(e)) continue;
      const bool built = draws[i] == render::ItemDraw::Drawn;
      const auto [at, fresh] = sc.seen.try_emplace(e, built);
      // One entity can own several items, and a single one without a built program makes the whole
      // entity count as not built.
      if (!fresh) at->second = at->second && built;
    }
  }
  const render::AssetRefs refs{x.assets->meshes, x.assets->images, x.assets->materials};
  const std::lock_guard guard(shared.lock);
  for (SharedSlot& slot : shared.slots) {
    bool drawn = !slot.state.queued && !slot.visible.empty() && !sc.seen.empty();
    if (drawn) {
      for (const ecs::Entity e : slot.visible) {
        const auto found = sc.seen.find(e.bits());
        if (found == sc.seen.end() || !found->second) {
          drawn = false;
          break;
        }
      }
    }
    // Residency is asked only of a slot that is (or is about to be) latched.
    const bool latching = slot.state.queued || (drawn && slot.state.streak + 1 >= 2);
    check_slot(slot.state, drawn, latching && resident(renderer, refs, slot.needs));
  }
}

void ViewGpuPlugin::build(ecs::App& app) {
  auto shared = std::make_shared<ViewGpuShared>();
  app.insert_resource(ViewGpu{shared});
  // After the looks have set the cameras for the frame (their samples and HDR enter the needs).
  app.add_systems(ecs::Update, ecs::systems(track).after(&midnight::environment));
  if (ecs::SubApp* render_app = app.sub_app(ecs::RenderApp)) {
    // Set while the app is assembled because slot_ready and all_ready read it without the lock.
    shared->renderer = true;
    render_app->world.insert_resource(ViewGpu{shared});
    render_app->schedule(ecs::Render).add(ecs::systems(check).in_set(ecs::RenderSet::Cleanup));
  }
}

}  // namespace view_gpu
