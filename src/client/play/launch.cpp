#include "client/play/launch.h"

#include "game/simulation/setup.h"

namespace play {

void launch_offline(Launch launch, simulation::Simulation& sim, const world::Arena& arena, Controls& controls,
                    ViewState& view, const Settings& settings, Feedback& feedback) {
  switch (launch) {
    case Launch::Wilds:
    case Launch::SurvivalRun: sim = survival::start(controls.survival, arena, settings.map); break;
    case Launch::DuelVsBot:
    case Launch::Practice:
      survival::clear(controls.survival);
      sim = simulation::Simulation::create(arena, settings.practice, settings.map);
      simulation::respawn_duelists(sim, arena, simulation::thread_rng());
      break;
  }
  feedback = Feedback{};
  controls.match_started = true;
  controls.in_play = true;
  controls.frame_input.yaw = sim.fighters[0].yaw;
  controls.frame_input.pitch = sim.fighters[0].pitch;
  controls.frame_input.drone_mode = static_cast<std::uint8_t>(settings.drone_stance);
  view.menu_open = false;
}

}  // namespace play
