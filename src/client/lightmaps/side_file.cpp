#include "client/lightmaps/side_file.h"

#include <cstring>
#include <string>

#include "base/fatal/fatal.h"
#include "client/lightmaps/bake_key.h"

namespace lightmaps {
namespace {

constexpr std::size_t HEADER_BYTES = 12;
constexpr std::size_t ENTRY_HEAD_BYTES = 12;
constexpr std::size_t PAIR_BYTES = 8;

std::uint64_t read_le(std::span<const std::uint8_t> bytes, std::size_t at, int width) {
  if (at > bytes.size() || bytes.size() - at < static_cast<std::size_t>(width)) {
    fatal::end("the lightmap UV side file is cut short",
               "a field at byte " + std::to_string(at) + " reaches past byte " + std::to_string(bytes.size()));
  }
  std::uint64_t v = 0;
  for (int k = width - 1; k >= 0; --k) v = (v << 8) | bytes[at + static_cast<std::size_t>(k)];
  return v;
}

void put_le(std::vector<std::uint8_t>& out, std::uint64_t v, int width) {
  for (int k = 0; k < width; ++k) out.push_back(static_cast<std::uint8_t>(v >> (8 * k)));
}

template <class T>
void expand(std::vector<T>& list, const std::vector<std::uint32_t>& indices) {
  if (list.empty()) return;
  std::vector<T> out;
  out.reserve(indices.size());
  for (const std::uint32_t i : indices) out.push_back(list.at(i));
  list.swap(out);
}

}  // namespace

UvTable read_side_file(std::span<const std::uint8_t> bytes) {
  UvTable table;
  if (bytes.size() < SIDE_FILE_MAGIC.size() || std::memcmp(bytes.data(), SIDE_FILE_MAGIC.data(), SIDE_FILE_MAGIC.size()) != 0) {
    return table;
  }
  const std::uint64_t count = read_le(bytes, SIDE_FILE_MAGIC.size(), 4);
  std::size_t cursor = HEADER_BYTES;
  for (std::uint64_t e = 0; e < count; ++e) {
    const std::uint64_t key = read_le(bytes, cursor, 8);
    const std::uint64_t n = read_le(bytes, cursor + 8, 4);
    cursor += ENTRY_HEAD_BYTES;
    UvList uvs;
    append_uvs(uvs, bytes, cursor, 0, n);  // ends the program at the first pair past the end
    cursor += PAIR_BYTES * n;
    table.insert_or_assign(key, std::move(uvs));
  }
  return table;
}

std::vector<std::uint8_t> write_side_file(const std::vector<SideEntry>& entries) {
  std::vector<std::uint8_t> out(SIDE_FILE_MAGIC.begin(), SIDE_FILE_MAGIC.end());
  put_le(out, entries.size(), 4);
  for (const SideEntry& e : entries) {
    put_le(out, e.key, 8);
    put_le(out, e.uvs.size(), 4);
    for (const glm::vec2& uv : e.uvs) {
      std::uint32_t bits[2];
      std::memcpy(bits, &uv, sizeof bits);
      put_le(out, bits[0], 4);
      put_le(out, bits[1], 4);
    }
  }
  return out;
}

bool switched_off(const char* value) {
  if (!value || std::strlen(value) != 3) return false;
  static constexpr char OFF[] = "off";
  for (int i = 0; i < 3; ++i) {
    const char c = value[i];
    const char lower = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    if (lower != OFF[i]) return false;
  }
  return true;
}

bool takes_baked_light(const render::StandardMaterial& material) {
  return !material.unlit &&
         (material.alpha_mode == render::AlphaMode::Opaque || material.alpha_mode == render::AlphaMode::Mask);
}

Found find_entry(const render::Mesh& mesh, const math::Transform& at, const UvTable& table) {
  if (!inside_bake_volume(mesh, at)) return {};
  const std::vector<std::uint64_t> keys = bake_keys(mesh, at);
  auto cursor = keys.begin();
  const auto found = first_known(cursor, keys.end(), table);
  const std::size_t corners = mesh.indices.empty() ? mesh.positions.size() : mesh.indices.size();
  if (!found || found->second->size() != corners) return Found{Lookup::Missing};
  return Found{Lookup::Found, found->first, found->second};
}

render::Mesh lit_mesh(const render::Mesh& mesh, const UvList& uvs) {
  render::Mesh lit = mesh;
  if (!lit.indices.empty()) {
    expand(lit.positions, lit.indices);
    expand(lit.normals, lit.indices);
    expand(lit.uv0, lit.indices);
    expand(lit.uv1, lit.indices);
    expand(lit.tangents, lit.indices);
    expand(lit.colors, lit.indices);
    expand(lit.joints, lit.indices);
    expand(lit.weights, lit.indices);
    lit.indices.clear();
  }
  lit.uv1 = uvs;
  return lit;
}

}  // namespace lightmaps
