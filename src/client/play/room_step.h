#pragma once

#include <cstdint>
#include <optional>
#include <utility>

#include "client/play/room_events.h"
#include "client/play/tick.h"

// The step of a duel or two-against-two room: the room's status word read, the newest snapshot applied,
// the local input sent and predicted. The spectator's step runs the same exchange without sending.
namespace play {

// The online step with the poll's snapshot, if any. Returns false when the room went away during it.
bool online_step(TickContext& c, const std::optional<network::PolledSnapshot>& polled);

// The round phase (0..3) a snapshot message's "sim" names in its "ph" word; none when it names none.
std::optional<std::uint8_t> message_phase(const wire::Value& message);

// The room waits for its players in the countdown, with no ladder standing: the step plays the warm-up
// range with neutral keep-alive inputs instead of the online step.
bool waiting_for_players(const Controls& controls);
bool waiting_for_players(const TickContext& c);

// What a snapshot changed, taken ahead of its presentation (the falls it shows are already started): the
// values its changes are measured against, its shots, the fighters a blast killed, the local shots not yet
// heard as predicted, and the local fighter and drone as the room's word left them (its presentation shows
// them so, whatever the step's own move does to them after).
struct SnapshotTaken {
  Remembered old;
  SeenShots shots;
  std::array<bool, 2> blasted{};
  std::uint32_t unshown_local_shots = 0;
  bool first = false;
  std::uint8_t seat = 0;
  simulation::Fighter fighter;
  simulation::Drone drone;
};

// Takes one snapshot message: the room's state adopted, the unacknowledged inputs replayed over it and
// the falls of the fighters it killed started; none when its "sim" does not read (the snapshot is skipped).
std::optional<SnapshotTaken> take_snapshot(TickContext& c, const network::PolledSnapshot& polled);
// The cues, effects, statistics and kill entries of a taken snapshot, and the local weapon's sounds.
void show_snapshot(TickContext& c, SnapshotTaken& taken);
// Takes one snapshot message and shows what it changed; false when its "sim" does not read.
bool apply_snapshot(TickContext& c, const network::PolledSnapshot& polled);

// A local shot the send predicted: the fire gate (1 fired, 0 refused, 2 dry), the scenery it certainly
// strikes, the eye and view it leaves along, and the fighter as it fired (before the step's move).
struct LocalFire {
  int gate = 0;
  std::optional<std::pair<glm::vec3, glm::vec3>> trace;
  glm::vec3 eye{0.0f};
  glm::vec3 view{0.0f};
  std::uint8_t seat = 0;
  simulation::Fighter fighter;
};

// Packs this step's input (not while spectating), predicts the local shot and move and sends the input;
// the local shot the input fired, for its presentation.
std::optional<LocalFire> send_and_predict(TickContext& c);
// A predicted local shot's sound, flash, trail and weapon sounds.
void show_local_fire(TickContext& c, LocalFire& fire);
// Sends and predicts, then shows the predicted shot.
void send_step_input(TickContext& c);

// Ends the session when the room's status word says so; true when online play ended. Before that it takes
// the room's ladder move, refusal and profile.
bool room_session_ended(TickContext& c);

}  // namespace play
