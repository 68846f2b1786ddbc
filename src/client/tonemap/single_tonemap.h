#pragma once

// One tonemapping for the world and weapon cameras: when both draw into the one HDR picture, the world
// camera hands its picture on untouched and the weapon camera tonemaps the whole of it with the world
// camera's grading (plus a small exposure offset).

#include <cstdint>
#include <optional>

#include "base/maps/catalogue.h"
#include "client/preferences/stored.h"
#include "engine/ecs/ecs.h"
#include "engine/render/frame.h"
#include "engine/render/image.h"

namespace tonemap {

// Exposure offset of the weapon camera: +0.1 EV, -0.3 EV on the forest map, 0 without settings.
float exposure_offset(std::optional<MapId> map);

// One frame of the rule on the two cameras' records (the only fields it writes are the operators,
// the world camera's output and the weapon camera's grading). `gun` null: no single weapon camera.
void arrange(render::Camera& world, render::Camera* gun, std::optional<MapId> map);

// The per-frame system over the cameras marked WorldCamera and GunCamera; writes only what differs.
void single_tonemap(ecs::World& world);

// The embedded tonemapping volume (48^3 RGB9E5) as an image; ends the program with
// "tonemap_lut.bin must decode" when its size is wrong.
render::Image lut_image();
// A shared-exponent texel as linear red, green, blue.
void decode_rgb9e5(std::uint32_t texel, float out[3]);

inline constexpr std::uint32_t LUT_SIDE = 48;

// The renderer's anisotropy limit for an anti-aliasing setting: HIGH keeps what each texture asks;
// LOW and OFF take no anisotropic taps (on a software rasteriser the anisotropic taps cost most of a
// textured pixel).
float anisotropy_limit(Quality anti_aliasing);
// Whether textures blend their mip levels under an anti-aliasing setting: HIGH does; LOW and OFF take the
// nearest level (half the texture reads of the opaque pass on a software rasteriser).
bool mip_blending(Quality anti_aliasing);

// Gives the renderer the tonemapping volume and the texture filtering of the settings (render world)
// and runs single_tonemap every frame.
struct TonemapPlugin : ecs::Plugin {
  void build(ecs::App& app) override;
  void finish(ecs::App& app) override;
};

}  // namespace tonemap
