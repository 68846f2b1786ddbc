#pragma once

namespace simulation {
struct Simulation;
}

namespace world {

// Whether a side's piloted drone in a two-against-two match stands above the skyline: more than 0.3 above
// every box and ramp top within 8 m. Keeps one clearance grid per thread for the last map asked about.
bool above_clearance(const simulation::Simulation& sim, unsigned side);

}  // namespace world
