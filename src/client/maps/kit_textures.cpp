/*
 * Decodes PNG bytes into render images on parallel workers and gathers them into one table that
 * lasts for the rest of the run. kit_textures builds the table through decode_all on its first
 * call; decode_all starts one job per picture, waits for the results in table order, then makes
 * their pixels shared. Each job runs decode_texture, which picks the mip mode from the decoded
 * format and the data flag. A picture that fails to decode ends the program through fail, so
 * callers have no error to handle.
 */
#include "client/maps/kit_textures.h"

#include <future>
#include <string>
#include <utility>
#include <vector>

#include "base/assets/kit.h"
#include "base/fatal/fatal.h"
#include "client/level_surfaces/textures.h"
#include "engine/render/image_decode.h"

namespace maps::kit {

void fail(std::string_view name, std::string_view error) {
  fatal::end("kit texture " + std::string(name) + " must decode: " + std::string(error));
}

// The decoded format, not srgb alone, decides about mips: a picture that is neither Rgba8Unorm nor
// Rgba8Srgb keeps its single level. With srgb and data both false, an Rgba8Unorm picture is
// filtered as a normal map.
render::Image decode_texture(std::string_view name, std::span<const std::uint8_t> png, bool srgb, bool data) {
  render::DecodedImage decoded = render::decode_image(png, srgb ? render::ImageEncoding::Srgb : render::ImageEncoding::Linear, true);
  // fail does not return, so the dereference below runs only with an image present.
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

// Every picture on its own worker: the tables hold forty of them.
KitTextures decode_all() {
  namespace a = assets::kit;
  using Bytes = std::span<const std::uint8_t>;
  const auto image = [](std::string_view name, Bytes png, bool srgb, bool data) {
    // The worker gets views, not copies, so the name and PNG bytes behind them must outlive the
    // job. launch::async starts it at once instead of deferring it to get().
    return std::async(std::launch::async, decode_texture, name, png, srgb, data);
  };
  struct SetJobs {
    std::string_view name;
    std::array<std::future<render::Image>, 3> images;
    float tiling = 0.0f;
  };
  const auto set = [&](std::string_view name, Bytes color, Bytes normal, Bytes rough, float tiling) {
    return SetJobs{name, {image(name, color, true, false), image(name, normal, false, false), image(name, rough, false, true)}, tiling};
  };
  std::vector<SetJobs> facades, grounds;
// One macro argument yields both the set's name and its three accessors, so brick pairs the name
// brick with kit_facade_brick_color() and its siblings.
#define VANTOR_FACADE(s) facades.push_back(set(#s, a::kit_facade_##s##_color(), a::kit_facade_##s##_normal(), a::kit_facade_##s##_rough(), 0.0f));
  VANTOR_FACADE(brick) VANTOR_FACADE(stone) VANTOR_FACADE(concrete) VANTOR_FACADE(shop_brick) VANTOR_FACADE(shop_stone)
  VANTOR_FACADE(shop_concrete) VANTOR_FACADE(brick2) VANTOR_FACADE(stucco) VANTOR_FACADE(shop_brick2) VANTOR_FACADE(shop_stucco)
#undef VANTOR_FACADE
  std::array<std::pair<std::string_view, std::future<render::Image>>, 3> foliage = {{
      {"leaf_broad", image("leaf_broad", a::kit_leaf_broad(), true, false)},
      {"leaf_conifer", image("leaf_conifer", a::kit_leaf_conifer(), true, false)},
      {"ivy", image("ivy", a::kit_ivy(), true, false)},
  }};
  grounds.push_back(set("tile", a::kit_ground_tile_color(), a::kit_ground_tile_normal(), a::kit_ground_tile_rough(), 2.0f));
  grounds.push_back(set("rock", a::kit_ground_rock_color(), a::kit_ground_rock_normal(), a::kit_ground_rock_rough(), 8.0f));
  grounds.push_back(set("grass", a::kit_ground_grass_color(), a::kit_ground_grass_normal(), a::kit_ground_grass_rough(), 10.0f));
  std::future<render::Image> rose = image("rose", a::kit_rose(), true, false);
  const auto collect = [](std::vector<SetJobs>& jobs, std::vector<TextureSet>& out) {
    // get() blocks until that picture is done and empties the future, so a job list can be
    // collected once. Results land in push order, whichever worker finishes first.
    for (SetJobs& j : jobs) out.push_back({j.name, {j.images[0].get(), j.images[1].get(), j.images[2].get()}, j.tiling});
  };
  KitTextures t;
  // Collecting waits until the last job is launched; a get() between launches would hold up those
  // after it.
  collect(facades, t.facades);
  for (auto& [name, job] : foliage) t.foliage.push_back({name, job.get()});
  collect(grounds, t.grounds);
  t.rose = rose.get();
  // Decoded once a run; each build's image assets refer to these bytes.
  for (TextureSet& set : t.facades) for (render::Image& image : set.images) image = render::share_pixels(std::move(image));
  for (TextureSet& set : t.grounds) for (render::Image& image : set.images) image = render::share_pixels(std::move(image));
  for (CutOut& leaf : t.foliage) leaf.image = render::share_pixels(std::move(leaf.image));
  t.rose = render::share_pixels(std::move(t.rose));
  return t;
}

}  // namespace

const KitTextures& kit_textures() {
  static const KitTextures textures = decode_all();  // thread-safe first use
  return textures;
}

}  // namespace maps::kit
