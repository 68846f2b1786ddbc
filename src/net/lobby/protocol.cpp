/*
 * Maps each lobby request and reply struct to the keys of its JSON text, and turns whole messages
 * into datagrams and back. The Table specializations sit in namespace wire and give each struct's
 * key names, key types and which keys may be missing. The two family structs tie the variants to
 * the "kind" words, and the codecs built from them serve the read and write functions at the end.
 * Requests also carry a length rule: the writer pads them up to REQUEST_BYTES and the reader
 * refuses anything shorter, while replies have no such rule.
 */
#include "net/lobby/protocol.h"

#include "proto/wire/codec.h"

namespace lobby {

// The words stand in the same order as the alternatives of the Request variant, seven of each. A
// new request type needs its struct in the variant, its word at the matching place here and a
// Table below.
struct RequestFamily {
  using type = Request;
  static constexpr std::string_view name = "Request";
  static constexpr std::string_view tag = "kind";
  static constexpr std::array<std::string_view, 7> words = {
      "LobbyCreate", "LobbyJoin", "LobbyBeat", "LobbyMode", "LobbyGo", "LobbyKick", "LobbyLeave",
  };
};

// The first word is "LobbyState" although the struct is LobbyView, so the "kind" on the wire
// differs from the type's name; the order again follows the variant.
struct ReplyFamily {
  using type = Reply;
  static constexpr std::string_view name = "Reply";
  static constexpr std::string_view tag = "kind";
  static constexpr std::array<std::string_view, 3> words = {"LobbyState", "LobbyCookie", "Error"};
};

}  // namespace lobby

namespace wire {

// Only "name" must be present; a text that lacks one of the other keys still reads, with that
// member at its default. Each request table lists "pad", because write_request clears that member
// and sets that key whatever the variant holds.
template <>
struct Table<lobby::LobbyCreate> {
  using R = lobby::LobbyCreate;
  static constexpr Shape shape = Shape::StructVariant;
  static constexpr std::string_view name = "LobbyCreate";
  static constexpr std::tuple fields{
      required<&R::name, Text>("name"),
      defaulted<&R::cookie, Text>("cookie"),
      defaulted<&R::nonce, Text>("nonce"),
      defaulted<&R::build, Text>("build"),
      defaulted<&R::pad, Text>("pad"),
  };
};

template <>
struct Table<lobby::LobbyJoin> {
  using R = lobby::LobbyJoin;
  static constexpr Shape shape = Shape::StructVariant;
  static constexpr std::string_view name = "LobbyJoin";
  static constexpr std::tuple fields{
      required<&R::code, Text>("code"),
      required<&R::name, Text>("name"),
      defaulted<&R::cookie, Text>("cookie"),
      defaulted<&R::nonce, Text>("nonce"),
      defaulted<&R::build, Text>("build"),
      defaulted<&R::pad, Text>("pad"),
  };
};

// "round" and "drone" may be missing and then read as 0 and false, but "ready" has to be stated.
template <>
struct Table<lobby::LobbyBeat> {
  using R = lobby::LobbyBeat;
  static constexpr Shape shape = Shape::StructVariant;
  static constexpr std::string_view name = "LobbyBeat";
  static constexpr std::tuple fields{
      required<&R::code, Text>("code"),
      required<&R::token, Text>("token"),
      defaulted<&R::round, U32>("round"),
      required<&R::ready, Bool>("ready"),
      defaulted<&R::drone, Bool>("drone"),
      defaulted<&R::pad, Text>("pad"),
  };
};

template <>
struct Table<lobby::LobbyMode> {
  using R = lobby::LobbyMode;
  static constexpr Shape shape = Shape::StructVariant;
  static constexpr std::string_view name = "LobbyMode";
  // Inside namespace wire the plain LobbyMode means the enum wire::LobbyMode, while R is the
  // message lobby::LobbyMode; the two share a name and must not be swapped.
  static constexpr std::tuple fields{
      required<&R::code, Text>("code"),
      required<&R::token, Text>("token"),
      required<&R::mode, Enum<LobbyMode>>("mode"),
      defaulted<&R::pad, Text>("pad"),
  };
};

template <>
struct Table<lobby::LobbyGo> {
  using R = lobby::LobbyGo;
  static constexpr Shape shape = Shape::StructVariant;
  static constexpr std::string_view name = "LobbyGo";
  static constexpr std::tuple fields{
      required<&R::code, Text>("code"),
      required<&R::token, Text>("token"),
      required<&R::port, U16>("port"),
      defaulted<&R::pad, Text>("pad"),
  };
};

template <>
struct Table<lobby::LobbyKick> {
  using R = lobby::LobbyKick;
  static constexpr Shape shape = Shape::StructVariant;
  static constexpr std::string_view name = "LobbyKick";
  // Unlike in a beat, "round" is required here, so a kick that does not say which round it refers
  // to is not read as round 0.
  static constexpr std::tuple fields{
      required<&R::code, Text>("code"),
      required<&R::token, Text>("token"),
      required<&R::round, U32>("round"),
      required<&R::member, U64>("member"),
      defaulted<&R::pad, Text>("pad"),
  };
};

template <>
struct Table<lobby::LobbyLeave> {
  using R = lobby::LobbyLeave;
  static constexpr Shape shape = Shape::StructVariant;
  static constexpr std::string_view name = "LobbyLeave";
  static constexpr std::tuple fields{
      required<&R::code, Text>("code"),
      required<&R::token, Text>("token"),
      defaulted<&R::pad, Text>("pad"),
  };
};

template <>
struct Table<lobby::MemberView> {
  using R = lobby::MemberView;
  static constexpr Shape shape = Shape::Struct;
  static constexpr std::string_view name = "MemberView";
  static constexpr std::tuple fields{
      required<&R::name, Text>("name"),
      required<&R::ready, Bool>("ready"),
      defaulted<&R::drone, Bool>("drone"),
  };
};

template <>
struct Table<lobby::Go> {
  using R = lobby::Go;
  static constexpr Shape shape = Shape::Struct;
  static constexpr std::string_view name = "Go";
  // A start order without "seat" reads as no seat, which differs from seat 0; that is why the
  // member is an optional and not a plain number.
  static constexpr std::tuple fields{
      required<&R::seq, U32>("seq"),
      required<&R::mode, Enum<LobbyMode>>("mode"),
      required<&R::port, U16>("port"),
      defaulted<&R::size, U8>("size"),
      defaulted<&R::seats, U8>("seats"),
      defaulted<&R::seat, Optional<U8>>("seat"),
      defaulted<&R::until, U64>("until"),
      defaulted<&R::pass, Text>("pass"),
  };
};

template <>
struct Table<lobby::LobbyView> {
  using R = lobby::LobbyView;
  static constexpr Shape shape = Shape::Struct;
  static constexpr std::string_view name = "LobbyView";
  // MemberView and Go are nested as records inside this one, so a change to either of their tables
  // also changes the text of the "LobbyState" reply.
  static constexpr std::tuple fields{
      required<&R::code, Text>("code"),
      required<&R::token, Text>("token"),
      required<&R::you, U64>("you"),
      required<&R::leader, U64>("leader"),
      required<&R::mode, Enum<LobbyMode>>("mode"),
      defaulted<&R::round, U32>("round"),
      required<&R::members, List<Record<lobby::MemberView>>>("members"),
      defaulted<&R::go, Optional<Record<lobby::Go>>>("go"),
  };
};

template <>
struct Table<lobby::LobbyCookie> {
  using R = lobby::LobbyCookie;
  static constexpr Shape shape = Shape::StructVariant;
  static constexpr std::string_view name = "LobbyCookie";
  static constexpr std::tuple fields{required<&R::cookie, Text>("cookie")};
};

template <>
struct Table<lobby::Error> {
  using R = lobby::Error;
  static constexpr Shape shape = Shape::StructVariant;
  static constexpr std::string_view name = "Error";
  static constexpr std::tuple fields{required<&R::code, Text>("code")};
};

}  // namespace wire

