/*
 * Converts colour channels between sRGB encoding and linear light, without clamping.
 */
#include "engine/render/color.h"

#include <cmath>

namespace render {

float srgb_to_linear(float c) {
  // Negative input takes this straight piece too, keeping it from pow, which would return NaN.
  if (c <= 0.04045f) return c / 12.92f;
  return std::pow((c + 0.055f) / 1.055f, 2.4f);
}

float linear_to_srgb(float c) {
  // The same joint from the linear side: 0.04045 / 12.92 is about 0.0031308.
  if (c <= 0.0031308f) return c * 12.92f;
  return 1.055f * std::pow(c, 1.0f / 2.4f) - 0.055f;
}

Color srgb(float r, float g, float b, float a) {
  return {srgb_to_linear(r), srgb_to_linear(g), srgb_to_linear(b), a};
}

Color linear(float r, float g, float b, float a) { return {r, g, b, a}; }

}  // namespace render
