#pragma once

// Checks shared by the figure mesh tests: a mesh is a closed solid whose triangles face outward.

#include <gtest/gtest.h>

#include <map>
#include <vector>
#include <utility>

#include "game/figure/builder.h"

namespace figure {

// Every edge is shared by exactly two triangles, once in each direction (closed and consistently
// wound), and each separate piece (triangles joined through shared vertices) encloses a positive
// signed volume: it faces outward.
inline void expect_closed_outward(const Mesh& mesh) {
  ASSERT_EQ(mesh.indices.size() % 3, 0u);
  std::vector<std::uint32_t> root(mesh.positions.size());
  for (std::uint32_t v = 0; v < root.size(); ++v) root[v] = v;
  const auto find = [&root](std::uint32_t v) {
    while (root[v] != v) v = root[v] = root[root[v]];
    return v;
  };
  std::map<std::pair<std::uint32_t, std::uint32_t>, int> edges;
  for (std::size_t t = 0; t < mesh.indices.size(); t += 3) {
    const std::uint32_t v[3] = {mesh.indices[t], mesh.indices[t + 1], mesh.indices[t + 2]};
    for (int e = 0; e < 3; ++e) {
      ++edges[{v[e], v[(e + 1) % 3]}];
      root[find(v[e])] = find(v[(e + 1) % 3]);
    }
  }
  std::map<std::uint32_t, double> volumes;
  for (std::size_t t = 0; t < mesh.indices.size(); t += 3) {
    const glm::dvec3 p0 = mesh.positions[mesh.indices[t]], p1 = mesh.positions[mesh.indices[t + 1]],
                     p2 = mesh.positions[mesh.indices[t + 2]];
    volumes[find(mesh.indices[t])] += glm::dot(p0, glm::cross(p1, p2));
  }
  for (const auto& [edge, count] : edges) {
    EXPECT_EQ(count, 1) << "edge " << edge.first << "-" << edge.second;
    const auto back = edges.find({edge.second, edge.first});
    EXPECT_TRUE(back != edges.end() && back->second == 1) << "open edge " << edge.first << "-" << edge.second;
  }
  for (const auto& [piece, volume] : volumes) EXPECT_GT(volume, 0.0) << "piece of vertex " << piece;
}

}  // namespace figure
