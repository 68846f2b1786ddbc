#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include <glm/vec4.hpp>
#include <nlohmann/json_fwd.hpp>

namespace post_style {

enum Mode : std::uint32_t { DITHER = 1, TERMINAL = 2, UNSCOPED = 3 };
// Bits of PostStyleView::flags.
inline constexpr std::uint32_t LENS = 1;      // the clean circle is the scope lens
inline constexpr std::uint32_t BACKDROP = 2;  // the title backdrop
inline constexpr std::size_t TRAIL_POINTS = 24;

// The look document's values: the palette (display-encoded) and the UNSCOPED parameters, laid out
// as PostStyleView's groups from `shadow` to `rim` so that they copy in one block.
struct HeroLook {
  glm::vec4 shadow, low, mid, high, warm;
  glm::vec4 tone;    // gain, contrast, gamma, noise scale
  glm::vec4 noise;   // noise speed, noise amount, palette drift, grain
  glm::vec4 cells;   // dither px, dither levels, glyph amount, glyph cell px (at 1080 px)
  glm::vec4 finish;  // image under glyphs, neon keep, scanlines, flicker
  glm::vec4 rim;     // vignette, edge hue, edge hue speed, reticle strength
  float radius = 120.0f;    // reveal brush radius at 1080 px of height
  float half_life = 0.45f;  // trail half-life, seconds
  float sweep = 1.0f;       // auto-sweep speed; 0 turns it off
  bool operator==(const HeroLook&) const = default;
};

// Built from a parsed look document (null or a broken text: every value its default).
HeroLook hero_look(const nlohmann::json& document);
// From the embedded document; a text that does not parse counts as null.
HeroLook embedded_hero_look();

// The look pass's uniform on the weapon camera, byte for byte the shader's block (std140, 608 bytes).
struct PostStyleView {
  std::uint32_t mode = 0;
  std::uint32_t flags = 0;
  float time = 0.0f;   // real seconds, wrapped: BACKDROP and UNSCOPED
  float scale = 1.0f;  // physical height per 1080 px, at least 0.25
  glm::vec4 clean{0.0f};  // centre x, y (physical px), radius (0: none), feather
  float amount = 1.0f;    // share of this look over `under`
  std::uint32_t under = 0;  // 0 the clean frame, 1 DITHER
  std::uint32_t trail_len = 0;
  std::uint32_t padding = 0;
  glm::vec4 aim{0.0f};  // reticle centre x, y, strength, radius
  glm::vec4 shadow{0.0f}, low{0.0f}, mid{0.0f}, high{0.0f}, warm{0.0f};
  glm::vec4 tone{0.0f}, noise{0.0f}, cells{0.0f}, finish{0.0f}, rim{0.0f};
  std::array<glm::vec4, TRAIL_POINTS> trail{};  // oldest first: x, y, strength, radius (< 0: a new stroke)
  bool operator==(const PostStyleView&) const = default;
};

static_assert(sizeof(PostStyleView) == 608);
static_assert(offsetof(PostStyleView, clean) == 16 && offsetof(PostStyleView, amount) == 32);
static_assert(offsetof(PostStyleView, trail_len) == 40 && offsetof(PostStyleView, aim) == 48);
static_assert(offsetof(PostStyleView, shadow) == 64 && offsetof(PostStyleView, rim) == 208);
static_assert(offsetof(PostStyleView, trail) == 224);

// Copies the ten groups from `shadow` to `rim` of the look into the uniform.
void copy_groups(const HeroLook& look, PostStyleView& view);

}  // namespace post_style
