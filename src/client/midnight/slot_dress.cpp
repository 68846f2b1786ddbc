/*
 * Passes a GLSL fragment to the renderer held by the render sub-app, so the render device must
 * already be there; otherwise the default id comes back.
 */
#include "client/midnight/slot_dress.h"

#include <string>

namespace midnight {

render::ExtensionId register_shader(ecs::App& app, std::string_view name, std::string_view fragment) {
  ecs::SubApp* render_app = app.sub_app(ecs::RenderApp);
  if (!render_app || !render_app->world.has_resource<engine::RenderDevice>()) return {};
  render::Renderer& renderer = render_app->world.resource_mut<engine::RenderDevice>().bypass().renderer;
  return render::register_material_extension(renderer, {std::string(name), std::string(fragment), {}});
}

}  // namespace midnight
