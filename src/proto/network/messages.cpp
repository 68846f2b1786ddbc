/*
 * Turns the messages of the game protocol into JSON text or document trees and back, and tidies
 * chat text. One tag family and a field table per record describe the wire form at compile time;
 * MessageCodec joins them, and the general read and write functions only call into it. The
 * snapshot writer builds its text by hand instead, so its keys must stay in step with the codec.
 * Both chat functions walk the text through one shared decoder, and the one for received lines
 * ends in the one for sent lines.
 */
#include "proto/network/messages.h"

#include "proto/network/wire_tables.h"
#include "base/text/utf8.h"

namespace network {

// The family of the game protocol: tag key and tag words in variant order.
struct WireMessageFamily {
  using type = WireMessage;
  static constexpr std::string_view name = "WireMessage";
  static constexpr std::string_view tag = "kind";
  // Words pair with the alternatives of WireMessage by position: index 5 is "sc" for SeatControl,
  // index 17 "Notice". A message added or moved in the variant needs the same change here, or
  // messages travel under another one's kind.
  static constexpr std::array<std::string_view, 18> words = {
      "Hello", "Challenge", "Welcome", "Input",    "PilotInput", "sc",          "Snapshot", "Goodbye", "Ready",
      "MapPick", "Error",   "Chat",    "ChatLine", "Roster",     "Status",      "StatusReply", "Advance", "Notice",
  };
};

}  // namespace network

