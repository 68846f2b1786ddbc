// skins_stills DIR: draws the menu's skins screen headless through the game's UI tree, the showcase
// (actors::showcase: its studio camera's picture, panels, texts and decal tiles), the body models and
// the decal painting, and writes DIR/skins-operators.png (the "OPERATORS" tab, the focused outfit on the
// turntable), DIR/skins-decals.png (the "DECALS" tab, the figure wearing the worn decal on its chest)
// and DIR/skins-decals-back.png (the same figure turned to show the decal on its back). The turntable
// stands at a fixed yaw (SKINS_CHECK_YAW). Set SDL_VIDEODRIVER=offscreen where there is no display.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "client/ui_panels/all.h"
#include "client/actors/body.h"
#include "client/actors/paint.h"
#include "client/showcase/showcase.h"
#include "client/ui/update.h"
#include "client/view/records.h"
#include "engine/engine/engine.h"
#include "engine/gltf/gltf.h"
#include "engine/ui_layout/still.h"

namespace {

constexpr glm::uvec2 SIZE{1600, 900};
constexpr char WORN[] = "skull-bones";
constexpr char FRONT_YAW[] = "-0.45", BACK_YAW[] = "2.7";

struct Still {
  const char* file;
  const char* yaw;
  bool decal_tab;
  std::uint8_t focused_outfit;  // the outfit tile with the menu focus
};
constexpr Still STILLS[] = {
    {"skins-operators.png", FRONT_YAW, false, 2},
    {"skins-decals.png", FRONT_YAW, true, 0},
    {"skins-decals-back.png", BACK_YAW, true, 0},
};

void build(ecs::App& app, const Still& still) {
  setenv("SKINS_CHECK_YAW", still.yaw, 1);
  app.insert_resource(engine::Assets{});
  app.add_plugins(gltf::GltfPlugin{});
  actors::body::embed_built_in(app.world());
  app.insert_resource(ecs::TimeUpdateStrategy::manual_duration(ecs::CHECK_FRAME_TIME));
  ui::add_ui(app);
  // The tree as the game spawns it, with the panels the hunt HUD and the net overlay draw.
  app.world().resource_mut<ui::PanelSlots>().write() = ui_panels::all();
  ui_layout::UiSurface& surface = app.world().resource_mut<ui_layout::UiSurface>().write();
  surface.size = glm::vec2(SIZE);
  surface.scale = 1.0f;
  actors::showcase::install(app, false);
  app.add_systems(ecs::Update, ecs::systems(actors::paint::paint_bodies, actors::body::finish_mips)
                                   .chain()
                                   .after(&actors::showcase::wear_decal)
                                   .before(&gltf::spawn_scenes));
  app.insert_resource(ViewState{0, false, true});
  ui::UiState& ui = app.world().resource_mut<ui::UiState>().write();
  ui.screen = ui::MenuScreen::Arsenal;
  ui.owned_outfits = 0b0000'1011;
  ui.credits = 100;
  const auto worn = decals::find_decal(WORN);
  for (decals::DecalId id = 0; id < 30; id += 2) ui.collected_decals.insert(id);
  if (worn) ui.collected_decals.insert(*worn);
  ui.settings_choice = worn;
  ui.decal_wins = 3;
  ui.decal_view = still.decal_tab;
  ui.highlight_action = ui::act(ui::ActionKind::PickOutfit, still.focused_outfit);
  app.world().resource_mut<ui::MenuScreenState>()->screen = ui::MenuScreen::Arsenal;
  // The menu's world behind the panels: the gun camera the showcase waits for.
  render::Camera gun;
  gun.projection = render::Perspective{0.9f, 0.05f, 100.0f};
  const math::Transform at = math::looking_at(glm::vec3(0.0f, 1.6f, 4.0f), glm::vec3(0.0f, 1.2f, 0.0f));
  app.world().spawn(engine::Camera{gun}, GunCamera{}, at, ecs::GlobalTransform{math::to_matrix(at)});
  ui_layout::light_still_day(app.world(), false);
  ui_layout::spawn_still_ground(app.world(), glm::vec3(0.0f, -0.05f, 0.0f), glm::vec3(30.0f, 0.1f, 30.0f));
}

// Until the figure on show wears the worn decal and every mip chain is in (at most 30 s).
void run(ecs::App& app) {
  for (int i = 0; i < 10; ++i) app.update();
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  const auto waiting = [&] {
    const auto* s = app.world().get_resource<actors::showcase::Showcase>();
    const bool painted = app.world().resource<actors::showcase::TurntablePainted>().painted;
    return !s || !s->shown || !painted || app.world().query<const view_gpu::BodyMips>().count() != 0;
  };
  while (std::chrono::steady_clock::now() < until && waiting()) {
    app.update();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  for (int i = 0; i < 6; ++i) app.update();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: skins_stills DIR\n");
    return 2;
  }
  const std::filesystem::path dir = argv[1];
  std::optional<ui_layout::StillRig> rig = ui_layout::open_still_folder(dir, "skins_stills");
  if (!rig) return 1;
  int failures = 0;
  for (const Still& still : STILLS) {
    ecs::App app;
    build(app, still);
    run(app);
    failures += ui_layout::write_world_still(*rig, app.world(), SIZE, dir / still.file, "skins_stills") ? 0 : 1;
  }
  return failures == 0 ? 0 : 1;
}
