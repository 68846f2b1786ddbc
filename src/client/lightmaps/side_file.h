#pragma once

// The UV side file beside the baked lightmap: the eight bytes "VNTLMUV1", a u32 entry count, then the
// entries back to back (u64 bake key, u32 pair count n, n pairs of f32 u, v), all little-endian with no
// padding. And the pieces of the lighting step that need no world: the switch, the lookup of a mesh's
// entry and the lit copy of a mesh.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "base/math/transform.h"
#include "client/lightmaps/uv_lookups.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"

namespace lightmaps {

inline constexpr std::string_view SIDE_FILE_MAGIC = "VNTLMUV1";

struct SideEntry {
  std::uint64_t key = 0;
  UvList uvs;
};

// The table of a side file. Wrong magic gives an empty table; a later entry of a key replaces an
// earlier one. The file is embedded, so a read past its end ends the program. Counts from the file
// never size a buffer up front: only pairs actually read are stored.
UvTable read_side_file(std::span<const std::uint8_t> bytes);

std::vector<std::uint8_t> write_side_file(const std::vector<SideEntry>& entries);

// VANTOR_LIGHTMAPS turns the baked light off with exactly the three letters "off" in any case; other
// words, numbers, blanks around them and bytes that are not UTF-8 leave it on. Null: unset.
bool switched_off(const char* value);

// Materials whose light the bake stands for: lit, and opaque or cut out (blended kinds are left alone).
bool takes_baked_light(const render::StandardMaterial& material);

// What a world mesh finds in the table.
enum class Lookup : std::uint8_t {
  Skipped,  // not a lit surface of the baked volume: left alone, not counted
  Missing,  // no entry for it (or one whose pair count does not fit): drawn without baked light
  Found,
};
struct Found {
  Lookup lookup = Lookup::Skipped;
  std::uint64_t key = 0;
  const UvList* uvs = nullptr;
};

// The entry of a mesh placed at `at`: skipped outside the volume, else the first candidate key the table
// holds whose pair count equals the drawn corner count (indices, else vertices).
Found find_entry(const render::Mesh& mesh, const math::Transform& at, const UvTable& table);

// The mesh expanded so that every corner has its own vertex (no index list), with the pairs as its
// second texture coordinates. The pairs must number the mesh's drawn corners. Levels of detail made
// ahead as its clusters (Mesh::made_clusters) that list its own triangles in order are kept, renumbered
// onto the copy: then it keeps an index list of its corners in order, and each coarser triangle gets
// three vertices of its own past them, lit as the nearest own triangle of its cluster; any others are
// dropped, since they number the vertices the copy no longer has.
render::Mesh lit_mesh(const render::Mesh& mesh, const UvList& uvs);

}  // namespace lightmaps
