/*
 * Fades a netting picture and a prompt plate over the local fighter's view and repaints the
 * pictures when the window size changes. Each frame `update` steps the fade first; then it either
 * hides both nodes and uses that frame to paint one outdated picture, or shows them with the
 * picture, tint, words and height chosen from the fighter and the settings. The last painted sizes
 * sit in the system's local state while the pixels sit in the image store, reached through the id
 * map, so `ensure_image` changes them together. `spawn_overlay` makes the two nodes that `update`
 * looks up by their marker types.
 */
#include "client/net_overlay/overlay.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "client/net_overlay/paint.h"
#include "client/ui/update.h"

namespace net_overlay {

namespace {

// The ink's alpha factor swings between 0.76 and 1.00, once in about 1.4 s, so the pulse never
// lifts the text above the fade.
constexpr float PULSE_RATE = 4.5f;  // rad/s
constexpr float PULSE_FLOOR = 0.88f;
constexpr float PULSE_DEPTH = 0.12f;

// Fills the "{}" holes of `pattern` in order.
std::string fill(std::string_view pattern, std::initializer_list<std::string_view> words) {
  std::string out;
  auto word = words.begin();
  // Inserted words are not scanned again, so a label that holds "{}" stays as it is. Holes beyond
  // the last word are copied out literally, and surplus words are dropped.
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (pattern.compare(i, 2, "{}") == 0 && word != words.end()) {
      out += *word++;
      ++i;
    } else {
      out += pattern[i];
    }
  }
  return out;
}

// Null when the seat lies past the fighter list; callers must test it.
const simulation::Fighter* local_fighter(const simulation::Simulation& sim, const ViewState& view) {
  return view.seat < sim.fighters.size() ? &sim.fighters[view.seat] : nullptr;
}

// Reads through `get()` and goes through `->` only when the mode differs, so an unchanged frame
// makes no write.
template <class V>
void set_visibility(V& visible, ui_layout::Visibility mode) {
  if (visible.get().mode != mode) visible->mode = mode;
}

}  // namespace

std::optional<std::pair<std::uint32_t, std::uint32_t>> picture_size(std::uint32_t window_width, std::uint32_t window_height) {
  if (window_width == 0 || window_height == 0) return std::nullopt;
  const std::uint32_t w = std::clamp(window_width, MIN_PICTURE_WIDTH, MAX_PICTURE_WIDTH);
  // The width is clamped first and the height follows the window's shape: 1920x1080 gives
  // 1600x900, and 400x300 gives 640x480. Where the height cap bites, the shape is lost: 600x3000
  // would need 640x3200 and becomes 640x1600.
  const double h = std::round(static_cast<double>(window_height) * w / window_width);
  const auto capped = static_cast<std::uint32_t>(std::clamp(h, 1.0, static_cast<double>(MAX_PICTURE_HEIGHT)));
  return std::pair(w, capped);
}

ui_layout::ImageId image_id(Variant variant) { return variant == Variant::Hip ? HIP_IMAGE_ID : SCOPED_IMAGE_ID; }

bool ensure_image(ImageCache& cache, std::uint32_t window_width, std::uint32_t window_height, Variant variant,
                  render::Store<render::Image>& images, ui_layout::ImageIds& ids) {
  const auto size = picture_size(window_width, window_height);
  if (!size) return false;
  auto& painted = cache.painted[static_cast<std::size_t>(variant)];
  if (painted == size) return false;
  const auto [w, h] = *size;
  render::Image image;
  // `paint_net` also raises each side to at least 2, so the declared size has to do the same to
  // match the byte count.
  image.size = glm::uvec2(std::max<std::uint32_t>(w, 2), std::max<std::uint32_t>(h, 2));
  image.format = render::TextureFormat::Rgba8Srgb;
  image.generate_mips = false;
  image.data = paint::paint_net(w, h, SCOPE_RADIUS_SHARE * static_cast<float>(std::min(w, h)), variant == Variant::Scoped);
  // A repaint replaces the picture under the same handle, so the node keeps pointing at it.
  const auto it = ids.images.find(image_id(variant));
  // Null covers both an id that was never registered and a handle the store no longer resolves;
  // either way a new image is added and the id is pointed at it.
  render::Image* held = it != ids.images.end() ? images.edit(it->second) : nullptr;
  if (held)
    *held = std::move(image);
  else
    ids.images[image_id(variant)] = images.add(std::move(image));
  // Records the requested size, not the one raised to 2, because the next call compares against
  // `picture_size` again.
  painted = size;
  return true;
}

