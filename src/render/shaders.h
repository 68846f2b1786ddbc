#pragma once

#include <string>
#include <string_view>

// GLSL 4.50 sources of the renderer's programs, assembled from shared pieces. The uniform blocks
// here and the std140 records in gl_blocks.h describe the same memory and change together.
namespace render::shaders {

std::string pbr_vertex(bool skinned);
// `extension` is a material extension's fragment code; empty uses the standard surface unchanged.
std::string pbr_fragment(std::string_view extension);
std::string shadow_fragment();
std::string fullscreen_vertex();
std::string tonemap_fragment();
std::string fullscreen_pass_fragment(std::string_view body);
std::string sprite_vertex();
std::string sprite_fragment();

}  // namespace render::shaders
