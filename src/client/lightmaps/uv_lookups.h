#pragma once

// Lookups of the lightmap's UV side file: each entry lists a mesh's second texture coordinates, one
// (u, v) pair of little-endian 32-bit floats per triangle corner, under the mesh's 64-bit bake key.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <unordered_map>
#include <utility>
#include <vector>

#include <glm/vec2.hpp>

namespace lightmaps {

using UvList = std::vector<glm::vec2>;
using UvTable = std::unordered_map<std::uint64_t, UvList>;

// Appends pairs first .. end - 1, pair i being the 8 bytes at cursor + 8 i. The side file is embedded:
// a pair past its end is a broken build and ends the program, after the pairs before it were read.
void append_uvs(UvList& out, std::span<const std::uint8_t> bytes, std::size_t cursor, std::size_t first, std::size_t end);

// The same as a new list (empty when end <= first).
UvList read_uvs(std::span<const std::uint8_t> bytes, std::size_t cursor, std::size_t first, std::size_t end);

// The first candidate key, in order, that the table holds, with its list; `at` is left just after it
// (or at `end` when none is held, at once when the table is empty).
template <class It>
std::optional<std::pair<std::uint64_t, const UvList*>> first_known(It& at, It end, const UvTable& table) {
  if (table.empty()) {
    at = end;
    return std::nullopt;
  }
  while (at != end) {
    const std::uint64_t key = *at;
    ++at;
    if (const auto found = table.find(key); found != table.end()) return std::pair{key, &found->second};
  }
  return std::nullopt;
}

}  // namespace lightmaps