std::optional<Variant> paint_ahead(ImageCache& cache, std::uint32_t window_width, std::uint32_t window_height,
                                   render::Store<render::Image>& images, ui_layout::ImageIds& ids) {
  const auto size = picture_size(window_width, window_height);
  // Returns at the first outdated picture, so painting both takes two calls and the cost is spread
  // over two frames. With a zero-sized window `ensure_image` refuses and the result is none.
  for (const Variant v : {Variant::Hip, Variant::Scoped})
    if (cache.painted[static_cast<std::size_t>(v)] != size)
      return ensure_image(cache, window_width, window_height, v, images, ids) ? std::optional(v) : std::nullopt;
  return std::nullopt;
}

float step_fade(float fade, bool netted, float dt) {
  const float step = std::min(dt, FADE_STEP_CAP);
  const float target = netted ? 1.0f : 0.0f;
  const float rate = netted ? FADE_IN_RATE : FADE_OUT_RATE;
  // The clamp lands exactly on the target instead of passing it: from 0.9 with a step of 0.112 the
  // fade moves by 0.1 to 1.0. Since the step is capped at 0.1 s, one long frame adds at most 0.7,
  // and a full fade in takes at least two frames. `dt` must not be negative, or the clamp's bounds
  // cross.
  return fade + std::clamp(target - fade, -rate * step, rate * step);
}

bool wants_overlay(const simulation::Simulation& sim, const ViewState& view, bool ui_menu_open) {
  const simulation::Fighter* me = local_fighter(sim, view);
  // `me` is tested before it is read, so an unfilled seat simply means no overlay.
  return !view.menu_open && !view.piloting && me && !ui_menu_open && me->netted && me->health != 0;
}

std::string prompt_text(const Binds& binds, bool knife_out) {
  const std::string_view fire = bind_label(binds[static_cast<std::size_t>(BindAction::Fire)]);
  if (knife_out) return fill(CUT_WITH_KNIFE, {fire});
  const std::string_view knife = bind_label(binds[static_cast<std::size_t>(BindAction::Knife)]);
  const std::string_view alt = bind_label(binds[static_cast<std::size_t>(BindAction::KnifeAlt)]);
  // When both knife actions carry the same label it is named once; otherwise the alternative comes
  // first, as in "Q / 3".
  const std::string swap = alt == knife ? std::string(knife) : fill("{} / {}", {alt, knife});
  return fill(SWAP_AND_CUT, {swap, fire});
}

