#include "client/actors/net_wrap.h"

#include <string>

#include "base/fatal/fatal.h"

namespace actors::net_wrap {

std::array<glm::vec3, 4> anchor_points(const std::array<std::uint64_t, 4>& points, const Lattice& net) {
  std::array<glm::vec3, 4> out{};
  for (std::size_t i = 0; i < points.size(); ++i) {
    if (points[i] >= NET_COLUMNS)
      fatal::end("index out of bounds: the len is " + std::to_string(NET_COLUMNS) + " but the index is " +
                 std::to_string(points[i]));
    glm::vec3 p = net[NET_COLUMNS * (NET_ROWS - 1) + points[i]];
    p.y -= CORD_DROP;
    out[i] = p;
  }
  return out;
}

}  // namespace actors::net_wrap
