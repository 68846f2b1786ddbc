#include "engine/ui_layout/still.h"

#include <cstdio>
#include <system_error>

#include "engine/engine/engine.h"

namespace ui_layout {

std::optional<StillRig> open_still_rig(std::string& error) {
  platform::WindowDesc desc;
  desc.title = "Vantor stills";
  desc.size = {1600, 900};
  desc.visible = false;
  platform::OpenedWindow opened = platform::open_window(desc);
  if (!opened.window) {
    error = opened.error;
    return std::nullopt;
  }
  render::CreatedRenderer created = render::create_renderer({});
  if (!created.renderer) {
    error = created.error;
    return std::nullopt;
  }
  return StillRig{std::move(*opened.window), std::move(*created.renderer)};
}

std::optional<StillRig> open_still_folder(const std::filesystem::path& dir, const char* tool) {
  std::error_code made;
  std::filesystem::create_directories(dir, made);
  if (made) {
    std::fprintf(stderr, "%s: cannot make %s: %s\n", tool, dir.string().c_str(), made.message().c_str());
    return std::nullopt;
  }
  std::string error;
  std::optional<StillRig> rig = open_still_rig(error);
  if (!rig) std::fprintf(stderr, "%s: %s\n", tool, error.c_str());
  return rig;
}

bool write_still(StillRig& rig, ecs::World& world, glm::uvec2 size, const std::filesystem::path& path,
                 std::string& error, render::Color backdrop) {
  render::Frame frame;
  frame.clear_color = backdrop;
  frame.sprites = world.resource<engine::SpriteList>().sprites;
  const engine::Assets& assets = world.resource<engine::Assets>();
  render::render_frame(rig.renderer, {assets.meshes, assets.images, assets.materials}, frame, size);
  return render::write_png(path, render::read_pixels(rig.renderer), error);
}

}  // namespace ui_layout
