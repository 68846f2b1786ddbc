// The game protocol's readers: the client's text path and the room's tree path, then the snapshot
// payload a Snapshot carries.
#include <string_view>

#include "proto/network/messages.h"
#include "proto/network/snapshot_wire.h"
#include "round_trip.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto message = network::read_wire_message(text);
  fuzz::require_one_line_refusal(message);
  if (message) {
    fuzz::require_stable(
        network::write_wire_message(*message), [](const std::string& t) { return network::read_wire_message(t); },
        [](const network::WireMessage& m) { return network::write_wire_message(m); });
    if (const auto* snapshot = std::get_if<network::Snapshot>(&*message)) {
      const auto payload = network::read_snapshot_payload(snapshot->snapshot);
      fuzz::require_one_line_refusal(payload);
      if (payload) {
        fuzz::require_stable(
            network::write_snapshot_payload(*payload),
            [](const std::string& t) {
              const auto tree = wire::parse_document(t);
              fuzz::require(tree.has_value(), "a written payload parses");
              return network::read_snapshot_payload(*tree);
            },
            [](const network::SnapshotPayload& p) { return network::write_snapshot_payload(p); });
      }
    }
  }
  const auto document = wire::parse_document(text);
  fuzz::require_one_line_refusal(document);
  if (document) {
    const auto from_tree = network::read_wire_message(*document);
    fuzz::require_one_line_refusal(from_tree);
    // The text path is the stricter one: whatever it reads, the tree path reads too.
    fuzz::require(!message || from_tree.has_value(), "the tree path reads what the text path reads");
    fuzz::require(wire::parse_document(wire::write_document(*document)).has_value(), "a tree's text parses");
  }
  return 0;
}
