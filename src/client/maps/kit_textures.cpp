#include "client/maps/kit_textures.h"

#include <string>

#include "base/assets/kit.h"
#include "base/fatal/fatal.h"
#include "client/level_surfaces/textures.h"
#include "engine/render/image_decode.h"

namespace maps::kit {

void fail(std::string_view name, std::string_view error) {
  fatal::end("kit texture " + std::string(name) + " must decode: " + std::string(error));
}

render::Image decode_texture(std::string_view name, std::span<const std::uint8_t> png, bool srgb, bool data) {
  render::DecodedImage decoded = render::decode_image(png, srgb ? render::ImageEncoding::Srgb : render::ImageEncoding::Linear);
  if (!decoded.image) fail(name, decoded.error);
  render::Image image = std::move(*decoded.image);
  render::Sampler clamped;
  clamped.address_u = clamped.address_v = clamped.address_w = render::AddressMode::ClampToEdge;
  clamped.mag = clamped.min = clamped.mip = render::Filter::Linear;
  clamped.anisotropy = 1.0f;
  image.sampler = clamped;
  image.generate_mips = false;
  const bool linear = image.format == render::TextureFormat::Rgba8Unorm;
  if (data) {
    if (linear) level_surfaces::build_mip_chain(image, render::Filter::Linear, level_surfaces::MipMode::Linear);
  } else if (linear) {
    level_surfaces::build_mip_chain(image, render::Filter::Linear, level_surfaces::MipMode::NormalMap);
  } else if (image.format == render::TextureFormat::Rgba8Srgb) {
    level_surfaces::build_mip_chain(image, render::Filter::Linear, level_surfaces::MipMode::Srgb);
  }
  return image;
}

std::array<render::Image, 3> decode_texture_set(std::string_view name, std::span<const std::uint8_t> color,
                                                std::span<const std::uint8_t> normal, std::span<const std::uint8_t> rough) {
  return {decode_texture(name, color, true, false), decode_texture(name, normal, false, false), decode_texture(name, rough, false, true)};
}

namespace {

KitTextures decode_all() {
  namespace a = assets::kit;
  KitTextures t;
#define VANTOR_FACADE(set) t.facades.push_back({#set, decode_texture_set(#set, a::kit_facade_##set##_color(), a::kit_facade_##set##_normal(), a::kit_facade_##set##_rough())});
  VANTOR_FACADE(brick) VANTOR_FACADE(stone) VANTOR_FACADE(concrete) VANTOR_FACADE(shop_brick) VANTOR_FACADE(shop_stone)
  VANTOR_FACADE(shop_concrete) VANTOR_FACADE(brick2) VANTOR_FACADE(stucco) VANTOR_FACADE(shop_brick2) VANTOR_FACADE(shop_stucco)
#undef VANTOR_FACADE
  t.foliage.push_back({"leaf_broad", decode_texture("leaf_broad", a::kit_leaf_broad(), true, false)});
  t.foliage.push_back({"leaf_conifer", decode_texture("leaf_conifer", a::kit_leaf_conifer(), true, false)});
  t.foliage.push_back({"ivy", decode_texture("ivy", a::kit_ivy(), true, false)});
  t.grounds.push_back({"tile", decode_texture_set("tile", a::kit_ground_tile_color(), a::kit_ground_tile_normal(), a::kit_ground_tile_rough()), 2.0f});
  t.grounds.push_back({"rock", decode_texture_set("rock", a::kit_ground_rock_color(), a::kit_ground_rock_normal(), a::kit_ground_rock_rough()), 8.0f});
  t.grounds.push_back({"grass", decode_texture_set("grass", a::kit_ground_grass_color(), a::kit_ground_grass_normal(), a::kit_ground_grass_rough()), 10.0f});
  t.rose = decode_texture("rose", a::kit_rose(), true, false);
  return t;
}

}  // namespace

const KitTextures& kit_textures() {
  static const KitTextures textures = decode_all();  // thread-safe first use
  return textures;
}

}  // namespace maps::kit
