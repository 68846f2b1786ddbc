#pragma once

#include <string>
#include <string_view>

// GLSL 4.50 sources of the renderer's programs, assembled from shared pieces. The uniform blocks
// here and the std140 records in gl_blocks.h describe the same memory and change together.
namespace render::shaders {

// `defines` are "#define NAME" lines of the features the program is built with (see features.h):
// llvmpipe runs both sides of a branch, so features are chosen when compiling, not per fragment.
// `extension` is a material extension's vertex code (extend_vertex); empty: the standard placement.
std::string pbr_vertex(std::string_view defines, std::string_view extension = {});
// `extension` is a material extension's fragment code; empty uses the standard surface unchanged.
std::string pbr_fragment(std::string_view defines, std::string_view extension);
std::string shadow_fragment(std::string_view defines);
// Lists the point and spot lights reaching each screen tile's drawn depths (see gl_blocks.h kLampTile),
// read from a depth texture of one sample a pixel or from a multisampled one.
std::string lamp_tiles_compute(bool multisampled);
std::string ambient_occlusion_fragment();
std::string ambient_occlusion_blur_fragment();
// Takes the occluded share of the opaque surfaces' occludable light from the picture.
std::string occluded_light_fragment();
// A full-screen fragment body over the view block (reflections.cpp holds its one user).
std::string view_fragment(std::string_view body);
std::string reflections_fragment();
std::string fullscreen_vertex();
// `tone_operator` is a Tonemapping value; `defines` turn on SECTIONS (the tonal sections of the
// grading), HUE (its hue turn), SATURATION (its post-saturation) and BLOOM (the blurred light's share).
std::string tonemap_fragment(int tone_operator, std::string_view defines);
std::string fullscreen_pass_fragment(std::string_view body);
std::string bloom_fragment();
std::string fxaa_fragment(int step);  // 0 edge marks, 1 filter of the marked pixels
std::string skybox_vertex();
std::string skybox_fragment();
std::string sprite_vertex();
std::string sprite_fragment();

}  // namespace render::shaders
