#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include <glm/vec3.hpp>

// The eight outfits, in their fixed order; the order is also the bit order of owned-outfit sets.
enum class OutfitId : std::uint8_t { Vanguard = 0, Canopy, Glacier, Nightfall, Freight, Heirloom, Wraith, Arctic };

namespace actors::outfit {

inline constexpr std::size_t OUTFIT_COUNT = 8;

// Text ids in OutfitId order: what files, the join identity and asset paths use.
inline constexpr std::array<std::string_view, OUTFIT_COUNT> OUTFIT_NAMES = {
    "vanguard", "canopy", "glacier", "nightfall", "freight", "heirloom", "wraith", "arctic",
};

inline std::string_view outfit_name(OutfitId id) { return OUTFIT_NAMES[static_cast<std::size_t>(id)]; }

// The outfit a text names, after trimming Unicode white space and folding ASCII capitals; none otherwise.
std::optional<OutfitId> parse_outfit(std::string_view text);

// The surface roles of a soldier figure's body parts (the value a part's `Role` component carries).
enum RoleValue : std::uint8_t {
  BodyShell = 0,
  HipJoint = 1,
  Carrier = 2,
  ShoulderPad = 3,
  KneePad = 4,
  HelmetShell = 5,
  GoggleLens = 6,
  HeadCover = 7,
  HoodCloth = 8,
  FaceMask = 9,
  Glove = 10,
  GloveFinger = 11,
  GloveThumb = 12,
  WristCuff = 13,
  BootShell = 14,
  RadioKit = 15,
};
inline constexpr std::size_t ROLE_COUNT = 16;

// The byte that holds an outfit or, as this value, none.
inline constexpr std::uint8_t NO_OUTFIT = 255;

// The key gear is filed under: a part kind and, for digits (kind 21) only, the digit code.
inline constexpr std::uint8_t DIGIT_KIND = 21;
struct PartKey {
  std::uint8_t kind = 0;
  std::uint8_t digit = 0;  // 0 for every kind but digits
};
PartKey part_key(std::uint8_t kind, std::uint8_t digit);
inline bool operator==(PartKey a, PartKey b) { return a.kind == b.kind && (a.kind != DIGIT_KIND || a.digit == b.digit); }

// How one outfit surface looks. Two recipes are the same when every field is equal.
struct SurfaceRecipe {
  std::optional<std::string_view> pattern;  // an outfit texture pair; none = untextured
  float tiling = 1.0f;                       // repeats across the texture coordinates (with a pattern)
  glm::vec3 base_colour{1.0f};               // sRGB, alpha 1
  float roughness = 0.5f;
  float metallic = 0.0f;
  glm::vec3 emissive{0.0f};  // linear
  bool double_sided = false;

  bool operator==(const SurfaceRecipe&) const = default;
};

// The look of `role` (0 .. 15) for `outfit`; none where the outfit does not draw the role (the part is
// hidden). A role past the table ends the program.
std::optional<SurfaceRecipe> surface_recipe(OutfitId outfit, std::uint8_t role);

}  // namespace actors::outfit
