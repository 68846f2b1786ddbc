#pragma once

#include <chrono>
#include <optional>
#include <string_view>
#include <vector>

#include "proto/network/messages.h"
#include "net/network/transport.h"

// One-shot status queries of rooms without joining them: every query goes out before any answer is
// awaited, so a whole list costs one time limit. Blocks its calling thread.
namespace network {

NetResult<Address> resolve_ipv4(std::string_view address);
NetResult<std::vector<std::optional<StatusReply>>> query_status(const std::vector<Address>& addresses,
                                                                std::chrono::nanoseconds limit);
NetResult<StatusReply> probe_room(std::string_view address, std::chrono::nanoseconds limit);

}  // namespace network
