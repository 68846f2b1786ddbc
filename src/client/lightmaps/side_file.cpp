/*
 * Reads and writes the table of baked coordinates, finds a mesh's list in it and builds the mesh
 * copy that carries the list. read_side_file walks the bytes with one cursor and leaves the pairs
 * to append_uvs; find_entry then joins the volume test, the keys and the table. lit_mesh gives
 * each drawn corner its own vertex and, if levels_carry_over accepts the clusters made ahead, lets
 * carry_levels renumber them. That check has to come first, because carry_levels indexes its lists
 * without bounds tests.
 */
#include "client/lightmaps/side_file.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "base/fatal/fatal.h"
#include "client/lightmaps/bake_key.h"
#include "engine/render/clusters.h"

namespace lightmaps {
namespace {

constexpr std::size_t HEADER_BYTES = 12;
constexpr std::size_t ENTRY_HEAD_BYTES = 12;
constexpr std::size_t PAIR_BYTES = 8;

std::uint64_t read_le(std::span<const std::uint8_t> bytes, std::size_t at, int width) {
  // Testing `at` against the size first keeps the unsigned subtraction from wrapping.
  if (at > bytes.size() || bytes.size() - at < static_cast<std::size_t>(width)) {
    fatal::end("the lightmap UV side file is cut short",
               "a field at byte " + std::to_string(at) + " reaches past byte " + std::to_string(bytes.size()));
  }
  std::uint64_t v = 0;
  // Runs from the last byte down, so the bytes 01 02 give 0x0201.
  for (int k = width - 1; k >= 0; --k) v = (v << 8) | bytes[at + static_cast<std::size_t>(k)];
  return v;
}

void put_le(std::vector<std::uint8_t>& out, std::uint64_t v, int width) {
  for (int k = 0; k < width; ++k) out.push_back(static_cast<std::uint8_t>(v >> (8 * k)));
}

template <class T>
void expand(std::vector<T>& list, const std::vector<std::uint32_t>& indices) {
  // An attribute the mesh does not have stays empty instead of being indexed.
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
    // The first entry starts at byte 12; with 3 pairs it takes 12 + 24 bytes, so the next one
    // starts at 48.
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
      // The bit pattern is copied unchanged, so f32_at gets back exactly the float that was
      // written.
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
    // Folds ASCII letters by hand, so the result does not hang on the C locale.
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
  // The volume test comes first, so a mesh outside it is Skipped without hashing. A mesh without
  // vertices passes it, has no keys and ends as Missing.
  if (!inside_bake_volume(mesh, at)) return {};
  const std::vector<std::uint64_t> keys = bake_keys(mesh, at);
  auto cursor = keys.begin();
  const auto found = first_known(cursor, keys.end(), table);
  const std::size_t corners = mesh.indices.empty() ? mesh.positions.size() : mesh.indices.size();
  if (!found || found->second->size() != corners) return Found{Lookup::Missing};
  // The list is pointed to, not copied: the result is valid as long as the table keeps that entry.
  return Found{Lookup::Found, found->first, found->second};
}

namespace {

// The corners the mesh draws, three a triangle: its indices, else its vertices in order.
std::vector<std::uint32_t> drawn_corners(const render::Mesh& mesh) {
  if (!mesh.indices.empty()) return mesh.indices;
  std::vector<std::uint32_t> corners(mesh.positions.size());
  for (std::uint32_t i = 0; i < corners.size(); ++i) corners[i] = i;
  return corners;
}

// Whether the clusters made ahead list the mesh's own triangles as they come, cluster after cluster, on
// the mesh's vertices and the ones they add: then the expanded copy can keep them.
bool levels_carry_over(const render::Mesh& mesh, const render::ClusteredMesh& made, const std::vector<std::uint32_t>& corners) {
  if (!mesh.parts.empty() || !made.parts.empty() || mesh.topology != render::Topology::Triangles) return false;
  // carry_levels uses these corners as indices into a list with one slot per mesh vertex.
  if (std::any_of(corners.begin(), corners.end(), [&](std::uint32_t v) { return v >= mesh.positions.size(); })) return false;
  const std::size_t vertices = mesh.positions.size() + made.added.size();
  std::size_t at = 0;
  for (const render::Cluster& c : made.clusters) {
    // Checked before an element of coarser is read.
    if (c.coarser_count > render::kCoarserLevels) return false;
    const auto fits = [&](const render::IndexRange& r) {
      // Compares the count with what is left after first, since first + count could wrap. Whole
      // triangles are required because carry_levels steps by three.
      return r.count % 3 == 0 && r.first <= made.indices.size() && r.count <= made.indices.size() - r.first;
    };
    // `at` never passes corners.size(), so the subtraction cannot wrap.
    if (!fits(c.triangles) || c.triangles.count > corners.size() - at) return false;
    if (!std::equal(made.indices.begin() + c.triangles.first, made.indices.begin() + c.triangles.first + c.triangles.count,
                    corners.begin() + static_cast<std::ptrdiff_t>(at)))
      return false;
    at += c.triangles.count;
    for (std::uint32_t k = 0; k < c.coarser_count; ++k) {
      const render::IndexRange& r = c.coarser[k];
      if (!fits(r)) return false;
      // A coarser triangle may stand on added vertices too: with 100 mesh vertices and 5 added
      // ones, 0 to 104 are valid.
      for (std::uint32_t i = r.first; i < r.first + r.count; ++i)
        if (made.indices[i] >= vertices) return false;
    }
  }
  for (const render::AddedVertex& a : made.added)
    if (a.source >= mesh.positions.size()) return false;
  // The clusters must cover the corners completely: counts of 24 and 12 fit a mesh of 36 corners,
  // while 24 alone would leave triangles without a cluster.
  return at == corners.size() && !made.clusters.empty();
}

// The mesh's levels made ahead, kept on its expanded copy `lit` (whose corner k is the mesh's corner
// k): the own triangles on their expanded corners, and each coarser triangle on three new vertices that
// copy the ones it stood on, all at the baked light of the own triangle of its cluster nearest it (by
// the middles of the triangles sharing one of its corners): charts are one a triangle, so a coarser
// triangle across several of them can only take one's light.
void carry_levels(const render::Mesh& mesh, const render::ClusteredMesh& made, const std::vector<std::uint32_t>& corners,
                  render::Mesh& lit) {
  const std::size_t own = mesh.positions.size();
  // Maps a vertex number to a vertex of the mesh: with 100 of its own, 40 stays 40 and 102 becomes
  // the source of added[2].
  const auto source_of = [&](std::uint32_t v) { return v < own ? v : made.added[v - own].source; };
  const auto corner_count = static_cast<std::uint32_t>(corners.size());
  // The coarser vertices are appended to the same lists as the corners, so the copy needs an index
  // list that stops at its own corners; a draw without one would run on into them.
  lit.indices.resize(corner_count);
  for (std::uint32_t k = 0; k < corner_count; ++k) lit.indices[k] = k;
  render::ClusteredMesh kept;
  // kept.indices starts with the own corners and grows by the coarser ranges, while lit.indices
  // stays at the corners. kept.added stays empty, as the added vertices become real ones here.
  kept.indices = lit.indices;
  std::uint32_t at = 0;
  for (const render::Cluster& c : made.clusters) {
    render::Cluster out = c;
    out.triangles = {at, c.triangles.count};
    // The cluster's own triangles by the mesh vertices they stand on.
    std::vector<std::vector<std::uint32_t>> touching(own);
    // `at` is a multiple of three, so t numbers triangles across the whole mesh. The lists are
    // built anew for each cluster, which keeps the search below within the cluster.
    for (std::uint32_t t = at / 3; t < (at + c.triangles.count) / 3; ++t)
      for (std::uint32_t k = 0; k < 3; ++k) touching[corners[3 * t + k]].push_back(t);
    const auto middle = [&](std::uint32_t t) {
      return (lit.positions[3 * t] + lit.positions[3 * t + 1] + lit.positions[3 * t + 2]) / 3.0f;
    };
    for (std::uint32_t level = 0; level < c.coarser_count; ++level) {
      const render::IndexRange& r = c.coarser[level];
      out.coarser[level] = {static_cast<std::uint32_t>(kept.indices.size()), r.count};
      for (std::uint32_t i = r.first; i < r.first + r.count; i += 3) {
        glm::vec3 centre(0.0f);
        for (std::uint32_t k = 0; k < 3; ++k) centre += mesh.positions[source_of(made.indices[i + k])] / 3.0f;
        std::optional<std::uint32_t> nearest;
        float best = 0.0f;
        for (std::uint32_t k = 0; k < 3; ++k) {
          for (const std::uint32_t t : touching[source_of(made.indices[i + k])]) {
            const glm::vec3 d = middle(t) - centre;
            // Squared distances are enough for comparing, and on a tie the triangle found first
            // stays.
            if (!nearest || glm::dot(d, d) < best) {
              nearest = t;
              best = glm::dot(d, d);
            }
          }
        }
        // The three new vertices share the mean of that triangle's pairs: (0.1, 0.2), (0.3, 0.2)
        // and (0.2, 0.5) give (0.2, 0.3). When no own triangle shares a corner, the pair is (0,
        // 0).
        const glm::vec2 light = nearest ? (lit.uv1[3 * *nearest] + lit.uv1[3 * *nearest + 1] + lit.uv1[3 * *nearest + 2]) / 3.0f
                                        : glm::vec2(0.0f);
        for (std::uint32_t k = 0; k < 3; ++k) {
          const std::uint32_t v = made.indices[i + k];
          const std::uint32_t source = source_of(v);
          // The index is taken before the position is appended, so it is the number of the vertex
          // about to be added.
          kept.indices.push_back(static_cast<std::uint32_t>(lit.positions.size()));
          lit.positions.push_back(mesh.positions[source]);
          // Attributes the mesh lacks stay empty; the others grow in step with the positions.
          if (!mesh.uv0.empty()) lit.uv0.push_back(mesh.uv0[source]);
          // An added vertex has a normal of its own; its other attributes come from its source.
          if (!mesh.normals.empty()) lit.normals.push_back(v < own ? mesh.normals[source] : made.added[v - own].normal);
          if (!mesh.tangents.empty()) lit.tangents.push_back(mesh.tangents[source]);
          if (!mesh.colors.empty()) lit.colors.push_back(mesh.colors[source]);
          if (!mesh.joints.empty()) lit.joints.push_back(mesh.joints[source]);
          if (!mesh.weights.empty()) lit.weights.push_back(mesh.weights[source]);
          lit.uv1.push_back(light);
        }
      }
    }
    kept.clusters.push_back(out);
    at += c.triangles.count;
  }
  lit.made_clusters = std::make_shared<const render::ClusteredMesh>(std::move(kept));
}

}  // namespace

render::Mesh lit_mesh(const render::Mesh& mesh, const UvList& uvs) {
  render::Mesh lit = mesh;
  // Clusters made ahead number the mesh's own vertices: the copy keeps them only as renumbered below.
  lit.made_clusters.reset();
  // Taken from the original, because the copy's index list is cleared below.
  const std::vector<std::uint32_t> corners = drawn_corners(mesh);
  if (!lit.indices.empty()) {
    // Each list is expanded by the same index list, so that list may be cleared only after the
    // last of them.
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
  // The size test matters because carry_levels reads three pairs for a triangle without checking.
  if (mesh.made_clusters && uvs.size() == corners.size() && levels_carry_over(mesh, *mesh.made_clusters, corners))
    carry_levels(mesh, *mesh.made_clusters, corners, lit);
  return lit;
}

}  // namespace lightmaps
