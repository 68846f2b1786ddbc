#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include <glm/vec2.hpp>

#include "base/maps/catalogue.h"
#include "client/ui/state.h"
#include "engine/ecs/ecs.h"
#include "engine/render/color.h"
#include "engine/ui_layout/node.h"

// The menu widgets, the marker components of the game's UI trees and the small text helpers.
namespace ui {

using ui_layout::all;
using ui_layout::auto_val;
using ui_layout::pct;
using ui_layout::px;
using ui_layout::sides;
using Style = ui_layout::Style;
using Color = render::Color;

// ---- palette (sRGB as written, linear once converted)
inline Color rgba(float r, float g, float b, float a = 1.0f) { return render::srgb(r, g, b, a); }
Color ink();      // (0.91, 0.89, 0.80, 1.0)
Color teal();     // (0.24, 0.82, 0.78, 1.0)
Color muted();    // (0.76, 0.82, 0.80, 1.0)
Color dim();      // (0.65, 0.72, 0.70, 0.86)
Color box_fill(); // (0.075, 0.12, 0.13, 0.92)
Color box_edge(); // (0.25, 0.40, 0.40, 0.90)
Color cell_edge();  // (0.25, 0.48, 0.47, 0.80)

// ---- markers of the menu
struct OnScreens {
  std::uint16_t mask = 0;
};
struct ActionLabel {
  Action action;
};
// A secondary text's two sizes: over a match, and in the full-screen menu.
struct Secondary {
  float overlay_size = 0.0f, full_size = 0.0f;
};
struct MenuActionButton {};
struct HudAnchor {
  std::uint8_t anchor = 0;  // a HudPivot
};
// The point of the HUD root a group scales about, by HudAnchor value.
enum HudPivot : std::uint8_t { TopLeft, TopCentre, TopRight, BottomLeft, BottomRight, Centre };
// Each pivot as fractions of the HUD root's size from its centre, y down.
inline constexpr std::array<glm::vec2, 6> HUD_PIVOTS = {
    glm::vec2{-0.5f, -0.5f}, {0.0f, -0.5f}, {0.5f, -0.5f}, {-0.5f, 0.5f}, {0.5f, 0.5f}, {0.0f, 0.0f}};

struct MenuStage {};
struct MenuRow {};
struct MenuRoot {};
struct ReadingPanel {};
struct TitleBrand {};
struct BrandCursor {};
struct TitleIdentity {};
struct SettingsTitle {};
struct PauseTitle {};
struct SceneCaption {};
struct MenuHint {};
struct PreferencesNotice {};
struct TitleRule {};
struct FpsReadout {};
struct FpsReadoutText {};
struct ScopeRoot {};
struct ScopeTexture {};
struct HeroReadout {};
struct HeroReadoutValue {
  std::uint8_t index = 0;
};
struct TitleMusicButtonValue {};
struct BindRow {
  std::uint8_t index = 0;
};
struct BindValue {
  std::uint8_t index = 0;
};
// Settings values.
struct ThemeValue {};
struct ReflectionsValue {};
struct AntiAliasingValue {};
struct VsyncValue {};
struct DisplayValue {};
struct WindowValue {};
struct ShowFpsValue {};
struct ShadowsValue {};
struct LookValue {};
struct MenuLookValue {};
struct NameValue {};
struct RecoveryToggleValue {};
struct InvertYValue {};
struct KillMusicValue {};
struct TitleMusicValue {};
struct AudioDeviceValue {};
struct HudScaleValue {};
struct HudOpacityValue {};
struct VolumeValue {};
struct MusicVolumeValue {};
struct SensitivityValue {
  bool zoom = false;
};
struct RecoveryCodeValue {};
// Server browser.
struct BrowserBand {
  std::uint8_t band = 0;
};
struct BrowserTabRow {};
struct BrowserTabLabel {
  std::uint8_t tab = 0;
};
struct ServerName {};
struct ServerDetail {};
struct ConnectStatus {};
struct JoinRoleToggle {};
struct JoinRoleLabel {};
// Arsenal.
struct SkinCredits {};
struct RifleValue {
  std::uint8_t index = 0;
};
struct DroneSkinValue {};
struct DroneSkinStatus {
  std::uint8_t index = 0;
};
struct DroneSkinAction {
  std::uint8_t index = 0;
};
// The state line of one outfit's tile (spawned empty by the skins screen's roster).
struct OutfitValue {
  std::uint8_t index = 0;
};
// HUD.
struct HudRoot {};
// A HUD panel's own alphas, before the HUD panel opacity scales them.
struct HudPanelBase {
  float background_alpha = 0.0f, border_alpha = 0.0f;
};
struct PilotReticle {};
struct ScoreLabel {};
struct ScoreValue {};
struct ClockLabel {};
struct RoundClock {};
struct NetworkValue {};
struct HudMap {};
struct HealthValue {};
struct HealthFill {};
struct EquipmentHeading {};
struct AmmoValue {};
struct KnifeValue {};
struct DroneValue {};
struct StatusValue {};
struct BannerValue {};
struct StanceCallout {};
struct StanceCalloutLabel {};

// ---- text nodes
ui_layout::Text text(std::string_view words, float size, Color color,
                     ui_text::Justify justify = ui_text::Justify::Left, bool wrap = true);
// A text node with the default style.
ecs::EntityCommands spawn_text(ecs::ChildBuilder& b, std::string_view words, float size, Color color);

// ---- widgets
// A menu action button: 100 % wide, 42 px high, its label with ActionLabel.
ecs::EntityCommands action_button(ecs::ChildBuilder& b, Action action, std::string_view label, bool primary,
                                  OnScreens screens, bool large);
// The play menu's taller card button: a label and a wrapping subtitle.
ecs::EntityCommands card_button(ecs::ChildBuilder& b, Action action, std::string_view label,
                                std::string_view subtitle, OnScreens screens);
// Eight absolute bars at the panel's corners (top-left, top-right, bottom-right, bottom-left).
void corner_marks(ecs::ChildBuilder& b, float length, float thickness, float inset);

// ---- text helpers
// Writes the text only when its words differ, so an unchanged label is never marked changed.
void set_text_if_changed(ecs::Mut<ui_layout::Text> text, std::string_view words);
bool is_alert_status(std::string_view line);
// The update-required line for the default game server ("UPDATE REQUIRED  /  " and the host in capitals).
std::string update_required_line();
std::string_view map_title(MapId map);
// The short title where one is listed (the map buttons'), else the full title.
std::string_view map_button_title(MapId map);
std::string map_button_label(MapId map);
std::string map_caption(MapId map);
std::string_view version_label();

struct MenuMetrics {
  float spacing[2] = {0.0f, 0.0f};
  float panel_width = 0.0f;
  float panel_padding = 0.0f;
  float spacing_gap = 0.0f;
  float title_size = 0.0f;
  float button_height = 0.0f;
  bool compact = false;
  bool operator==(const MenuMetrics&) const = default;
};
MenuMetrics menu_metrics(MenuScreen screen, float width, float height);

// The interface scale of a window's logical size: the smaller of width / 1600 and height / 900 (one
// that is not a number yields the other), limited to 0.75 .. 2.
float window_scale(float width, float height);

}  // namespace ui
