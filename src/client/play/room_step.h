#pragma once

#include <cstdint>
#include <optional>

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

// Applies one snapshot message; false when its "sim" does not read (the snapshot is skipped).
bool apply_snapshot(TickContext& c, const network::PolledSnapshot& polled);

// Packs and sends this step's input (not while spectating) and predicts the local move.
void send_step_input(TickContext& c);

// Ends the session when the room's status word says so; true when online play ended. Before that it takes
// the room's ladder move, refusal and profile.
bool room_session_ended(TickContext& c);

}  // namespace play
