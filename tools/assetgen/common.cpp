/*
 * Turns memory into asset files: plain bytes become a Zstandard frame, a PNG or a glTF binary, and
 * write_file puts the result on disk. The glTF path has an order: add_buffer_view grows one binary
 * buffer and the list of views into it, then glb wraps that same buffer with the finished
 * document. Beside this stand seeded noise, colour packing and tangents, which give the same
 * values for the same input, and run_each, which spreads jobs over threads.
 */
#include "common.h"

#include <zstd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <exception>
#include <stdexcept>
#include <thread>

#include "engine/render/mikktspace.h"
#include "engine/render/png_bands.h"

// Declared by hand, and C linkage carries no parameter types, so the linker won't notice if this
// stops matching the definition.
extern "C" unsigned char* stbi_zlib_compress(unsigned char* data, int data_len, int* out_len, int quality);

namespace assetgen {

void run_each(std::size_t count, const std::function<void(std::size_t)>& job) {
  // One slot per job, sized before the first thread starts: no two workers write the same element
  // and the vector never moves, so no lock is needed.
  std::vector<std::exception_ptr> failed(count);
  std::vector<std::thread> workers;
  // The index is captured by value because the loop goes on changing its own while the workers
  // run. There is no pool, so `count` is also the number of threads started.
  for (std::size_t i = 0; i < count; ++i)
    workers.emplace_back([&, i] {
      try {
        job(i);
      } catch (...) {
        // An exception that left the thread's function would end the whole program, so it is
        // parked here until the joins are done.
        failed[i] = std::current_exception();
      }
    });
  for (std::thread& t : workers) t.join();
  for (const std::exception_ptr& e : failed)
    if (e) std::rethrow_exception(e);
}

int add_buffer_view(Bytes& bin, nlohmann::json& views, const void* data, std::size_t bytes, int target) {
  while (bin.size() % 4) bin.push_back(0);
  // Taken after the padding, so the view starts on the boundary: with 6 bytes in `bin`, two zeros
  // are added and the offset is 8. The view's length leaves the padding out.
  const std::size_t offset = bin.size();
  const auto* p = static_cast<const std::uint8_t*>(data);
  // `data` must not point into `bin`, since growing the vector can move its storage.
  bin.insert(bin.end(), p, p + bytes);
  nlohmann::json view = {{"buffer", 0}, {"byteOffset", offset}, {"byteLength", bytes}};
  if (target != 0) view["target"] = target;
  views.push_back(view);
  return static_cast<int>(views.size() - 1);
}

// Both chunks must end on a four-byte boundary, and their stated lengths include the padding:
// spaces after the JSON, where they are harmless whitespace, and zeros after the binary. `bin` is
// a copy, so the caller's buffer keeps its size.
Bytes glb(const nlohmann::json& doc, Bytes bin) {
  std::string json = doc.dump();
  while (json.size() % 4) json.push_back(' ');
  while (bin.size() % 4) bin.push_back(0);
  Bytes out;
  put_u32(out, 0x46546C67);  // "glTF"
  put_u32(out, 2);
  // The total counts the 12-byte file header and 8 bytes of length and type per chunk: 5 bytes of
  // JSON and 6 of binary pad to 8 each, giving 12 + 8 + 8 + 8 + 8 = 44.
  put_u32(out, static_cast<std::uint32_t>(12 + 8 + json.size() + 8 + bin.size()));
  put_u32(out, static_cast<std::uint32_t>(json.size()));
  put_u32(out, 0x4E4F534A);  // "JSON"
  out.insert(out.end(), json.begin(), json.end());
  put_u32(out, static_cast<std::uint32_t>(bin.size()));
  put_u32(out, 0x004E4942);  // "BIN\0"
  out.insert(out.end(), bin.begin(), bin.end());
  return out;
}

void write_file(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
  // Written beside the target, so the rename stays within one directory and a failed write throws
  // before the old file is replaced. The inner block closes the stream, and so flushes it, before
  // the rename.
  const std::filesystem::path partial = path.string() + ".partial";
  {
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + partial.string());
  }
  std::filesystem::rename(partial, path);
}

