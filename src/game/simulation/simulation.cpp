/*
 * Turns a received blast's whole thousandths back into metres, so a coordinate of 3390 becomes
 * 3.39, and passes owner and serial through unchanged.
 */
#include "game/simulation/simulation.h"

namespace simulation {

Blast blast_from_wire(std::uint64_t owner, std::uint64_t serial, const std::array<std::int32_t, 3>& point_thousandths) {
  return Blast{owner, serial,
               glm::vec3(static_cast<float>(point_thousandths[0]) / 1000.0f,
                         static_cast<float>(point_thousandths[1]) / 1000.0f,
                         static_cast<float>(point_thousandths[2]) / 1000.0f)};
}

}  // namespace simulation
