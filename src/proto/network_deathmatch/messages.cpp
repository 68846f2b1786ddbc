/*
 * Turns room protocol messages into datagram text and back by pairing the DmMessage variant with a
 * list of tag words and one field table per alternative. The tables for Hello, Welcome and
 * StatusReply are here, and the other six alternatives use those of the game protocol. Both
 * directions go through one MessageCodec, so they cannot disagree on keys. Snapshots also have a
 * direct path that puts finished state text into the envelope without building a document.
 */
#include "proto/network_deathmatch/messages.h"

#include "proto/network/messages.h"
#include "proto/network/wire_tables.h"

namespace network_deathmatch {

struct DmMessageFamily {
  using type = DmMessage;
  static constexpr std::string_view name = "DmMessage";
  static constexpr std::string_view tag = "kind";
  // The words stand in the order of the DmMessage alternatives, and position is what links the
  // two. A new message must go into both lists at the same place, or messages would be sent under
  // a wrong "kind".
  static constexpr std::array<std::string_view, 9> words = {
      "Hello", "Challenge", "Welcome", "Input", "Snapshot", "Goodbye", "Error", "Status", "StatusReply",
  };
};

}  // namespace network_deathmatch

namespace wire {

// Only "protocol" must be present, so {"kind":"Hello","protocol":8} reads with both support flags
// false and all texts empty.
template <>
struct Table<network_deathmatch::Hello> {
  using R = network_deathmatch::Hello;
  static constexpr Shape shape = Shape::StructVariant;
  static constexpr std::string_view name = "Hello";
  static constexpr std::tuple fields{
      required<&R::protocol, U16>("protocol"),
      defaulted<&R::supports_deathmatch, Bool>("supports_deathmatch"),
      omitted_when_default<&R::supports_hunt, Bool>("supports_hunt"),
      defaulted<&R::cookie, Text>("cookie"),
      defaulted<&R::name, Text>("name"),
      defaulted<&R::outfit, Text>("outfit"),
      defaulted<&R::client, Text>("client"),
  };
};

// The map may be missing here and then reads as Courtyard, while StatusReply requires it.
template <>
struct Table<network_deathmatch::Welcome> {
  using R = network_deathmatch::Welcome;
  static constexpr Shape shape = Shape::StructVariant;
  static constexpr std::string_view name = "Welcome";
  static constexpr std::tuple fields{
      defaulted<&R::deathmatch, Bool>("deathmatch"),
      omitted_when_default<&R::hunt, Bool>("hunt"),
      required<&R::id, U64>("id"),
      required<&R::token, Text>("token"),
      defaulted<&R::map, Enum<MapId>>("map"),
  };
};

template <>
struct Table<network_deathmatch::StatusReply> {
  using R = network_deathmatch::StatusReply;
  static constexpr Shape shape = Shape::StructVariant;
  static constexpr std::string_view name = "StatusReply";
  static constexpr std::tuple fields{
      required<&R::nonce, U64>("nonce"),
      required<&R::protocol, U16>("protocol"),
      required<&R::players, U64>("players"),
      required<&R::capacity, U64>("capacity"),
      required<&R::map, Enum<MapId>>("map"),
      omitted_when_default<&R::mode, Text>("mode"),
  };
};

}  // namespace wire

namespace network_deathmatch {

using MessageCodec = wire::Tagged<DmMessageFamily>;

std::string write_dm_message(const DmMessage& message) { return wire::write_text<MessageCodec>(message); }

wire::Result<DmMessage> read_dm_message(std::string_view datagram) { return wire::read_text<MessageCodec>(datagram); }

// The namespace in the call is needed: without it the function would call itself without end. The
// state text must already be complete JSON, as write_room_state returns it.
std::string write_snapshot_message(std::string_view token, std::uint64_t tick, std::string_view state_text) {
  // The envelope is the game protocol's, key for key.
  return network::write_snapshot_message(token, tick, state_text);
}

}  // namespace network_deathmatch
