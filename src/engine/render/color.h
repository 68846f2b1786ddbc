#pragma once

#include <glm/vec4.hpp>

namespace render {

// Colours are kept in linear light, RGBA; sRGB values are converted once, where they are written down.
struct Color {
  float r = 1.0f, g = 1.0f, b = 1.0f, a = 1.0f;

  bool operator==(const Color&) const = default;
  glm::vec4 vec() const { return {r, g, b, a}; }
};

float srgb_to_linear(float c);
float linear_to_srgb(float c);

// An sRGB-encoded colour (as designers write it), converted to linear light; alpha is unchanged.
Color srgb(float r, float g, float b, float a = 1.0f);
Color linear(float r, float g, float b, float a = 1.0f);

inline constexpr Color kWhite{1.0f, 1.0f, 1.0f, 1.0f};
inline constexpr Color kBlack{0.0f, 0.0f, 0.0f, 1.0f};
inline constexpr Color kTransparent{0.0f, 0.0f, 0.0f, 0.0f};

}  // namespace render
