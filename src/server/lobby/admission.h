#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "net/network/transport.h"
#include "server/lobby/service.h"

// The lobby service's front door: every datagram passes the size rule, the cookie round trip of creates
// and joins, the member pre-check and the budgets before the request logic sees it.
namespace lobby {

inline constexpr std::uint32_t REQUESTS_PER_SECOND = 8;
inline constexpr std::uint32_t REPLIES_PER_IP_SECOND = 20;
inline constexpr std::uint32_t REPLIES_PER_SECOND = 2000;

// The reply to send back to the sender, if any; never longer than the datagram.
std::optional<std::string> handle_datagram(LobbyService& service, Now now, const network::Address& sender,
                                           std::string_view datagram);

}  // namespace lobby
