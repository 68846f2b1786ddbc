#pragma once

// Shared pieces of the asset generator: files, compression, pictures, seeded randomness and noise.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

namespace assetgen {

using Bytes = std::vector<std::uint8_t>;

void write_file(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);
// Runs job(0) .. job(count - 1), each on a thread of its own; rethrows the first job's failure (by index)
// once all have ended.
void run_each(std::size_t count, const std::function<void(std::size_t)>& job);
void write_text(const std::filesystem::path& path, std::string_view text);
std::string read_text(const std::filesystem::path& path);

// One Zstandard frame with its content size and a checksum; `window_log` 0 keeps the level's window.
Bytes zstd_frame(std::span<const std::uint8_t> bytes, int window_log = 0);

// PNG files: 8-bit RGB, and 16-bit RGBA (samples in native order, written big-endian).
Bytes png_rgb8(int width, int height, std::span<const std::uint8_t> rgb);
Bytes png_rgba8(int width, int height, std::span<const std::uint8_t> rgba);
Bytes png_rgba16(int width, int height, std::span<const std::uint16_t> rgba);

// Binary glTF: appends `bytes` to the buffer `bin` (at a four-byte boundary) as a new buffer view of
// `views` with the given target (0: none) and returns the view's index.
int add_buffer_view(Bytes& bin, nlohmann::json& views, const void* data, std::size_t bytes, int target);
// Binary glTF: an accessor of `items` (`component` and `type` as glTF names them) over a new buffer view
// of them, appended to `accessors`; returns its index. With `bounds`, a list of three-float positions or
// of single floats (an animation's key times) also carries its minimum and maximum.
template <class T>
int add_accessor(Bytes& bin, nlohmann::json& views, nlohmann::json& accessors, const std::vector<T>& items, int component,
                 const char* type, int target, bool bounds = false) {
  const int view = add_buffer_view(bin, views, items.data(), items.size() * sizeof(T), target);
  nlohmann::json a = {{"bufferView", view}, {"componentType", component}, {"count", items.size()}, {"type", type}};
  if constexpr (std::is_same_v<T, std::array<float, 3>>) {
    if (bounds) {
      std::array<float, 3> lo{1e30f, 1e30f, 1e30f}, hi{-1e30f, -1e30f, -1e30f};
      for (const auto& p : items)
        for (std::size_t c = 0; c < 3; ++c) lo[c] = std::min(lo[c], p[c]), hi[c] = std::max(hi[c], p[c]);
      a["min"] = lo;
      a["max"] = hi;
    }
  }
  if constexpr (std::is_same_v<T, float>) {
    if (bounds && !items.empty()) {
      const auto [lo, hi] = std::minmax_element(items.begin(), items.end());
      a["min"] = {*lo};
      a["max"] = {*hi};
    }
  }
  accessors.push_back(a);
  return static_cast<int>(accessors.size() - 1);
}
// The binary glTF container of a document and its one buffer.
Bytes glb(const nlohmann::json& doc, Bytes bin);

// Appends little-endian values.
void put_u16(Bytes& out, std::uint16_t value);
void put_i16(Bytes& out, std::int16_t value);
void put_u32(Bytes& out, std::uint32_t value);
void put_f32(Bytes& out, float value);

// A small deterministic generator (splitmix64): the same seed gives the same assets everywhere.
struct Random {
  std::uint64_t state;
  explicit Random(std::uint64_t seed) : state(seed) {}
  std::uint64_t next() {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  double unit() { return static_cast<double>(next() >> 11) * (1.0 / 9007199254740992.0); }  // [0, 1)
  double range(double lo, double hi) { return lo + (hi - lo) * unit(); }
  int below(int n) { return static_cast<int>(next() % static_cast<std::uint64_t>(n)); }
};

// Smooth value noise in [-1, 1] and its fractal sum, seeded.
double value_noise(double x, double y, std::uint32_t seed);
double fbm(double x, double y, int octaves, std::uint32_t seed);

// Linear RGB (clamped to 0..65408) as a shared-exponent texel: three 9-bit mantissas, red lowest,
// and a 5-bit exponent (bias 15) on top.
std::uint32_t rgb9e5(const double c[3]);

// Linear to 8-bit sRGB.
std::uint8_t srgb_byte(double linear);

// The model writers' pieces (a file takes them with `using namespace mesh;`): three-float vectors and their arithmetic (`unit` of a near-zero vector is
// +Y), the glTF codes they use, and a skinned mesh's vertex lists.
namespace mesh {

using Vec3 = std::array<float, 3>;
inline constexpr int kArrayBuffer = 34962, kIndexBuffer = 34963;
inline constexpr int kFloat = 5126, kUnsignedShort = 5123, kUnsignedInt = 5125;
inline constexpr int kRepeat = 10497, kLinear = 9729, kLinearMipmapLinear = 9987;
inline constexpr double kPi = 3.14159265358979323846;

struct SkinnedVertices {
  std::vector<Vec3> positions, normals;
  std::vector<std::array<float, 2>> uv;
  std::vector<std::array<float, 4>> tangents;
  std::vector<std::array<std::uint16_t, 4>> joints;
  std::vector<std::array<float, 4>> weights;
  std::vector<std::uint32_t> indices;
};

inline Vec3 sub(Vec3 a, Vec3 b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
inline Vec3 add(Vec3 a, Vec3 b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
inline Vec3 scale(Vec3 a, float s) { return {a[0] * s, a[1] * s, a[2] * s}; }
inline Vec3 cross(Vec3 a, Vec3 b) { return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]}; }
inline Vec3 unit(Vec3 a) {
  const float l = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
  return l > 1e-9f ? scale(a, 1.0f / l) : Vec3{0, 1, 0};
}

// The tangents (xyz, w the bitangent's sign) of a triangle list, the way the game and the normal maps'
// bakers make them (render::mikktspace_tangents); a list it cannot take throws, naming why.
std::vector<std::array<float, 4>> tangents(const std::vector<Vec3>& positions, const std::vector<Vec3>& normals,
                                           const std::vector<std::array<float, 2>>& uv, const std::vector<std::uint32_t>& indices);

}  // namespace mesh

inline double smoothstep(double a, double b, double x) {
  const double t = std::clamp((x - a) / (b - a), 0.0, 1.0);
  return t * t * (3.0 - 2.0 * t);
}

}  // namespace assetgen