void update(ecs::Res<ecs::Time> time, ecs::Res<simulation::Simulation> sim, ecs::Res<ViewState> view, ecs::Res<ui::UiState> ui_state,
            ecs::Res<Settings> settings, ecs::OptRes<engine::PrimaryWindow> window, ecs::ResMut<engine::Assets> assets,
            ecs::ResMut<ui_layout::ImageIds> ids, ecs::Local<OverlayState> state,
            ecs::Query<ui_layout::Visible, ui_layout::ImageNode, ecs::With<NetOverlay>, ecs::Without<NetPrompt>> overlays,
            ecs::Query<ui_layout::Visible, ui_layout::Text, ui_layout::Background, ui_layout::Node, ecs::With<NetPrompt>,
                       ecs::Without<NetOverlay>> prompts) {
  OverlayState& s = *state;
  // Stepped before the node lookup, so the fade keeps following the fighter's state even on frames
  // without the nodes.
  s.fade = step_fade(s.fade, wants_overlay(*sim, *view, ui_state->menu_open), time->delta_secs());
  auto overlay = overlays.single();
  auto prompt = prompts.single();
  if (!overlay || !prompt) return;
  auto& [overlay_visible, image] = *overlay;
  auto& [prompt_visible, text, plate, node] = *prompt;
  // Without a window the size is zero, which paints nothing.
  const glm::uvec2 pixels = window ? engine::window_pixels(*window) : glm::uvec2(0);

  if (s.fade <= SHOWN_ABOVE) {
    set_visibility(overlay_visible, ui_layout::Visibility::Hidden);
    set_visibility(prompt_visible, ui_layout::Visibility::Hidden);
    const auto size = picture_size(pixels.x, pixels.y);
    // Checked before `assets.write()`, so hidden frames with both pictures current take no write
    // access to the stores.
    const bool stale = s.cache.painted[0] != size || s.cache.painted[1] != size;
    if (view->menu_open || ui_state->menu_open || !size || !stale) return;
    paint_ahead(s.cache, pixels.x, pixels.y, assets.write().images, ids.write());
    return;
  }

  // The overlay may still be fading out when the fighter is gone; null then falls back to the hip
  // picture and the prompt without a knife.
  const simulation::Fighter* me = local_fighter(*sim, *view);
  const bool scoped = me && me->scope != 0;
  const Variant variant = scoped ? Variant::Scoped : Variant::Hip;
  // Catches a window resized while the overlay is up, or a net that lands before the picture was
  // painted ahead; the paint then happens within this frame.
  if (const auto size = picture_size(pixels.x, pixels.y); size && s.cache.painted[static_cast<std::size_t>(variant)] != size)
    ensure_image(s.cache, pixels.x, pixels.y, variant, assets.write().images, ids.write());
  if (image.get().id != image_id(variant)) image->id = image_id(variant);
  image->tint = render::srgb(1.0f, 1.0f, 1.0f, s.fade);
  set_visibility(overlay_visible, ui_layout::Visibility::Inherited);

  const std::string words = prompt_text(settings->binds, me && me->knife_out);
  if (text.get().text != words) text->text = words;
  // The pulse applies to the ink alone; the plate below follows the plain fade.
  const float pulse = PULSE_FLOOR + PULSE_DEPTH * std::sin(PULSE_RATE * time->elapsed_secs());
  text->color = prompt_ink(s.fade * pulse);
  plate->color = prompt_plate(s.fade);
  const ui_layout::Val top = ui_layout::pct(scoped ? PROMPT_TOP_SCOPED : PROMPT_TOP_HIP);
  if (node.get().style.top != top) node->style.top = top;
  // A spectator still sees the netting but gets no prompt.
  set_visibility(prompt_visible, settings->spectate ? ui_layout::Visibility::Hidden : ui_layout::Visibility::Inherited);
}

render::Color prompt_plate(float alpha) { return ui::rgba(0.012f, 0.018f, 0.012f, PROMPT_ALPHA * alpha); }
render::Color prompt_ink(float alpha) { return ui::rgba(0.91f, 0.89f, 0.80f, alpha); }

void spawn_overlay(ecs::ChildBuilder& root) {
  constexpr float PROMPT_WIDTH = 640.0f;
  constexpr float PROMPT_TEXT = 17.0f;
  ui::Style full;
  full.position = ui_layout::Position::Absolute;
  full.width = full.height = ui::pct(100);
  root.spawn(ui_layout::Node{full}, ui_layout::ImageNode{HIP_IMAGE_ID, render::kWhite}, ui_layout::GlobalZ{OVERLAY_Z},
             ui_layout::Visible{ui_layout::Visibility::Hidden}, NetOverlay{});
  ui::Style prompt;
  prompt.position = ui_layout::Position::Absolute;
  prompt.left = ui::pct(50);
  prompt.top = ui::pct(PROMPT_TOP_HIP);
  prompt.width = ui::px(PROMPT_WIDTH);
  // With the left edge at 50%, pulling back half the width (320 px) centres the plate.
  prompt.margin.left = ui::px(-PROMPT_WIDTH * 0.5f);
  prompt.padding = ui_layout::sides(ui::px(12), ui::px(7));
  prompt.justify = ui_layout::Justify::Center;
  prompt.align_items = ui_layout::Align::Center;
  // The text starts empty and `update` fills it before the plate is first shown.
  root.spawn(ui_layout::Node{prompt}, ui::text("", PROMPT_TEXT, prompt_ink(1.0f), ui_text::Justify::Center),
             ui_layout::Background{prompt_plate(1.0f)}, ui_layout::CornerRadius{4.0f}, ui_layout::GlobalZ{PROMPT_Z},
             ui_layout::Visible{ui_layout::Visibility::Hidden}, NetPrompt{});
}

void install(ecs::App& app) {
  app.add_systems(ecs::Update, ecs::systems(update).after(&ui::update));
  // The slot resource must already exist here.
  app.world().resource_mut<ui::PanelSlots>()->net_overlay = &spawn_overlay;
}

}  // namespace net_overlay