namespace wire {

using network::codec::Milli;
using Pair = FixedArray<Text, 2>;

template <>
struct Table<network::Hello> {
  using R = network::Hello;
  static constexpr Shape shape = Shape::StructVariant;
  static constexpr std::string_view name = "Hello";
  // The order of entries is the order of keys in the written text. A required key must be present;
  // a defaulted one may be missing when read but is still written; an omitted_when_default one is
  // also left out of the text while it holds its default. A new key that older senders do not give
  // therefore cannot be required.
  static constexpr std::tuple fields{
      required<&R::protocol, U16>("protocol"),
      defaulted<&R::supports_human_drone, Bool>("supports_human_drone"),
      defaulted<&R::seat, Optional<U64>>("seat"),
      defaulted<&R::party, Text>("party"),
      defaulted<&R::require_human_drone, Bool>("require_human_drone"),
      defaulted<&R::supports_maps, Bool>("supports_maps"),
      defaulted<&R::drone_skin, Text>("drone_skin"),
      defaulted<&R::outfit, Text>("outfit"),
      defaulted<&R::decal, Text>("decal"),
      defaulted<&R::rifle, Text>("rifle"),
      defaulted<&R::name, Text>("name"),
      defaulted<&R::proof, Text>("proof"),
      defaulted<&R::claim, Text>("claim"),
      defaulted<&R::ticket, Text>("ticket"),
      defaulted<&R::map_pick, Text>("map_pick"),
      defaulted<&R::spectator_key, Text>("spectator_key"),
      defaulted<&R::cookie, Text>("cookie"),
      defaulted<&R::session, Text>("session"),
      defaulted<&R::qv, U8>("qv"),
      defaulted<&R::pass, Text>("pass"),
      omitted_when_default<&R::client, Text>("client"),
      omitted_when_default<&R::rejoin, Bool>("rejoin"),
      omitted_when_default<&R::lobby, Text>("lobby"),
      omitted_when_default<&R::lobby_size, U8>("lobby_size"),
      omitted_when_default<&R::lobby_seats, U8>("lobby_seats"),
      omitted_when_default<&R::lobby_until, U64>("lobby_until"),
      omitted_when_default<&R::lobby_pass, Text>("lobby_pass"),
  };
};

template <>
struct Table<network::Standing> {
  using R = network::Standing;
  static constexpr Shape shape = Shape::Struct;
  static constexpr std::string_view name = "Standing";
  static constexpr std::tuple fields{
      required<&R::points, U32>("points"),
      required<&R::rung, U8>("rung"),
  };
};

template <>
struct Table<network::Welcome> {
  using R = network::Welcome;
  static constexpr Shape shape = Shape::StructVariant;
  static constexpr std::string_view name = "Welcome";
  // With human_drone false its key is absent, so "id" directly follows "kind". A standing of none
  // is likewise absent, while points and rung are written even at 0.
  static constexpr std::tuple fields{
      omitted_when_default<&R::human_drone, Bool>("human_drone"),
      required<&R::id, U64>("id"),
      required<&R::token, Text>("token"),
      defaulted<&R::map, Enum<MapId>>("map"),
      defaulted<&R::name, Text>("name"),
      defaulted<&R::points, U32>("points"),
      defaulted<&R::rung, U8>("rung"),
      defaulted<&R::pass_until, U64>("pass_until"),
      omitted_when_default<&R::standing, Optional<Record<network::Standing>>>("standing"),
  };
};

template <>
struct Table<network::PilotInput> {
  using R = network::PilotInput;
  static constexpr Shape shape = Shape::StructVariant;
  static constexpr std::string_view name = "PilotInput";
  // The controls stay together in an object of their own under "packet", beside the token.
  static constexpr std::tuple fields{
      required<&R::token, Text>("token"),
      required<&R::packet, Record<network::PilotPacket>>("packet"),
  };
};

template <>
struct Table<network::SeatControl> {
  using R = network::SeatControl;
  static constexpr Shape shape = Shape::StructVariant;
  // This is the record's name, not its tag: the "kind" that travels is "sc", from the word list
  // above.
  static constexpr std::string_view name = "SeatControl";
  static constexpr std::tuple fields{
      required<&R::token, Text>("token"),
      required<&R::action, Enum<SeatAction>>("action"),
  };
};

template <>
struct Table<network::Ready> {
  using R = network::Ready;
  static constexpr Shape shape = Shape::StructVariant;
  static constexpr std::string_view name = "Ready";
  static constexpr std::tuple fields{required<&R::token, Text>("token")};
};

template <>
struct Table<network::MapPick> {
  using R = network::MapPick;
  static constexpr Shape shape = Shape::StructVariant;
  static constexpr std::string_view name = "MapPick";
  // Text lets any string through, so a slug that names no map still reads as a MapPick and is left
  // for the room to judge.
  static constexpr std::tuple fields{
      required<&R::token, Text>("token"),
      required<&R::map, Text>("map"),
  };
};

template <>
struct Table<network::Chat> {
  using R = network::Chat;
  static constexpr Shape shape = Shape::StructVariant;
  static constexpr std::string_view name = "Chat";
  static constexpr std::tuple fields{
      required<&R::token, Text>("token"),
      required<&R::text, Text>("text"),
  };
};

template <>
struct Table<network::ChatLine> {
  using R = network::ChatLine;
  static constexpr Shape shape = Shape::StructVariant;
  static constexpr std::string_view name = "ChatLine";
  static constexpr std::tuple fields{
      required<&R::from, U64>("from"),
      required<&R::text, Text>("text"),
  };
};

template <>
struct Table<network::Roster> {
  using R = network::Roster;
  static constexpr Shape shape = Shape::StructVariant;
  static constexpr std::string_view name = "Roster";
  // Each key holds an array of two strings, seat 0's first. Only the names must be present; a
  // missing cosmetic key reads as two empty strings.
  static constexpr std::tuple fields{
      required<&R::names, Pair>("names"),
      defaulted<&R::drone_skins, Pair>("drone_skins"),
      defaulted<&R::outfits, Pair>("outfits"),
      omitted_when_default<&R::decals, Pair>("decals"),
      defaulted<&R::rifles, Pair>("rifles"),
  };
};

template <>
struct Table<network::StatusReply> {
  using R = network::StatusReply;
  static constexpr Shape shape = Shape::StructVariant;
  static constexpr std::string_view name = "StatusReply";
  // For the keys left out at their default a reader cannot tell 0 from missing: a reply without
  // "pilots" and one from a room with no pilots both give 0.
  static constexpr std::tuple fields{
      required<&R::nonce, U64>("nonce"),
      required<&R::protocol, U16>("protocol"),
      required<&R::players, U64>("players"),
      required<&R::capacity, U64>("capacity"),
      required<&R::map, Enum<MapId>>("map"),
      defaulted<&R::tier, U8>("tier"),
      defaulted<&R::king, Text>("king"),
      defaulted<&R::streak, U32>("streak"),
      omitted_when_default<&R::mode, Text>("mode"),
      omitted_when_default<&R::promote_at, U8>("promote_at"),
      omitted_when_default<&R::floor_full, U8>("floor_full"),
      omitted_when_default<&R::pilots, U8>("pilots"),
      omitted_when_default<&R::pilot_cap, U8>("pilot_cap"),
  };
};

template <>
struct Table<network::Advance> {
  using R = network::Advance;
  static constexpr Shape shape = Shape::StructVariant;
  static constexpr std::string_view name = "Advance";
  // The ticket is required even when there is none to give: an empty one must travel as an empty
  // string, since a missing key makes the message unreadable.
  static constexpr std::tuple fields{
      required<&R::outcome, Text>("outcome"),
      required<&R::tier, U8>("tier"),
      required<&R::ticket, Text>("ticket"),
      omitted_when_default<&R::floor_full, U8>("floor_full"),
      omitted_when_default<&R::promote_at, U8>("promote_at"),
  };
};

template <>
struct Table<network::Notice> {
  using R = network::Notice;
  static constexpr Shape shape = Shape::StructVariant;
  static constexpr std::string_view name = "Notice";
  static constexpr std::tuple fields{required<&R::text, Text>("text")};
};

}  // namespace wire

