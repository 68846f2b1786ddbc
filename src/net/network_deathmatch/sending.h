#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "net/network/transport.h"
#include "proto/network_deathmatch/messages.h"

// How every room-protocol message leaves a process, and the rule for the names players give themselves.
namespace network_deathmatch {

// The message's datagram text; none when it cannot be written or is longer than a datagram reader takes
// (wire::MAX_DATAGRAM_BYTES, 16,383 bytes).
std::optional<std::string> encode_message(const DmMessage& message);
// Encodes the message and sends it as one datagram. Nothing is sent when it cannot be written or is longer
// than a datagram reader takes (wire::MAX_DATAGRAM_BYTES); a send error is ignored.
void send_datagram(const network::UdpSocket& socket, const network::Address& to, const DmMessage& message);
// The same for a message already written.
void send_text(const network::UdpSocket& socket, const network::Address& to, std::string_view text);

// A player's name as rooms show it: ASCII letters (upper-cased), digits, space, '-' and '_' only, cut after
// 16 kept characters, then trimmed. Empty when nothing is left.
std::string sanitize_name(std::string_view name);

}  // namespace network_deathmatch
