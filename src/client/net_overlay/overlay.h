#pragma once

// While the local fighter is caught in a net, a painted picture of netting covers the view and a plate
// tells how to cut free. The hip and the scoped pictures are painted ahead of time, while the overlay
// is hidden, at a size that follows the window, and kept in the image store under fixed ids.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "client/preferences/binds.h"
#include "client/preferences/run_settings.h"
#include "client/ui/state.h"
#include "client/ui/tree.h"
#include "client/view/records.h"
#include "engine/ecs/ecs.h"
#include "engine/engine/engine.h"
#include "engine/ui_layout/node.h"
#include "game/simulation/simulation.h"

namespace net_overlay {

struct NetOverlay {};
struct NetPrompt {};
// The two painted pictures' fixed ids: sixteen ASCII bytes each, the first eight the high word.
constexpr ui_layout::ImageId image_id_of(const char (&text)[17]) {
  ui_layout::ImageId id;
  for (int i = 0; i < 8; ++i) id.high = id.high << 8 | static_cast<unsigned char>(text[i]);
  for (int i = 8; i < 16; ++i) id.low = id.low << 8 | static_cast<unsigned char>(text[i]);
  return id;
}
inline constexpr ui_layout::ImageId HIP_IMAGE_ID = image_id_of("NET_HIP_OVERLAY\0");
inline constexpr ui_layout::ImageId SCOPED_IMAGE_ID = image_id_of("NET_SCOPEDOVERLY");
inline constexpr std::int32_t OVERLAY_Z = 3;
inline constexpr std::int32_t PROMPT_Z = 6;
inline constexpr float PROMPT_ALPHA = 0.72f;  // of the plate, at full fade
inline constexpr float PROMPT_TOP_HIP = 30.0f;     // % of the screen height
inline constexpr float PROMPT_TOP_SCOPED = 84.0f;  // below the scope picture
render::Color prompt_plate(float alpha);
render::Color prompt_ink(float alpha);
// The overlay image node, then the prompt plate beside it, both hidden, under `root`.
void spawn_overlay(ecs::ChildBuilder& root);

inline constexpr std::uint32_t MIN_PICTURE_WIDTH = 640;
inline constexpr std::uint32_t MAX_PICTURE_WIDTH = 1600;
// A tall, narrow window must not make a huge canvas: the height is capped as the width is.
inline constexpr std::uint32_t MAX_PICTURE_HEIGHT = 1600;
inline constexpr float SCOPE_RADIUS_SHARE = 0.455f;  // of the picture's shorter side
inline constexpr float FADE_IN_RATE = 7.0f;          // per second
inline constexpr float FADE_OUT_RATE = 9.0f;
inline constexpr float FADE_STEP_CAP = 0.1f;
inline constexpr float SHOWN_ABOVE = 0.002f;

inline constexpr std::string_view CUT_WITH_KNIFE = "NETTED - FIRE ({}) TO CUT FREE";
inline constexpr std::string_view SWAP_AND_CUT = "NETTED - SWAP TO KNIFE ({}), FIRE ({}) TO CUT";

enum class Variant : std::uint8_t { Hip = 0, Scoped = 1 };

// The size each picture was last painted at.
struct ImageCache {
  std::array<std::optional<std::pair<std::uint32_t, std::uint32_t>>, 2> painted;
};

struct OverlayState {
  float fade = 0.0f;
  ImageCache cache;
};

// The picture size for a window of physical pixels (none for a zero-sized window).
std::optional<std::pair<std::uint32_t, std::uint32_t>> picture_size(std::uint32_t window_width, std::uint32_t window_height);
ui_layout::ImageId image_id(Variant variant);
// Brings one picture up to date for the window; true when it painted.
bool ensure_image(ImageCache& cache, std::uint32_t window_width, std::uint32_t window_height, Variant variant,
                  render::Store<render::Image>& images, ui_layout::ImageIds& ids);
// While the overlay is hidden: brings at most one picture up to date, the hip one first; the one painted.
std::optional<Variant> paint_ahead(ImageCache& cache, std::uint32_t window_width, std::uint32_t window_height,
                                   render::Store<render::Image>& images, ui_layout::ImageIds& ids);

// The fade after one frame of `dt` seconds towards shown or hidden.
float step_fade(float fade, bool netted, float dt);
// Whether the overlay should show: netted, alive, no menu, not piloting a drone.
bool wants_overlay(const simulation::Simulation& sim, const ViewState& view, bool ui_menu_open);
// The prompt for the settings' binds, with the knife out or not.
std::string prompt_text(const Binds& binds, bool knife_out);

// Update (after the menu labels): fades the overlay, keeps its pictures painted, writes the prompt.
void update(ecs::Res<ecs::Time> time, ecs::Res<simulation::Simulation> sim, ecs::Res<ViewState> view, ecs::Res<ui::UiState> ui_state,
            ecs::Res<Settings> settings, ecs::OptRes<engine::PrimaryWindow> window, ecs::ResMut<engine::Assets> assets,
            ecs::ResMut<ui_layout::ImageIds> ids, ecs::Local<OverlayState> state,
            ecs::Query<ui_layout::Visible, ui_layout::ImageNode, ecs::With<NetOverlay>, ecs::Without<NetPrompt>> overlays,
            ecs::Query<ui_layout::Visible, ui_layout::Text, ui_layout::Background, ui_layout::Node, ecs::With<NetPrompt>,
                       ecs::Without<NetOverlay>> prompts);

// Adds `update` after the menu labels and names `spawn_overlay` as the UI's net overlay slot (after
// ui::add_ui, before start-up).
void install(ecs::App& app);

}  // namespace net_overlay