namespace network {

using MessageCodec = wire::Tagged<WireMessageFamily>;

std::string write_wire_message(const WireMessage& message) { return wire::write_text<MessageCodec>(message); }

wire::Value wire_message_to_document(const WireMessage& message) { return MessageCodec::to_value(message); }

wire::Result<WireMessage> read_wire_message(std::string_view datagram) { return wire::read_text<MessageCodec>(datagram); }

wire::Result<WireMessage> read_wire_message(const wire::Value& document) {
  return wire::read_value<MessageCodec>(document);
}

std::string write_snapshot_message(std::string_view token, std::uint64_t tick, std::string_view payload_text) {
  std::string out;
  // The fixed text takes 50 bytes, so the 64 extra leave room for a tick of 14 digits. A longer
  // tick or a token that needs escapes only makes the string grow.
  out.reserve(payload_text.size() + token.size() + 64);
  // Kind, token, tick, snapshot: this order repeats the declaration order of Snapshot, and the
  // promise of equal bytes with write_wire_message rests on it.
  out += "{\"kind\":\"Snapshot\",";
  wire::append_key(out, "token");
  wire::append_string(out, token);
  out += ',';
  wire::append_key(out, "tick");
  wire::append_unsigned(out, tick);
  out += ',';
  wire::append_key(out, "snapshot");
  // Nothing checks or escapes this text, so the caller must pass exactly one complete JSON value.
  out += payload_text;
  out += '}';
  return out;
}

std::string write_status_query(std::uint64_t nonce) {
  Status status{nonce, {}};
  // Written once with an empty pad just to measure it, because the length depends on the digits of
  // the nonce. The key of the empty pad has to be counted here, or the final text would come out
  // too long by that key.
  const std::size_t length = write_wire_message(status).size();
  // A space needs no escape in JSON, so each adds one byte: a first text of 60 bytes gets 196
  // spaces. The test keeps the unsigned subtraction from wrapping.
  if (length < STATUS_DATAGRAM_BYTES) status.pad.assign(STATUS_DATAGRAM_BYTES - length, ' ');
  return write_wire_message(status);
}

namespace {

// The character at `i` of text the reader has let through; `length` receives its byte count. A byte
// that cannot start a character, or a character cut short by the end, reads as one byte of U+FFFD.
char32_t decode_at(std::string_view text, std::size_t i, std::size_t& length) {
  // Needs i below the text's size. The cast matters where char is signed: bytes from 0x80 up would
  // otherwise compare as negative and pass for ASCII.
  const auto lead = static_cast<unsigned char>(text[i]);
  // The lead byte alone gives the length: 0xE2 starts 3 bytes, while 0x80 to 0xBF only continue a
  // character and give 0.
  length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
  if (length == 0 || i + length > text.size()) {
    // A length of 1 rather than 0 keeps the callers' loops moving forward.
    length = 1;
    return 0xFFFD;
  }
  return text::decode_utf8(text.substr(i, length));
}

}  // namespace

std::string normalize_chat(std::string_view text) {
  std::string out;
  std::size_t characters = 0;
  bool pending_space = false;
  for (std::size_t i = 0; i < text.size() && characters < CHAT_CHARACTERS;) {
    std::size_t length = 1;
    const char32_t c = decode_at(text, i, length);
    if (text::is_unicode_space(c)) {
      // White space is only remembered, not written. A run of it leaves one flag, and before the
      // first word the flag stays false, so "  a \t b " becomes "a b".
      pending_space = !out.empty();
    } else {
      if (pending_space) {
        out += ' ';
        ++characters;
        pending_space = false;
        // The joining space may take the last place. After 119 characters and a space the next
        // character would be the 121st, so the loop stops and the trim below removes the space,
        // leaving 119.
        if (characters == CHAT_CHARACTERS) break;
      }
      // Copies the original bytes; the decoded value serves only to classify them. The limit
      // counts characters, so 120 of them may fill up to 480 bytes.
      out.append(text.substr(i, length));
      ++characters;
    }
    i += length;
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

std::string normalize_received_chat(std::string_view text) {
  std::string kept;
  kept.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    std::size_t length = 1;
    const char32_t c = decode_at(text, i, length);
    // A tab is both a control character and white space and must stay to part words: "a", a bell,
    // "b", a tab and "c" end as "ab c".
    if (!text::is_control(c) || text::is_unicode_space(c)) kept.append(text.substr(i, length));
    i += length;
  }
  // Normalising comes last so that dropped characters use up none of the limit and the spaces on
  // either side of one still merge.
  return normalize_chat(kept);
}

}  // namespace network
