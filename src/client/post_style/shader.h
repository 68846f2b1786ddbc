#pragma once

#include <string>
#include <string_view>

#include "client/post_style/uniform.h"

namespace post_style {

// GLSL 4.50 body of the look pass (a full-screen pass on the tonemapped picture): DITHER, TERMINAL or
// UNSCOPED with the clean circle, the intro fade, the backdrop sweep and the scope lens. Its block
// `Pass` is PostStyleView byte for byte.
std::string_view shader_source();
// The same with its mode fixed (the block's mode is then not read): much cheaper per pixel.
std::string shader_source(Mode mode);

}  // namespace post_style
