/*
 * Resolves outfit names and body-part roles to fixed data held in tables. A text is folded once
 * and matched against OUTFIT_NAMES; the resulting id indexes PLATES, and surface_recipe then keeps
 * that plate, adjusts it, swaps in a recipe shared between outfits, or hides the part. Nothing
 * here changes after start-up.
 */
#include "base/actors/outfit.h"

#include <string>

#include "base/fatal/fatal.h"
#include "base/text/fold.h"

namespace actors::outfit {
namespace {

constexpr std::string_view ARMOR = "armor";
constexpr std::string_view UNDERSUIT = "undersuit";
constexpr std::string_view WOODLAND = "woodland";
constexpr std::string_view WEBBING = "webbing";

// The recipe most roles of an outfit share, in OutfitId order.
const std::array<SurfaceRecipe, OUTFIT_COUNT> PLATES = {{
    {ARMOR, 1.0f, {1.0f, 1.0f, 1.0f}, 0.38f, 0.04f},
    {WOODLAND, 1.0f, {1.0f, 1.0f, 1.0f}, 0.44f, 0.04f},
    {ARMOR, 1.0f, {0.24f, 0.55f, 1.0f}, 0.34f, 0.04f},
    {ARMOR, 1.0f, {0.16f, 0.16f, 0.18f}, 0.21f, 0.04f},
    {ARMOR, 1.0f, {1.0f, 0.21f, 0.16f}, 0.32f, 0.04f},
    {std::nullopt, 1.0f, {0.86f, 0.66f, 0.3f}, 0.28f, 0.9f},
    {ARMOR, 1.0f, {1.0f, 0.52f, 0.81f}, 0.34f, 0.04f},
    {ARMOR, 1.0f, {0.95f, 0.97f, 1.0f}, 0.38f, 0.04f},
}};

const SurfaceRecipe OLIVE_PLATE{ARMOR, 1.0f, {0.38f, 0.42f, 0.36f}, 0.46f, 0.18f};  // vanguard's carrier and helmet
const SurfaceRecipe VANGUARD_KNEE{ARMOR, 1.0f, {0.48f, 0.52f, 0.57f}, 0.46f, 0.18f};
const SurfaceRecipe UNDERSUIT_CLOTH{UNDERSUIT, 2.0f, {0.9f, 0.9f, 0.92f}, 0.88f, 0.02f};
// With no pattern, the 1.0 for tiling only fills its position in the initialiser.
const SurfaceRecipe GLOVE_SKIN{std::nullopt, 1.0f, {0.04f, 0.045f, 0.05f}, 0.82f, 0.08f};
const SurfaceRecipe WRIST_CUFF{ARMOR, 1.0f, {0.22f, 0.23f, 0.25f}, 0.34f, 0.25f};
const SurfaceRecipe BOOT_SHELL{ARMOR, 1.0f, {0.34f, 0.37f, 0.41f}, 0.46f, 0.18f};
const SurfaceRecipe RADIO_KIT{WEBBING, 1.0f, {0.88f, 0.8f, 0.64f}, 0.88f, 0.02f};
constexpr float KNEE_SHADE = 0.7f;  // knee pads: the plate's colour darkened

}  // namespace

// The match index is the id, so OUTFIT_NAMES must stay in enum order: " Glacier " folds to
// "glacier", found at index 2, OutfitId::Glacier.
std::optional<OutfitId> parse_outfit(std::string_view text) {
  const std::string key = text::loose_key(text);
  for (std::size_t i = 0; i < OUTFIT_COUNT; ++i) {
    if (OUTFIT_NAMES[i] == key) return static_cast<OutfitId>(i);
  }
  return std::nullopt;
}

// Zeroing the unused digit gives equal keys identical fields: (5, 3) becomes {5, 0}, while (21, 3)
// stays {21, 3}.
PartKey part_key(std::uint8_t kind, std::uint8_t digit) {
  return PartKey{kind, kind == DIGIT_KIND ? digit : std::uint8_t{0}};
}

// PLATES is indexed before the role is examined, so `outfit` must be one of the eight even for
// roles that ignore the plate; callers handle NO_OUTFIT first.
std::optional<SurfaceRecipe> surface_recipe(OutfitId outfit, std::uint8_t role) {
  const SurfaceRecipe& plate = PLATES[static_cast<std::size_t>(outfit)];
  const bool vanguard = outfit == OutfitId::Vanguard;
  switch (role) {
    case BodyShell:
      return plate;
    case HipJoint:
    case HeadCover:
      return UNDERSUIT_CLOTH;
    case Carrier:
    case ShoulderPad:
      return vanguard ? OLIVE_PLATE : plate;
    case KneePad: {
      if (vanguard) return VANGUARD_KNEE;
      // Works on a copy so the shared table keeps its colour; glacier's (0.24, 0.55, 1.0) becomes
      // (0.168, 0.385, 0.7).
      SurfaceRecipe knee = plate;
      knee.base_colour *= KNEE_SHADE;
      return knee;
    }
    case HelmetShell:
      // Canopy, glacier and nightfall wear a gear helmet instead.
      if (outfit == OutfitId::Canopy || outfit == OutfitId::Glacier || outfit == OutfitId::Nightfall) return std::nullopt;
      return vanguard ? OLIVE_PLATE : plate;
    case GoggleLens:
    case HoodCloth:
    case FaceMask:
      return std::nullopt;
    case Glove:
    case GloveFinger:
    case GloveThumb:
      return GLOVE_SKIN;
    case WristCuff:
      return WRIST_CUFF;
    case BootShell:
      return BOOT_SHELL;
    case RadioKit:
      return RADIO_KIT;
    default:
      fatal::end("outfit surface role");
  }
}

}  // namespace actors::outfit
