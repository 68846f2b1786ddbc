#pragma once

// The skins screen's turntable: a small studio 400 m below the world (a dark disc with two glowing
// rings, three lights and a camera drawing into a 640 x 960 picture on render layer 3 alone), the body
// model of the outfit to show (chosen from the pointer and the menu focus, up to three bodies kept
// loaded), turning, posed with relaxed arms and wearing the worn decal; the panels' texts, decal tiles
// and sizes. `setup` builds it once the gun camera exists; the other systems run each frame.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "base/actors/body.h"
#include "base/actors/outfit.h"
#include "client/showcase/panel.h"
#include "client/ui/state.h"
#include "engine/ecs/ecs.h"
#include "engine/render/assets.h"
#include "engine/render/image.h"

namespace actors::showcase {

// The studio's render layer; the showcase bodies' joint slots, apart from every actor's (0 to 33).
inline constexpr std::uint32_t STUDIO_LAYER = 3;
inline constexpr std::array<std::uint64_t, 3> BODY_SLOTS = {34, 35, 36};
inline constexpr std::size_t CACHED_BODIES = BODY_SLOTS.size();
inline constexpr std::uint8_t NO_OUTFIT = 255;

struct ShowcaseBody {
  bool ready = false;
  bool failed = false;
  std::array<glm::vec3, body::JOINT_COUNT> rest_points{};
  ecs::Entity scene;
  std::uint64_t slot = BODY_SLOTS[0];
  std::uint64_t last_use = 0;
  OutfitId outfit = OutfitId::Vanguard;
};

struct Showcase {
  std::vector<ShowcaseBody> bodies;  // at most CACHED_BODIES
  std::optional<ecs::Entity> shown;  // the body scene on show
  std::uint64_t uses = 0;            // frames in which a body was wanted
  std::optional<ui::Action> last_focus;
  bool pointer_inside = false;
  glm::vec2 pointer{0.0f};  // logical pixels
  bool focus_newer = false;
  std::uint8_t last_pointed = NO_OUTFIT, last_pressed = NO_OUTFIT;
  ecs::Entity camera, pivot, image_panel, viewport, info_panel;
  Places places;
  float yaw = 0.0f, start_yaw = 0.0f, spin = 0.0f;  // radians, radians a second
  OutfitId shown_outfit = OutfitId::Vanguard;
  render::StrongHandle<render::Image> picture;
  std::array<render::StrongHandle<render::Image>, OUTFIT_TILES> cards;
};

// While present (the scripted skins smoke run) the showcase shows the equipped outfit whatever points.
struct IgnorePointer {};
// Whether the figure on show wears exactly the worn decal (read by the skins smoke run).
struct TurntablePainted {
  bool painted = false;
};
struct StudioLight {};

// ---- the pieces the systems are made of

// The yaw of SKINS_CHECK_YAW's text: a finite number, else none (the turntable turns).
std::optional<float> check_yaw(const char* text);

// The outfit to show this frame from the hovered or pressed outfit tiles (NO_OUTFIT: none), the
// pointer (logical pixels, none outside the window), the focused button and the equipped outfit;
// remembers what it saw in `showcase`.
struct Pointing {
  std::uint8_t pointed = NO_OUTFIT, pressed = NO_OUTFIT;
  std::optional<glm::vec2> pointer;
  std::optional<ui::Action> focus;
};
OutfitId choose_outfit(Showcase& showcase, const Pointing& pointing, OutfitId equipped);

// The cached body to evict for a new one: the least recently wanted, never the one on show.
std::optional<std::size_t> eviction(const std::vector<ShowcaseBody>& bodies, std::optional<ecs::Entity> shown);
// The first joint slot no cached body uses.
std::uint64_t free_slot(const std::vector<ShowcaseBody>& bodies);

// The relaxed pose: the arms turned in toward the body and bent a little at the elbows.
body::BodyPoseRecord relaxed_pose(const std::array<glm::vec3, body::JOINT_COUNT>& rest_points);

// The panels' sizes in logical pixels for a window of `logical` pixels.
struct PanelSizes {
  float info_width = 0.0f;
  glm::vec2 viewport{0.0f};
};
PanelSizes panel_sizes(glm::vec2 logical, bool wide_layout);

// The outfit display table.
struct OutfitCard {
  std::string_view name, subtitle, description;
};
const OutfitCard& outfit_card(OutfitId outfit);
// The outfit tile's status line.
std::string outfit_status(OutfitId outfit, const ui::UiState& ui);
// The decal texts: the decal under the pointer, or the worn one.
std::string decal_status(std::optional<decals::DecalId> shown, const ui::UiState& ui);
// The collected decals in id order, and the page on show of the pages they fill.
std::vector<decals::DecalId> collected(const decals::DecalSet& set);

// ---- systems

// Update, until it exists: builds the studio, the portrait cards and the two panels, and inserts Showcase.
void setup(ecs::World& world);
// Update: the camera and panels follow the skins screen; the body cache, the choice, the turn and the pose.
void update(ecs::World& world);
// Update, after update: the panel's texts.
void update_roster(ecs::World& world);
// Update, after update: the decal page's tiles and their thumbnails (four new ones a frame).
void update_decal_tiles(ecs::World& world);
// Update, after update: the cached bodies want the worn decal; TurntablePainted follows the one on show.
void wear_decal(ecs::World& world);

// Adds the resources and the systems to the app (`ignore_pointer` for the skins smoke run).
void install(ecs::App& app, bool ignore_pointer);

}  // namespace actors::showcase
