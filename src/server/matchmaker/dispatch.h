#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "net/registry/transport.h"
#include "server/matchmaker/state.h"

// One datagram into the matchmaker: room reports, queue joins and leaves, board queries.
namespace matchmaker {

// The registry settings of one join (read afresh for each; none: names are not verified).
using RegistrySettings = std::function<std::optional<registry::Registry>()>;

// What to send for the datagram (answers and the run's "Assigned" messages). Registry calls block.
std::vector<Outgoing> handle_datagram(Matchmaker& state, std::uint64_t now, const network::Address& sender,
                                      std::string_view datagram, const RegistrySettings& registry_settings);

}  // namespace matchmaker
