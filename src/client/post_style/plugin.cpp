/*
 * Connects the look's per-frame logic to the world and to the renderer. In the update, drive
 * collects one DriveInput from the world's resources, hands it with the saved state to
 * drive_frame, and stores the result as a PostStyleView on the weapon camera. At extraction that
 * component's bytes become the uniform block of a full-screen pass in the extracted frame. The
 * passes are registered in finish, once a render device exists, and until then the extraction hook
 * adds nothing. Without a render world the drive still runs and updates the camera.
 */
#include "client/post_style/plugin.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "client/view/records.h"
#include "client/post_style/drive.h"
#include "client/post_style/shader.h"
#include "client/preferences/run_settings.h"
#include "client/ui/state.h"
#include "client/ui/update.h"
#include "client/ui/widgets.h"
#include "engine/engine/engine.h"
#include "engine/ui_layout/node.h"
#include "game/simulation/simulation.h"

namespace post_style {

namespace {

// The real clock as the look reads it: wrapped every hour so that float seconds keep their precision.
constexpr double CLOCK_WRAP = 3600.0;

// The drive's memory between frames (the intro and readout are resources of their own).
struct RevealMemory {
  // Moved out and back by drive on each run, so the trail's vector is handed over rather than
  // copied.
  Reveal reveal;
};

// The shown reading panels: centre and size in physical pixels, from the layout's placements.
std::vector<Panel> reading_panels(ecs::World& world) {
  std::vector<Panel> panels;
  const ui_layout::UiSurface* surface = world.get_resource<ui_layout::UiSurface>();
  // Translations are offsets from the middle of the surface, so the sum in the loop starts there;
  // without a surface it starts at zero.
  const glm::vec2 origin = surface ? surface->size * 0.5f : glm::vec2(0.0f);
  world.query<ecs::Entity, const ui_layout::ComputedNode, const ui::ReadingPanel>().each(
      [&](ecs::Entity e, const ui_layout::ComputedNode& node, const ui::ReadingPanel&) {
        // A panel hidden by itself or through an ancestor is left out, so it does not count when
        // the distance to the nearest panel is measured.
        if (!node.displayed || !engine::visible_in_hierarchy(world, e)) return;
        glm::vec2 centre = origin;
        ecs::Entity at = e;
        // The limit ends the walk even if the parent links form a loop; translations of ancestors
        // further up than 64 steps are not added.
        for (int depth = 0; depth < 64; ++depth) {
          // On a 1920 by 1080 surface, a panel moved by (100, 0) under a parent moved by (-300,
          // 50) is centred at (960 + 100 - 300, 540 + 0 + 50) = (760, 590).
          if (const ui_layout::UiTransform* t = world.get<ui_layout::UiTransform>(at)) centre += t->translation;
          const ecs::Parent* parent = world.get<ecs::Parent>(at);
          if (!parent) break;
          at = parent->entity;
        }
        panels.push_back(Panel{centre, node.size});
      });
  return panels;
}

// A resource that is absent leaves its fields at the DriveInput defaults, so a world without
// UiState counts as having the menu open but no backdrop.
DriveInput gather(ecs::World& world, const engine::PrimaryWindow& window) {
  DriveInput in;
  if (const Settings* s = world.get_resource<Settings>()) {
    in.look = static_cast<std::uint8_t>(s->look);
    in.menu_look = static_cast<std::uint8_t>(s->menu_look);
    // Any one of the four run kinds makes the frame a check run for the drive.
    in.check_run = s->check_run || s->map_check || s->theme_check || s->benchmark;
  }
  if (const ui::UiState* ui = world.get_resource<ui::UiState>()) {
    in.menu_open = ui->menu_open;
    // The menus always stand over the live scene: an open menu is the backdrop.
    in.backdrop = ui->menu_open;
    in.scoped = ui->scoped;
  }
  if (const simulation::Simulation* sim = world.get_resource<simulation::Simulation>()) {
    in.scores = sim->scores;
    in.phase = static_cast<std::uint8_t>(sim->phase);
  }
  const glm::uvec2 pixels = engine::window_pixels(window);
  const glm::uvec2 logical = platform::window_size(window.window);
  // A window can report zero pixels, for example when minimised; the floor of 1 keeps later
  // divisions by its size defined.
  in.window = glm::max(glm::vec2(pixels), glm::vec2(1.0f));
  // 2560 physical pixels over 1280 logical ones give 2. The factor comes from the width alone, and
  // a zero logical width gives 1.
  in.scale_factor = logical.x > 0 ? static_cast<float>(pixels.x) / static_cast<float>(logical.x) : 1.0f;
  if (const engine::Input* input = world.get_resource<engine::Input>()) {
    const glm::vec2 at = input->frame.mouse.position;
    // The upper bounds are exclusive: in a window 1280 wide, x = 1279.5 is inside and 1280 is not.
    // Outside, cursor stays empty, which tells the drive there is no pointer.
    if (at.x >= 0.0f && at.y >= 0.0f && at.x < static_cast<float>(logical.x) && at.y < static_cast<float>(logical.y)) in.cursor = at;
  }
  if (const PointerProbe* probe = world.get_resource<PointerProbe>(); probe && probe->set) in.probe = probe->position;
  if (const ecs::RealTime* real = world.get_resource<ecs::RealTime>()) {
    // The wrap is taken in double before narrowing, so 3601.5 s becomes 1.5 with its fraction
    // intact. Once an hour real_now drops back to near 0, so a later reading can be smaller than
    // the previous one.
    in.real_now = static_cast<float>(std::fmod(real->elapsed_secs_f64(), CLOCK_WRAP));
    in.real_delta = real->delta_secs();
  }
  if (const ecs::VirtualTime* game = world.get_resource<ecs::VirtualTime>()) in.virtual_now = game->elapsed_secs();
  in.panels = reading_panels(world);
  return in;
}

}  // namespace

// Works on a local DriveState and writes it back after drive_frame, so the look logic itself needs
// no world. If the window, the HeroLook or the RevealMemory is absent it returns before changing
// anything, and a PostStyleView already on the camera stays.
void drive(ecs::World& world) {
  const engine::PrimaryWindow* window = world.get_resource<engine::PrimaryWindow>();
  const HeroLook* hero = world.get_resource<HeroLook>();
  if (!window || !hero || !world.has_resource<RevealMemory>()) return;
  const DriveInput in = gather(world, *window);
  // The reveal is moved out while the intro and readout are copied. Until it is moved back below,
  // the resource holds an emptied value, so nothing in between may read it or return early.
  DriveState state{world.resource<MatchIntro>(), world.resource<ScopeReadout>(),
                   std::move(world.resource_mut<RevealMemory>().bypass().reveal)};
  const std::optional<PostStyleView> view = drive_frame(in, *hero, state);
  world.resource_mut<RevealMemory>().bypass().reveal = std::move(state.reveal);
  // The frame code and the checks follow the intro every frame.
  world.resource_mut<MatchIntro>().bypass() = state.intro;
  // Marked as changed even when the value is the same, because its followers expect a signal per
  // frame.
  world.resource_mut<MatchIntro>().set_changed();
  // Unlike the intro, the readout is written and marked only when it differs, so whoever watches
  // it for changes is not woken by identical frames.
  if (world.resource<ScopeReadout>() != state.readout) world.resource_mut<ScopeReadout>().bypass() = state.readout, world.resource_mut<ScopeReadout>().set_changed();

  // The entities are collected first because inserting or removing a component while the query is
  // walking them would change the storage under it.
  std::vector<ecs::Entity> cameras;
  world.query<ecs::Entity, const GunCamera>().each([&](ecs::Entity e, const GunCamera&) { cameras.push_back(e); });
  for (const ecs::Entity e : cameras) {
    const bool has = world.get<PostStyleView>(e) != nullptr;
    if (view) {
      if (has) {
        // Comparing first keeps an unchanged view from being marked as changed.
        world.get_mut<PostStyleView>(e).set_if_neq(*view);
      } else {
        world.insert(e, *view);
      }
    } else if (has) {
      world.remove<PostStyleView>(e);
    }
  }
}

// Sets up the resources, schedules the drive and hooks the extraction; the pass ids the hook needs
// come later, from finish.
void PostStylePlugin::build(ecs::App& app) {
  // A value already in the world is kept, so whoever adds the plugin can start from a chosen intro
  // or readout; the look and the reveal memory below are replaced regardless.
  if (!app.world().has_resource<MatchIntro>()) app.insert_resource(MatchIntro{});
  if (!app.world().has_resource<ScopeReadout>()) app.insert_resource(ScopeReadout{});
  app.insert_resource(embedded_hero_look());
  app.insert_resource(RevealMemory{});
  // Running after the interface update lets the drive read this frame's menu and scope state
  // rather than the last one's.
  app.add_systems(ecs::Update, ecs::systems(drive).after(&ui::update));
  ecs::SubApp* render_app = app.sub_app(ecs::RenderApp);
  if (!render_app) return;
  // There is a single extract hook, so this one wraps the earlier one and calls it first; without
  // that call, whatever was installed before would no longer run.
  render_app->extract = [previous = render_app->extract](ecs::World& main, ecs::World& sub) {
    if (previous) previous(main, sub);
    const PostStylePass* pass = sub.get_resource<PostStylePass>();
    engine::ExtractedFrame* extracted = sub.has_resource<engine::ExtractedFrame>()
                                            ? &sub.resource_mut<engine::ExtractedFrame>().bypass()
                                            : nullptr;
    // An id of 0 means the pass was not registered, so no run may be queued with it.
    if (!pass || pass->id.value == 0 || !extracted) return;
    main.query<const PostStyleView, const GunCamera>().each([&](const PostStyleView& view, const GunCamera&) {
      render::PassRun run;
      // Mode m uses slot m - 1, so mode 3 reads slot 2. The range test comes first to keep the
      // index inside the array; an unknown mode, or a slot whose id is 0, falls back to the
      // generic pass, which reads the mode from the block.
      run.shader = view.mode >= DITHER && view.mode <= UNSCOPED && pass->by_mode[view.mode - 1].value != 0
                       ? pass->by_mode[view.mode - 1]
                       : pass->id;
      run.uniforms.resize(sizeof(PostStyleView));
      // The block is a plain byte copy, so PostStyleView must match the shader's std140 Pass block
      // field by field, in order and padding.
      std::memcpy(run.uniforms.data(), &view, sizeof(PostStyleView));
      extracted->frame.passes.push_back(std::move(run));
    });
  };
}

// Needs the renderer, so it leaves early when there is no render world or device; PostStylePass is
// then absent and the extraction hook returns without adding a run.
void PostStylePlugin::finish(ecs::App& app) {
  ecs::SubApp* render_app = app.sub_app(ecs::RenderApp);
  if (!render_app || !render_app->world.has_resource<engine::RenderDevice>()) return;
  render::Renderer& renderer = render_app->world.resource_mut<engine::RenderDevice>().bypass().renderer;
  const render::ExtensionId id =
      render::register_fullscreen_pass(renderer, {"post_style", std::string(shader_source()), render::PassStage::Ldr});
  // The generic pass is registered as well as the three fixed ones, since the extraction falls
  // back to it when a mode has no id of its own.
  PostStylePass pass{id, {}};
  for (const Mode mode : {DITHER, TERMINAL, UNSCOPED}) {
    pass.by_mode[mode - 1] =
        render::register_fullscreen_pass(renderer, {"post_style", shader_source(mode), render::PassStage::Ldr});
  }
  render_app->world.insert_resource(std::move(pass));
}

}  // namespace post_style
