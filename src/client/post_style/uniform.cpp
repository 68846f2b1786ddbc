/*
 * Builds a HeroLook from a JSON look document and copies its vector groups into the look pass's
 * uniform: hero_look reads each value by key, embedded_hero_look feeds it the built-in text, and
 * copy_groups fills the PostStyleView.
 */
#include "client/post_style/uniform.h"

#include <cstring>

#include <nlohmann/json.hpp>

#include "base/assets/embedded.h"
#include "client/post_style/hero_look.h"

namespace post_style {

HeroLook hero_look(const nlohmann::json& d) {
  const auto colour = [&](std::string_view key) {
    const std::array<float, 4> c = read_colour(d, key);
    return glm::vec4(c[0], c[1], c[2], c[3]);
  };
  const auto group = [&](std::string_view a, std::string_view b, std::string_view c, std::string_view e) {
    return glm::vec4(read_number(d, a), read_number(d, b), read_number(d, c), read_number(d, e));
  };
  HeroLook look;
  look.shadow = colour("shadow");
  look.low = colour("low");
  look.mid = colour("mid");
  look.high = colour("high");
  look.warm = colour("warm");
  look.tone = group("gain", "contrast", "gamma", "noiseScale");
  look.noise = group("noiseSpeed", "noise", "drift", "grain");
  look.cells = group("dither", "levels", "ascii", "cell");
  look.finish = group("tile", "warmth", "scan", "flicker");
  look.rim = group("vignette", "edge", "hueSpeed", "scope");
  look.radius = read_number(d, "radius");
  look.half_life = read_number(d, "halfLife");
  look.sweep = read_number(d, "sweep");
  return look;
}

HeroLook embedded_hero_look() {
  // The false argument turns a parse error into a discarded value instead of an exception, so
  // hero_look runs either way.
  return hero_look(nlohmann::json::parse(assets::text(assets::hero_look()), nullptr, false));
}

void copy_groups(const HeroLook& look, PostStyleView& view) {
  static_assert(offsetof(HeroLook, rim) - offsetof(HeroLook, shadow) == offsetof(PostStyleView, rim) - offsetof(PostStyleView, shadow));
  // Copies 160 bytes: 144 from shadow to rim plus 16 for rim itself. The assert compares just that
  // distance, so the groups in between must keep the same order in both structs.
  std::memcpy(&view.shadow, &look.shadow, offsetof(HeroLook, rim) + sizeof(glm::vec4) - offsetof(HeroLook, shadow));
}

}  // namespace post_style