namespace lobby {

using RequestCodec = wire::Tagged<RequestFamily>;
using ReplyCodec = wire::Tagged<ReplyFamily>;

wire::Value request_to_value(const Request& request) { return RequestCodec::to_value(request); }

std::string write_request(const Request& request) {
  // Works on a copy with "pad" emptied, so any padding the caller left in is dropped and the
  // measured length is that of the real content.
  Request unpadded = request;
  std::visit([](auto& variant) { variant.pad.clear(); }, unpadded);
  const std::string text = wire::write_text<RequestCodec>(unpadded);
  if (text.size() >= REQUEST_BYTES) return text;
  // The padding fills the empty "pad", so only its content adds to the length.
  wire::Value padded = request_to_value(unpadded);
  // Each space takes one byte in the JSON text, so a text of 200 bytes gets 440 spaces and comes
  // out at 640. The early return above keeps this subtraction from wrapping below zero.
  padded.set("pad", wire::Value::string(std::string(REQUEST_BYTES - text.size(), ' ')));
  return wire::write_document(padded);
}

wire::Result<Request> read_request(std::string_view datagram) {
  // The length is tested before any parsing: 639 bytes are refused, 640 or more go on to the
  // codec.
  if (datagram.size() < REQUEST_BYTES) {
    return wire::Refusal{"request of " + std::to_string(datagram.size()) + " bytes is shorter than " +
                         std::to_string(REQUEST_BYTES)};
  }
  return wire::read_text<RequestCodec>(datagram);
}

std::string write_reply(const Reply& reply) { return wire::write_text<ReplyCodec>(reply); }

wire::Result<Reply> read_reply(std::string_view datagram) { return wire::read_text<ReplyCodec>(datagram); }

}  // namespace lobby
