#pragma once

#include <string_view>

namespace post_style {

// GLSL 4.50 body of the look pass (a full-screen pass on the tonemapped picture): DITHER, TERMINAL or
// UNSCOPED with the clean circle, the intro fade, the backdrop sweep and the scope lens. Its block
// `Pass` is PostStyleView byte for byte.
std::string_view shader_source();

}  // namespace post_style
