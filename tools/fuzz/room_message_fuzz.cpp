// The room protocol's reader and the room state a Snapshot carries.
#include <string_view>

#include "proto/network_deathmatch/messages.h"
#include "proto/network_deathmatch/room_wire.h"
#include "round_trip.h"

// Checks two layers in turn: the message, then the state tree inside a Snapshot. The tree is read
// separately, so a message may read while its state is refused, and both refusals must be one
// line.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto message = network_deathmatch::read_dm_message(text);
  fuzz::require_one_line_refusal(message);
  if (!message) return 0;
  fuzz::require_stable(
      network_deathmatch::write_dm_message(*message),
      [](const std::string& t) { return network_deathmatch::read_dm_message(t); },
      [](const network_deathmatch::DmMessage& m) { return network_deathmatch::write_dm_message(m); });
  if (const auto* snapshot = std::get_if<network_deathmatch::Snapshot>(&*message)) {
    const auto state = network_deathmatch::read_room_state(snapshot->snapshot);
    fuzz::require_one_line_refusal(state);
    if (state) {
      fuzz::require_stable(
          network_deathmatch::write_room_state(*state),
          [](const std::string& t) {
            // read_room_state() takes a tree, so the written text is parsed first.
            // require_stable() excuses a float that became null only in the state reader's
            // refusal; a text that does not parse at all aborts here.
            const auto tree = wire::parse_document(t);
            fuzz::require(tree.has_value(), "a written state parses");
            return network_deathmatch::read_room_state(*tree);
          },
          [](const network_deathmatch::RoomState& s) { return network_deathmatch::write_room_state(s); });
    }
  }
  return 0;
}
