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

// A join past its cookie whose identity proof (and ticket) the registry is to confirm.
struct PendingJoin {
  network::Address sender;
  wire::Value request;  // the QueueJoin as it came
  std::string cookie;
  registry::Registry settings;
};

// The registry's word on a pending join: no refusal when it confirmed, else "bad_secret" or "bad_ticket".
struct CheckedJoin {
  PendingJoin join;
  std::optional<std::string> refusal;
};

// Hands a pending join to the registry worker; false when it takes none now.
using StartCheck = std::function<bool(PendingJoin)>;

// What to send for the datagram now (answers and the run's "Assigned" messages). A join that needs the
// registry is handed to `start_check` and answered by `finish_join` once checked; nothing here waits.
std::vector<Outgoing> handle_datagram(Matchmaker& state, std::uint64_t now, const network::Address& sender,
                                      std::string_view datagram, const RegistrySettings& registry_settings,
                                      const StartCheck& start_check);

// The registry calls of a pending join (a verify, then a ticket peek when the join carries a ticket);
// blocks up to their time-outs, so it runs on the registry worker.
CheckedJoin check_join(PendingJoin join);

// The rest of a checked join on the service's thread: the refusal, or the join rules, the answer and
// the matching run.
std::vector<Outgoing> finish_join(Matchmaker& state, std::uint64_t now, const CheckedJoin& checked);

// The log line of the joins the registry checks turned away since the last one, when one is due: the
// first at once, later ones at most once a minute; none while nothing was turned away.
std::optional<std::string> check_refusals_line(Matchmaker& state, std::uint64_t now);

}  // namespace matchmaker
