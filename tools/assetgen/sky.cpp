// Baked cube maps: smooth analytic skies (a graded dome, a sun or moon glow, a darker ground) sampled
// per texel direction, stored as linear shared-exponent RGB9E5 texels (little-endian, four bytes) as
// the renderer uploads a cube: faces in the order +X, -X, +Y, -Y, +Z, -Z, each face followed by its
// smaller mip levels.
#include <array>
#include <cmath>
#include <thread>

#include <nlohmann/json.hpp>

#include "common.h"
#include "groups.h"

namespace assetgen {
namespace {

struct Vec3 {
  double x, y, z;
};
Vec3 normalise(Vec3 v) {
  const double l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  return {v.x / l, v.y / l, v.z / l};
}
Vec3 mix(Vec3 a, Vec3 b, double t) { return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t}; }

struct SkyLook {
  Vec3 sun;        // toward the sun or moon
  Vec3 horizon;    // linear colours
  Vec3 zenith;
  Vec3 ground;
  Vec3 glow;       // colour of the sun's disc and halo
  double glow_power;
  double haze;     // width of the horizon band
};

Vec3 face_direction(int face, double s, double t) {
  switch (face) {
    case 0: return {1.0, -t, -s};
    case 1: return {-1.0, -t, s};
    case 2: return {s, 1.0, t};
    case 3: return {s, -1.0, -t};
    case 4: return {s, -t, 1.0};
    default: return {-s, -t, -1.0};
  }
}

// `blur` 0 is the sharp sky; towards 1 the sun widens and the dome flattens to its mean.
Vec3 radiance(const SkyLook& look, Vec3 d, double blur) {
  const double up = d.y;
  Vec3 sky;
  if (up >= 0.0) {
    const double band = std::pow(1.0 - up, 1.0 / (look.haze + blur * 2.0));
    sky = mix(look.zenith, look.horizon, band);
  } else {
    sky = mix(look.horizon, look.ground, smoothstep(0.0, 0.12 + blur * 0.5, -up));
  }
  const double cosine = std::max(0.0, d.x * look.sun.x + d.y * look.sun.y + d.z * look.sun.z);
  // A bright disc, a tight aureole and a faint wide glow; blur widens the disc and dims it.
  const double power = look.glow_power / (1.0 + blur * look.glow_power * 0.2);
  const double halo = 20.0 * std::pow(cosine, power) * (1.0 - 0.9 * blur) + 0.5 * std::pow(cosine, 48.0) +
                      0.1 * std::pow(cosine, 4.0);
  return {sky.x + look.glow.x * halo, sky.y + look.glow.y * halo, sky.z + look.glow.z * halo};
}

// One face of one level, `size` texels a side, as RGB9E5 texels.
void bake_face(const SkyLook& look, int face, int size, double blur, std::uint8_t* texel) {
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      const double s = (2.0 * (x + 0.5) / size) - 1.0, t = (2.0 * (y + 0.5) / size) - 1.0;
      const Vec3 c = radiance(look, normalise(face_direction(face, s, t)), blur);
      const double rgb[3] = {c.x, c.y, c.z};
      const std::uint32_t packed = rgb9e5(rgb);
      for (int k = 0; k < 4; ++k) *texel++ = static_cast<std::uint8_t>(packed >> (8 * k));
    }
  }
}

// The whole cube, face-major: each face is baked on its own thread into its own run of the output.
Bytes bake_cube(const SkyLook& look, int size, int levels, double first_blur) {
  std::size_t face_bytes = 0;
  for (int level = 0; level < levels; ++level) {
    const std::size_t edge = static_cast<std::size_t>(std::max(1, size >> level));
    face_bytes += edge * edge * 4;
  }
  Bytes out(6 * face_bytes);
  std::array<std::thread, 6> workers;
  for (int face = 0; face < 6; ++face) {
    workers[face] = std::thread([&, face] {
      std::uint8_t* texel = out.data() + face * face_bytes;
      for (int level = 0; level < levels; ++level) {
        const double blur = levels == 1 ? first_blur : std::min(1.0, first_blur + static_cast<double>(level) / (levels - 1));
        const int edge = std::max(1, size >> level);
        bake_face(look, face, edge, blur, texel);
        texel += static_cast<std::size_t>(edge) * edge * 4;
      }
    });
  }
  for (auto& worker : workers) worker.join();
  return out;
}

Vec3 vec(const nlohmann::json& a) { return {a[0].get<double>(), a[1].get<double>(), a[2].get<double>()}; }

}  // namespace

void make_skies(const std::filesystem::path& out, const std::filesystem::path& docs) {
  const auto forest = nlohmann::json::parse(read_text(docs / "maps/forest/sky.json"));
  const auto night = nlohmann::json::parse(read_text(docs / "midnight/sky.json"));

  const Vec3 horizon = vec(forest["horizon_linear"]), mean = vec(forest["sky_mean_linear"]);
  const SkyLook day{normalise(vec(forest["toward_sun"])), horizon,
                    {mean.x * 0.55, mean.y * 0.75, mean.z * 1.25},
                    {0.06, 0.07, 0.05},
                    {1.0, 0.88, 0.68},
                    900.0,
                    0.35};
  const Vec3 night_horizon = vec(night["horizon_linear"]);
  const SkyLook dark{normalise(vec(night["toward_sun"])), {night_horizon.x * 1.6, night_horizon.y * 1.3, night_horizon.z * 1.2},
                     {0.004, 0.006, 0.018},
                     {0.01, 0.008, 0.01},
                     {0.05, 0.055, 0.07},
                     2400.0,
                     0.25};

  const int sky_size = forest["sky_size"].get<int>();
  const int specular_size = forest["specular_size"].get<int>(), specular_mips = forest["specular_mips"].get<int>();
  const int diffuse_size = forest["diffuse_size"].get<int>();
  const int night_size = night["specular_size"].get<int>(), night_mips = night["specular_mips"].get<int>();
  const int night_diffuse = night["diffuse_size"].get<int>();

  write_file(out / "forest_sky_cube.zst", zstd_frame(bake_cube(day, sky_size, 1, 0.0), 23));
  write_file(out / "forest_specular_cube.zst", zstd_frame(bake_cube(day, specular_size, specular_mips, 0.05)));
  write_file(out / "forest_diffuse_cube.bin", bake_cube(day, diffuse_size, 1, 1.0));
  write_file(out / "night_sky_cube.zst", zstd_frame(bake_cube(dark, night_size, night_mips, 0.05)));
  write_file(out / "night_diffuse_cube.bin", bake_cube(dark, night_diffuse, 1, 1.0));
}

}  // namespace assetgen
