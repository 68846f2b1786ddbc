/*
 * Carries each frame from the main ECS world to the renderer and brings the results back. The
 * extract callback set up in RenderPlugin::build fills an ExtractedFrame with copied cameras,
 * lights, items and sprites, plus pointers to main-world resources; draw_frame then renders it and
 * writes screenshots, adapter info and drawn entities back through those pointers. The next run of
 * mark_view_visibility turns the drawn list into ViewVisibility components. Asset memory is
 * trimmed along the way: unused assets are collected, and CPU copies of render-only meshes and
 * images are released once the renderer has them. The renderer is created in RenderPlugin::finish,
 * after the window exists.
 */
#include "engine/engine/engine.h"

#include <algorithm>
#include <limits>
#include <string>
#include <utility>

#include "engine/render/view_lists.h"

namespace engine {

void read_input(ecs::ResMut<PrimaryWindow> window, ecs::ResMut<Input> input, ecs::EventWriter<ecs::AppExit> exit) {
  platform::InputFrame& frame = input.bypass().frame;
  platform::poll_input(window.bypass().window, frame);
  // The bypass above leaves the change tick alone, so Input is marked here once per poll, even
  // when nothing was pressed. The window is never marked, so polling does not look like a window
  // change.
  input.set_changed();
  if (frame.close_requested) exit.send(ecs::AppExit::success());
}

void draw_frame(ecs::ResMut<RenderDevice> device, ecs::ResMut<ExtractedFrame> extracted) {
  ExtractedFrame& x = extracted.bypass();
  // Both pointers are set by the extract callback and are null when the main world lacks the
  // resource; without a window or assets the frame is skipped and pending screenshot paths stay
  // queued in x.
  if (!x.window || !x.assets) return;
  render::Renderer& renderer = device.bypass().renderer;
  for (std::filesystem::path& path : x.screenshots) render::request_screenshot(renderer, std::move(path));
  x.screenshots.clear();
  const render::AssetRefs refs{x.assets->meshes, x.assets->images, x.assets->materials};
  render::set_upload_budget(renderer, x.upload_budget);
  // Extraction does not touch this flag, so it is set here before each render. The swap below asks
  // the renderer whether pixels were really produced, so a frame without them leaves the window
  // showing its earlier picture.
  x.frame.pixels = !x.only_for_stills;
  const glm::uvec2 target = window_pixels(*x.window);
  render::set_window_size(renderer, target);
  render::render_frame(renderer, refs, x.frame, target);
  // Has to follow render_frame: a mesh can give up its CPU data only after the renderer holds it.
  release_drawn_meshes(renderer, x.assets->meshes);
  if (render::last_frame_pixels(renderer)) platform::swap_window(x.window->window);
  if (x.results) {
    for (render::ScreenshotResult& r : render::take_screenshot_results(renderer)) x.results->finished.push_back(std::move(r));
  }
  if (x.adapter && !x.adapter->info) x.adapter->info = render::adapter_info(renderer);
  // Pairs draw results with entities by position, which works because extract_items pushes one
  // entity for each item.
  if (x.drawn) collect_drawn(x.item_entities, render::last_item_draws(renderer), x.drawn->entities);
}

std::size_t release_drawn_meshes(const render::Renderer& renderer, render::Store<render::Mesh>& meshes) {
  std::size_t released = 0;
  for (std::uint32_t i = 0; i < meshes.slots.size(); ++i) {
    auto& slot = meshes.slots[i];
    // Empty positions double as the mark of a mesh already released, so later frames pass over it
    // cheaply.
    if (!slot.value || !slot.value->render_only || slot.value->positions.empty()) continue;
    // The handle is rebuilt from slot index and generation to ask about exactly this mesh. Until
    // it is resident, the CPU arrays are still the source for its upload and must stay.
    if (!render::mesh_resident(renderer, meshes, render::Handle<render::Mesh>{i, slot.generation})) continue;
    render::Mesh& m = *slot.value;
    // Written in place, not through edit: the version, and so the GPU copy, stay.
    m.positions = {}, m.normals = {}, m.uv0 = {}, m.uv1 = {}, m.tangents = {}, m.colors = {};
    m.joints = {}, m.weights = {}, m.indices = {}, m.joint_levels = {}, m.made_clusters = {};
    ++released;
  }
  return released;
}

void collect_drawn(const std::vector<ecs::Entity>& items, const std::vector<render::ItemDraw>& draws,
                   std::vector<ecs::Entity>& drawn) {
  drawn.clear();
  // Bounded by the shorter list, so entities without a matching draw result count as not drawn.
  const std::size_t count = std::min(items.size(), draws.size());
  for (std::size_t i = 0; i < count; ++i) {
    if (draws[i] != render::ItemDraw::NotDrawn) drawn.push_back(items[i]);
  }
}

void mark_view_visibility(ecs::Commands commands, ecs::Res<DrawnEntities> drawn,
                          ecs::Query<ecs::Entity, ecs::With<Mesh3d>, ecs::Opt<ViewVisibility>> meshes,
                          ecs::Local<DrawnStamps> stamps) {
  DrawnStamps& d = *stamps;
  // Starting a new round invalidates all older stamps without clearing the arrays. If entity index
  // 7 is drawn in round 12, round_of[7] is 12; in round 13, if it is not drawn, 12 no longer
  // equals 13 and it reads as unseen.
  ++d.round;
  for (const ecs::Entity e : drawn->entities) {
    if (e.index >= d.round_of.size()) {
      d.round_of.resize(e.index + 1, 0);
      d.entity_of.resize(e.index + 1, 0);
    }
    d.round_of[e.index] = d.round;
    // The full bits include the generation, so a new entity that reuses the index of a drawn,
    // since despawned one is not taken for it.
    d.entity_of[e.index] = e.bits();
  }
  meshes.each([&](ecs::Entity e, ecs::Mut<ViewVisibility> view) {
    const bool seen = e.index < d.round_of.size() && d.round_of[e.index] == d.round && d.entity_of[e.index] == e.bits();
    if (view) {
      // Marks a change only when visibility flips, so change detection stays quiet for meshes that
      // remain seen or unseen.
      view.set_if_neq(ViewVisibility{seen});
    } else {
      // A mesh without the component gets it through a command, since the insertion must not alter
      // component storage while the query walks it.
      commands.entity(e).insert(ViewVisibility{seen});
    }
  });
}

glm::uvec2 window_pixels(const PrimaryWindow& window) { return platform::drawable_size(window.window); }

void WindowPlugin::build(ecs::App& app) {
  platform::OpenedWindow opened = platform::open_window(window);
  if (!opened.window) ecs::fail("Cannot open the game window: " + opened.error);
  app.insert_resource(PrimaryWindow{std::move(*opened.window)});
  app.init_resource<Input>();
  app.add_systems(ecs::PreUpdate, ecs::systems(read_input).in_set(InputSystem::Read));
}

namespace {

// Forward is the negated third column (the local z axis), normalized to remove scale: a column of
// (0, 0, 2) gives (0, 0, -1). A zero column, as from zero scale, falls back to -z instead of
// dividing by zero.
glm::vec3 forward_of(const glm::mat4& m) {
  const glm::vec3 z(m[2]);
  const float length = glm::length(z);
  return length > 0.0f ? -z / length : glm::vec3(0.0f, 0.0f, -1.0f);
}

// The picture the views are culled for when there is no window (headless checks).
constexpr glm::uvec2 kHeadlessTarget{1920, 1080};

// With more point and spot lights than the renderer takes, those it keeps are the ones that can reach
// a view (their range meets the view volume of an active camera sharing a layer with them), nearest
// first (by the distance to the nearest such camera). Fewer, they stay as they are.
void keep_lights_in_reach(const ecs::World& main, render::Frame& frame) {
  // Point and spot lights share one cap, so their sum is compared. Past it, lights that reach no
  // view are dropped even if the remainder would fit: with a cap of 4 and six lights of which two
  // reach a view, two are kept.
  if (frame.point_lights.size() + frame.spot_lights.size() <= render::kMaxPointLights) return;
  const PrimaryWindow* window = main.get_resource<PrimaryWindow>();
  const glm::uvec2 target = window ? window_pixels(*window) : kHeadlessTarget;
  struct View {
    render::Planes planes;
    glm::vec3 eye;
    render::RenderLayers layers;
  };
  // The defaulted comparison goes by member order: distance, then points before spots, then index.
  // Equal distances therefore resolve the same way each frame, and reordering the members would
  // change which lights win.
  struct Ranked {
    float distance;
    bool spot;
    std::uint32_t index;
    auto operator<=>(const Ranked&) const = default;
  };
  // Kept between frames for their memory; over the cap is rare, but then it is every frame.
  thread_local std::vector<View> views;
  thread_local std::vector<Ranked> ranked;
  thread_local std::vector<render::PointLight> points;
  thread_local std::vector<render::SpotLight> spots;
  views.clear();
  for (const render::Camera& c : frame.cameras) {
    if (c.active) views.push_back({render::camera_planes(c, target), glm::vec3(c.world[3]), c.layers});
  }
  ranked.clear();
  const auto rank = [&](const auto& lights, bool spot) {
    for (std::uint32_t i = 0; i < lights.size(); ++i) {
      const auto& l = lights[i];
      float nearest = std::numeric_limits<float>::infinity();
      for (const View& v : views) {
        // The range is raised to at least 1e-4, so a light with zero range is still tested as a
        // tiny sphere.
        if ((v.layers & l.layers) != 0 && render::sphere_reaches_view(v.planes, l.position, std::max(l.range, 1e-4f)))
          nearest = std::min(nearest, glm::length(l.position - v.eye));
      }
      // Infinity here means that no active camera sharing a layer can be reached, so the light is
      // left out.
      if (nearest < std::numeric_limits<float>::infinity()) ranked.push_back({nearest, spot, i});
    }
  };
  rank(frame.point_lights, false);
  rank(frame.spot_lights, true);
  if (ranked.size() > render::kMaxPointLights) {
    // Partitions the nearest lights to the front without ordering the whole list; the sort below
    // then handles at most the cap.
    std::nth_element(ranked.begin(), ranked.begin() + render::kMaxPointLights, ranked.end());
    ranked.resize(render::kMaxPointLights);
  }
  std::sort(ranked.begin(), ranked.end());
  points.clear();
  spots.clear();
  // Chosen lights are gathered in scratch lists first because the indices refer to the frame's own
  // lists, which must stay intact until the last one is read. Each kind keeps its nearest-first
  // order.
  for (const Ranked& r : ranked) {
    if (r.spot) {
      spots.push_back(frame.spot_lights[r.index]);
    } else {
      points.push_back(frame.point_lights[r.index]);
    }
  }
  frame.point_lights.assign(points.begin(), points.end());
  frame.spot_lights.assign(spots.begin(), spots.end());
}

// Appends to lists the caller has cleared, and needs frame.cameras filled already, because
// keep_lights_in_reach culls against them.
void extract_lights(ecs::World& main, render::Frame& frame) {
  using ecs::Entity;
  using ecs::GlobalTransform;
  using ecs::Opt;
  main.query<Entity, const DirectionalLight, const GlobalTransform, Opt<const RenderLayers>>().each(
      [&](Entity e, const DirectionalLight& l, const GlobalTransform& g, const RenderLayers* layers) {
        // Directional lights past the cap are dropped in query order, with no ranking like the one
        // point and spot lights get.
        if (frame.directional_lights.size() >= render::kMaxDirectionalLights || !visible_in_hierarchy(main, e)) return;
        render::DirectionalLight light = l.light;
        light.direction = forward_of(g.matrix);
        // A RenderLayers component replaces the mask stored in the light; without one the light's
        // own mask stands. The other lights, cameras and items follow the same rule.
        if (layers) light.layers = layers->mask;
        frame.directional_lights.push_back(light);
      });
  main.query<Entity, const PointLight, const GlobalTransform, Opt<const RenderLayers>>().each(
      [&](Entity e, const PointLight& l, const GlobalTransform& g, const RenderLayers* layers) {
        if (!visible_in_hierarchy(main, e)) return;
        render::PointLight light = l.light;
        light.position = g.translation();
        if (layers) light.layers = layers->mask;
        frame.point_lights.push_back(light);
      });
  main.query<Entity, const SpotLight, const GlobalTransform, Opt<const RenderLayers>>().each(
      [&](Entity e, const SpotLight& l, const GlobalTransform& g, const RenderLayers* layers) {
        if (!visible_in_hierarchy(main, e)) return;
        render::SpotLight light = l.light;
        light.position = g.translation();
        light.direction = forward_of(g.matrix);
        if (layers) light.layers = layers->mask;
        frame.spot_lights.push_back(light);
      });
  // Runs after both queries, since the cap applies to point and spot lights together.
  keep_lights_in_reach(main, frame);
  main.query<Entity, const FogVolume, const GlobalTransform>().each([&](Entity e, const FogVolume& v, const GlobalTransform& g) {
    if (frame.fog_volumes.size() >= render::kMaxFogVolumes || !visible_in_hierarchy(main, e)) return;
    frame.fog_volumes.push_back(v);
    frame.fog_volumes.back().world = g.matrix;
  });
}

void extract_items(ecs::World& main, render::Frame& frame, std::vector<ecs::Entity>* entities) {
  using ecs::Entity;
  using ecs::Opt;
  // Visibility and layer components are rare: the hierarchy is only walked when any exist.
  const bool any_visibility = main.query<const Visibility>().count() > 0;
  const Assets* assets = main.get_resource<Assets>();
  main.query<Entity, const Mesh3d, Opt<const ecs::GlobalTransform>, Opt<const RenderLayers>, Opt<const SkinnedMesh>,
             Opt<const VisibilityRange>>()
      .each([&](Entity e, const Mesh3d& m, const ecs::GlobalTransform* g, const RenderLayers* layers,
                const SkinnedMesh* skin, const VisibilityRange* range) {
        if (!m.visible || (any_visibility && !visible_in_hierarchy(main, e))) return;
        frame.items.push_back(m.item);
        render::DrawItem& item = frame.items.back();
        // Must stay paired with the push to frame.items: collect_drawn later maps draw results to
        // entities by index, so a skipped or extra entry would shift every entity after it.
        if (entities) entities->push_back(e);
        if (g) item.world = g->matrix;
        if (layers) item.layers = layers->mask;
        if (range) item.visibility_range = *range;
        if (skin && assets) {
          // Skins share one joint array, and each item records its slice. With 40 matrices already
          // present, a skin of 25 joints gets Skin{40, 25}. When appending fails, item.skin keeps
          // the value copied from the mesh component.
          const auto first = static_cast<std::uint32_t>(frame.joints.size());
          if (append_joint_matrices(main, *assets, *skin, frame.joints))
            item.skin = render::Skin{first, static_cast<std::uint32_t>(frame.joints.size()) - first};
        }
      });
}

}  // namespace

bool append_joint_matrices(const ecs::World& main, const Assets& assets, const SkinnedMesh& skin, std::vector<glm::mat4>& out) {
  const InverseBindPoses* binds = assets.inverse_binds.get(skin.inverse_binds);
  // Joints and inverse bind matrices are matched by index, so differing counts are refused before
  // anything is appended.
  if (!binds || binds->matrices.size() != skin.joints.size() || skin.joints.empty()) return false;
  const std::size_t first = out.size();
  for (std::size_t j = 0; j < skin.joints.size(); ++j) {
    const ecs::GlobalTransform* joint = main.alive(skin.joints[j]) ? main.get<ecs::GlobalTransform>(skin.joints[j]) : nullptr;
    if (!joint) {
      // One dead joint, or one without a GlobalTransform, rejects the whole skin. Truncating to
      // the starting size removes the matrices pushed so far, so the slices of other skins stay
      // right.
      out.resize(first);
      return false;
    }
    // Applied right to left: the inverse bind matrix takes a vertex from bind pose into the
    // joint's space, then the joint's transform takes it to the world.
    out.push_back(joint->matrix * binds->matrices[j]);
  }
  return true;
}

// The nearest explicit setting wins, starting with the entity itself. A child without the
// component under a Visible parent is shown even if the grandparent is Hidden, because the walk
// stops at the parent. Reaching a root with no explicit setting means visible.
bool visible_in_hierarchy(const ecs::World& world, ecs::Entity entity) {
  // Hierarchies are a few levels deep; the bound only guards against a broken parent cycle.
  for (int depth = 0; depth < 64; ++depth) {
    const Visibility* v = world.get<Visibility>(entity);
    if (v && *v == Visibility::Hidden) return false;
    if (v && *v == Visibility::Visible) return true;
    const ecs::Parent* parent = world.get<ecs::Parent>(entity);
    if (!parent) return true;
    entity = parent->entity;
  }
  return true;
}

render::Frame extract_frame(ecs::World& main) {
  render::Frame frame;
  extract_frame_into(main, frame);
  return frame;
}

// Reuses the given frame, so whatever the last extraction left must be reset here first. Optional
// resources override the defaults set at the top; a removed ClearColor therefore returns to black
// rather than keeping its last color.
void extract_frame_into(ecs::World& main, render::Frame& frame, std::vector<ecs::Entity>* item_entities) {
  frame.clear_color = render::kBlack;
  frame.ambient = render::AmbientLight{};
  frame.shadow_map_size = render::Frame{}.shadow_map_size;
  if (const ClearColor* c = main.get_resource<ClearColor>()) frame.clear_color = c->color;
  if (const AmbientLight* a = main.get_resource<AmbientLight>()) frame.ambient = render::AmbientLight{a->color, a->brightness};
  if (const DirectionalLightShadowMap* s = main.get_resource<DirectionalLightShadowMap>()) frame.shadow_map_size = s->size;
  // Time is required, unlike the settings above: resource() does not return when it is missing.
  frame.time = main.resource<ecs::Time>().elapsed_secs();
  // clear() keeps each list's capacity: a steady scene refills the same memory every frame.
  frame.cameras.clear();
  frame.directional_lights.clear();
  frame.point_lights.clear();
  frame.spot_lights.clear();
  frame.fog_volumes.clear();
  frame.items.clear();
  // Cleared together with frame.items so that the two lists keep matching by index.
  if (item_entities) item_entities->clear();
  frame.joints.clear();
  frame.sprites.clear();
  frame.passes.clear();
  main.query<const Camera, ecs::Opt<const ecs::GlobalTransform>, ecs::Opt<const RenderLayers>>().each(
      [&](const Camera& c, const ecs::GlobalTransform* g, const RenderLayers* layers) {
    frame.cameras.push_back(c.camera);
    if (g) frame.cameras.back().world = g->matrix;
    if (layers) frame.cameras.back().layers = layers->mask;
  });
  // Comes after the camera query because light culling reads frame.cameras; with no cameras yet,
  // an over-full light list would be emptied.
  extract_lights(main, frame);
  extract_items(main, frame, item_entities);
  main.query<const ScreenSprite>().each([&](const ScreenSprite& s) {
    if (s.visible) frame.sprites.push_back(s.sprite);
  });
  if (const SpriteList* list = main.get_resource<SpriteList>()) {
    frame.sprites.insert(frame.sprites.end(), list->sprites.begin(), list->sprites.end());
  }
}

void hold(Assets& assets, Mesh3d& drawn) {
  // The Mesh3d keeps these strong handles itself, so the mesh and material stay in use as long as
  // the component holds them.
  drawn.held_mesh = assets.meshes.strong(drawn.item.mesh);
  drawn.held_material = assets.materials.strong(drawn.item.material);
  if (const render::StandardMaterial* material = assets.materials.get(drawn.item.material)) {
    // The image handles are discarded at once; from then on the images are kept by the material,
    // through the marking in collect_unused_assets.
    render::for_each_image(*material, [&](render::Handle<render::Image> image) { (void)assets.images.strong(image); });
  }
}

Mesh3d held_mesh3d(Assets& assets, render::Handle<render::Mesh> mesh, render::Handle<render::StandardMaterial> material) {
  Mesh3d drawn = mesh3d(mesh, material);
  hold(assets, drawn);
  return drawn;
}

void collect_unused_assets(ecs::ResMut<Assets> assets, ecs::Local<AssetPins> pins) {
  // Bypassed so that a run that frees nothing does not mark Assets changed; the mark is set at the
  // end when something was freed.
  Assets& a = assets.bypass();
  // Materials go first; a live material holds its images as a strong handle would, so an image goes
  // with the last material that drew with it (in the same collection).
  std::size_t freed = a.meshes.collect() + a.materials.collect() + a.inverse_binds.collect();
  AssetPins& p = *pins;
  // A new round makes earlier image marks stale without resetting the array, the same scheme as in
  // mark_view_visibility.
  ++p.round;
  if (p.image_round.size() < a.images.slots.size()) p.image_round.resize(a.images.slots.size(), 0);
  for (const auto& slot : a.materials.slots) {
    if (!slot.value) continue;
    render::for_each_image(*slot.value, [&](render::Handle<render::Image> image) {
      // The contains check keeps a handle to an image that is gone from marking a slot now used by
      // another image.
      if (a.images.contains(image)) p.image_round[image.index] = p.round;
    });
  }
  // The predicate names images to keep: those marked this round by a material that survived the
  // collection above.
  freed += a.images.collect([&](render::Handle<render::Image> image) { return p.image_round[image.index] == p.round; });
  if (freed > 0) assets.set_changed();
}

void drop_uploaded_pixels(Assets& assets, const std::vector<render::RenderOnlyUpload>& uploads) {
  for (const render::RenderOnlyUpload& u : uploads) {
    if (assets.images.version_of(u.image) != u.version) continue;  // changed since: its new bytes upload
    // Edited without a new version, since a raised version would make the image look changed and
    // in need of an upload whose bytes are being dropped here.
    render::Image* image = assets.images.edit_unversioned(u.image);
    // Swapping with an empty temporary gives the memory back, where clear() would keep the
    // capacity.
    std::vector<std::uint8_t>().swap(image->data);
    image->shared.reset();
  }
}

void RenderPlugin::build(ecs::App& app) {
  app.init_resource<Assets>();
  app.init_resource<Screenshots>();
  app.init_resource<DrawnEntities>();
  app.init_resource<UploadBudget>();
  app.init_resource<PixelFrames>();
  app.init_resource<Adapter>();
  app.add_systems(ecs::First, ecs::systems(mark_view_visibility).in_set(ViewSystem::MarkVisibility));
  app.add_systems(ecs::Last, ecs::systems(collect_unused_assets).in_set(AssetSystem::Collect));
  ecs::SubApp& render_app = ecs::add_render_app(app);
  render_app.world.init_resource<ExtractedFrame>();
  // Runs with both worlds at hand, and is where main-world data crosses over. Scene data is
  // copied, while larger or written-back resources go as pointers that are refreshed on each run.
  render_app.extract = [](ecs::World& main, ecs::World& sub) {
    ExtractedFrame& x = sub.resource_mut<ExtractedFrame>().bypass();
    // The device exists only once finish has run, so an earlier extract skips this step.
    if (sub.has_resource<RenderDevice>() && main.has_resource<Assets>()) {
      drop_uploaded_pixels(main.resource_mut<Assets>().bypass(),
                           render::take_render_only_uploads(sub.resource_mut<RenderDevice>().bypass().renderer));
    }
    extract_frame_into(main, x.frame, &x.item_entities);
    // The pointers lead straight into main-world resources, so those must stay in place until
    // draw_frame is done. Bypass avoids marking them changed merely for being handed over.
    x.assets = main.has_resource<Assets>() ? &main.resource_mut<Assets>().bypass() : nullptr;
    x.window = main.has_resource<PrimaryWindow>() ? &main.resource_mut<PrimaryWindow>().bypass() : nullptr;
    x.results = main.has_resource<Screenshots>() ? &main.resource_mut<Screenshots>().bypass() : nullptr;
    x.drawn = main.has_resource<DrawnEntities>() ? &main.resource_mut<DrawnEntities>().bypass() : nullptr;
    x.adapter = main.has_resource<Adapter>() ? &main.resource_mut<Adapter>().bypass() : nullptr;
    const UploadBudget* budget = main.get_resource<UploadBudget>();
    x.upload_budget = budget ? budget->bytes_per_frame : std::nullopt;
    const PixelFrames* pixels = main.get_resource<PixelFrames>();
    x.only_for_stills = pixels && pixels->only_for_stills;
    if (x.results) {
      x.screenshots = std::move(x.results->requested);
      // A moved-from vector has an unspecified state, so it is cleared explicitly; each request is
      // thus handed over once.
      x.results->requested.clear();
    }
  };
  render_app.schedule(ecs::Render).add(ecs::systems(draw_frame).in_set(ecs::RenderSet::Render));
}

void RenderPlugin::finish(ecs::App& app) {
  // The window plugin made the GL context current during build; the renderer needs it.
  render::CreatedRenderer created = render::create_renderer(renderer);
  if (!created.renderer) ecs::fail("Cannot start the renderer: " + created.error);
  // Sized now, so the window's back buffer is cleared while the first update runs (see set_window_size).
  if (const PrimaryWindow* window = app.world().get_resource<PrimaryWindow>()) {
    render::set_window_size(*created.renderer, window_pixels(*window));
  }
  // Stored in the render sub-app's world, which build created; draw_frame takes the device from
  // there.
  app.sub_app(ecs::RenderApp)->world.insert_resource(RenderDevice{std::move(*created.renderer)});
}

}  // namespace engine