void write_text(const std::filesystem::path& path, std::string_view text) {
  write_file(path, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

std::string read_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

Bytes zstd_frame(std::span<const std::uint8_t> bytes, int window_log) {
  ZSTD_CCtx* context = ZSTD_createCCtx();
  ZSTD_CCtx_setParameter(context, ZSTD_c_compressionLevel, 6);
  ZSTD_CCtx_setParameter(context, ZSTD_c_checksumFlag, 1);
  ZSTD_CCtx_setParameter(context, ZSTD_c_contentSizeFlag, 1);
  if (window_log != 0) ZSTD_CCtx_setParameter(context, ZSTD_c_windowLog, window_log);
  // Room for the worst case, so the frame fits in one call; the vector is cut to the real size
  // afterwards.
  Bytes out(ZSTD_compressBound(bytes.size()));
  const std::size_t size = ZSTD_compress2(context, out.data(), out.size(), bytes.data(), bytes.size());
  // Freed before the error check, so the throw below doesn't leak the context.
  ZSTD_freeCCtx(context);
  if (ZSTD_isError(size)) throw std::runtime_error(ZSTD_getErrorName(size));
  out.resize(size);
  return out;
}

namespace {

// The CRC that PNG uses, a byte at a time through a table of the reflected polynomial. Passing an
// earlier result as `crc` continues it over more data, because the inversions at both ends cancel.
std::uint32_t crc32(const std::uint8_t* data, std::size_t size, std::uint32_t crc = 0) {
  static std::uint32_t table[256];
  static bool ready = false;
  if (!ready) {
    for (std::uint32_t n = 0; n < 256; ++n) {
      std::uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      table[n] = c;
    }
    ready = true;
  }
  crc = ~crc;
  for (std::size_t i = 0; i < size; ++i) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

// PNG stores its integers high byte first, unlike put_u32: 1774 becomes 00 00 06 EE.
void put_be32(Bytes& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

void put_chunk(Bytes& out, const char type[4], const Bytes& data) {
  put_be32(out, static_cast<std::uint32_t>(data.size()));
  // The checksum covers the type and the data but not the length, so it starts here.
  const std::size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  put_be32(out, crc32(out.data() + start, out.size() - start));
}

}  // namespace

// Banded, so that the game decodes each picture's bands side by side (render/png_bands.h).
Bytes png_rgb8(int width, int height, std::span<const std::uint8_t> rgb) {
  return render::encode_banded_png(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height), 3, rgb);
}

Bytes png_rgba8(int width, int height, std::span<const std::uint8_t> rgba) {
  return render::encode_banded_png(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height), 4, rgba);
}

Bytes png_rgba16(int width, int height, std::span<const std::uint16_t> rgba) {
  Bytes raw;
  // A row is one filter byte and 8 bytes per pixel.
  raw.reserve(static_cast<std::size_t>(height) * (1 + width * 8));
  for (int y = 0; y < height; ++y) {
    raw.push_back(0);  // no filter
    for (int x = 0; x < width * 4; ++x) {
      const std::uint16_t v = rgba[static_cast<std::size_t>(y) * width * 4 + x];
      // Shifts split the sample, so the byte order doesn't depend on the machine.
      raw.push_back(static_cast<std::uint8_t>(v >> 8));
      raw.push_back(static_cast<std::uint8_t>(v & 0xFF));
    }
  }
  int zlen = 0;
  unsigned char* z = stbi_zlib_compress(raw.data(), static_cast<int>(raw.size()), &zlen, 6);
  Bytes idat(z, z + zlen);
  // The compressor's buffer comes from malloc, so it is released with free once copied.
  std::free(z);
  Bytes out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  Bytes ihdr;
  put_be32(ihdr, static_cast<std::uint32_t>(width));
  put_be32(ihdr, static_cast<std::uint32_t>(height));
  ihdr.insert(ihdr.end(), {16, 6, 0, 0, 0});  // 16 bits, RGBA, deflate, adaptive filters, no interlace
  put_chunk(out, "IHDR", ihdr);
  put_chunk(out, "IDAT", idat);
  put_chunk(out, "IEND", {});
  return out;
}

void put_u16(Bytes& out, std::uint16_t value) {
  out.push_back(static_cast<std::uint8_t>(value & 0xFF));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}
void put_i16(Bytes& out, std::int16_t value) { put_u16(out, static_cast<std::uint16_t>(value)); }
void put_u32(Bytes& out, std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}
void put_f32(Bytes& out, float value) {
  std::uint32_t bits;
  // Copies the bit pattern, not the value: 1.0f is appended as 00 00 80 3F.
  std::memcpy(&bits, &value, 4);
  put_u32(out, bits);
}

namespace {

// Hashes a grid point and seed to a fixed value, so neighbouring cells agree on the corners they
// share.
double lattice(std::int64_t x, std::int64_t y, std::uint32_t seed) {
  std::uint64_t h = static_cast<std::uint64_t>(x) * 0x9E3779B97F4A7C15ull ^ static_cast<std::uint64_t>(y) * 0xC2B2AE3D27D4EB4Full ^
                    (static_cast<std::uint64_t>(seed) << 32);
  h ^= h >> 33;
  h *= 0xFF51AFD7ED558CCDull;
  h ^= h >> 33;
  h *= 0xC4CEB9FE1A85EC53ull;
  h ^= h >> 33;
  // The top 53 bits fit a double exactly; scaled by 2 / 2^53 and shifted, they span [-1, 1).
  return static_cast<double>(h >> 11) * (2.0 / 9007199254740992.0) - 1.0;
}

}  // namespace

double value_noise(double x, double y, std::uint32_t seed) {
  // Floor, not truncation, keeps cells even below zero: -0.25 lies in cell -1 at 0.75.
  const double fx = std::floor(x), fy = std::floor(y);
  const auto ix = static_cast<std::int64_t>(fx), iy = static_cast<std::int64_t>(fy);
  double tx = x - fx, ty = y - fy;
  // The eased weight has zero slope at 0 and 1, so no crease shows where cells meet.
  tx = tx * tx * (3.0 - 2.0 * tx);
  ty = ty * ty * (3.0 - 2.0 * ty);
  const double a = lattice(ix, iy, seed), b = lattice(ix + 1, iy, seed);
  const double c = lattice(ix, iy + 1, seed), d = lattice(ix + 1, iy + 1, seed);
  return (a + (b - a) * tx) + ((c + (d - c) * tx) - (a + (b - a) * tx)) * ty;
}

// Each octave has half the previous one's amplitude; dividing by their sum (0.9375 for four) keeps
// the result in [-1, 1]. `octaves` must be at least 1, or the division is 0 / 0.
double fbm(double x, double y, int octaves, std::uint32_t seed) {
  double sum = 0.0, amplitude = 0.5, norm = 0.0;
  for (int i = 0; i < octaves; ++i) {
    sum += amplitude * value_noise(x, y, seed + static_cast<std::uint32_t>(i) * 101u);
    norm += amplitude;
    // The uneven factor and the offsets keep the octaves' grids from lining up.
    x = x * 2.03 + 17.1;
    y = y * 2.03 - 9.7;
    amplitude *= 0.5;
  }
  return sum / norm;
}

std::uint8_t srgb_byte(double linear) {
  const double x = std::clamp(linear, 0.0, 1.0);
  // The sRGB curve is linear near black and a power above: 0.5 gives 0.7354, stored as 188.
  const double s = x <= 0.0031308 ? 12.92 * x : 1.055 * std::pow(x, 1.0 / 2.4) - 0.055;
  return static_cast<std::uint8_t>(std::lround(s * 255.0));
}

// Shared-exponent HDR texel: three 9-bit mantissas and a 5-bit exponent (bias 15).
std::uint32_t rgb9e5(const double c[3]) {
  // The largest value the format holds: mantissa 511 times 2^7 at exponent 31.
  constexpr double kMax = 65408.0;
  double v[3];
  for (int k = 0; k < 3; ++k) v[k] = std::clamp(c[k], 0.0, kMax);
  const double largest = std::max({v[0], v[1], v[2]});
  // The brightest channel picks the exponent for all three. For 1.0 it is 16, the scale is 1/256
  // and the mantissa 256. The floor under the logarithm lets black through, as exponent 0 with
  // zero mantissas.
  int exponent = std::max(-16, static_cast<int>(std::floor(std::log2(std::max(largest, 1e-30))))) + 1 + 15;
  double scale = std::ldexp(1.0, exponent - 15 - 9);
  // Rounding can push the mantissa past 9 bits: 1.999 * 256 rounds to 512, so the next exponent is
  // taken and it becomes 256.
  if (static_cast<int>(std::lround(largest / scale)) == 512) {
    ++exponent;
    scale *= 2.0;
  }
  std::uint32_t out = static_cast<std::uint32_t>(std::clamp(exponent, 0, 31)) << 27;
  for (int k = 0; k < 3; ++k) out |= static_cast<std::uint32_t>(std::min(511L, std::lround(v[k] / scale))) << (9 * k);
  return out;
}

std::vector<std::array<float, 4>> mesh::tangents(const std::vector<Vec3>& positions, const std::vector<Vec3>& normals,
                                                 const std::vector<std::array<float, 2>>& uv, const std::vector<std::uint32_t>& indices) {
  render::Mesh m;
  for (const Vec3& p : positions) m.positions.emplace_back(p[0], p[1], p[2]);
  for (const Vec3& n : normals) m.normals.emplace_back(n[0], n[1], n[2]);
  for (const auto& t : uv) m.uv0.emplace_back(t[0], t[1]);
  m.indices = indices;
  std::string why;
  if (!render::mikktspace_tangents(m, &why)) throw std::runtime_error("no tangents: " + why);
  std::vector<std::array<float, 4>> out;
  out.reserve(m.tangents.size());
  for (const glm::vec4& t : m.tangents) out.push_back({t.x, t.y, t.z, t.w});
  return out;
}

}  // namespace assetgen
