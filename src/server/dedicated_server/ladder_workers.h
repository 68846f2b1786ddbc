#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "net/network/channel.h"
#include "net/network/room_server.h"
#include "net/registry/operations.h"
#include "server/dedicated_server/report_2v2.h"

// The threads beside a ladder room: the "registry-match" report worker, the "entry-saturation" sibling
// watcher, and the short-lived park, unpark, two-against-two report and exhibition report requests. They
// reach the loop only through channels (the loop drains them without waiting) and one shared counter.
namespace dedicated_server {

// The registry's answer to a two-against-two report, per seat (0-3).
struct Reply2v2 {
  std::string match_id;
  std::array<std::optional<std::string>, 4> tickets;
};

// A park exchange that succeeded: who was parked, with the ticket they held and the registry's receipt.
struct Parked {
  std::uint64_t seat = 0;
  std::string name;
  std::string ticket;
  std::uint8_t floor = 0;
  registry::ParkReceipt receipt;
};
// A park that failed, or an unpark that ended (neither carries a result).
struct ParkEnded {};
using ParkOutcome = std::variant<Parked, ParkEnded>;

// Shared with the watcher: the count it writes, and the flag that ends it when the room goes away.
struct SiblingWatch {
  std::atomic<std::uint32_t> full{0};
  std::atomic<bool> stop{false};
};

template <class T>
using ChannelPtr = std::shared_ptr<network::Channel<T>>;

// Waits between the three attempts of a report; replaceable in tests.
using Pause = std::function<void(std::chrono::milliseconds)>;

// Up to three attempts with a 1.2 s time-out, 0.25 s and then 0.75 s apart; the last attempt's result.
registry::Outcome<registry::Done> report_match_with_retry(const registry::Registry& registry,
                                                          const registry::MatchReport& report, const Pause& pause);

// The report channel of a running "registry-match" worker, or none when its thread cannot be started
// (one line on standard error; the room then reports nothing). Closing the channel ends the worker.
ChannelPtr<registry::MatchReport> start_report_worker(registry::Registry registry);

// The short-lived requests. Each returns false when its thread cannot be started (one line on standard
// error; the caller drops the report or retries the park later).
bool start_report_2v2(const registry::Registry& registry, const Match2v2Report& match, ChannelPtr<Reply2v2> replies);
bool start_park(const registry::Registry& registry, const network::LonePlayer& player, std::uint8_t floor,
                const std::string& room, ChannelPtr<ParkOutcome> outcomes);
bool start_unpark(const registry::Registry& registry, const Parked& parked, ChannelPtr<ParkOutcome> outcomes);
bool start_exhibition_report(const registry::Registry& registry, const registry::MatchReport& report);

// Counts the siblings (127.0.0.1, each port) whose status shows them full, every 2 s, until stopped.
std::shared_ptr<SiblingWatch> start_sibling_watch(std::vector<std::uint16_t> siblings, bool four_seat);
// One count over status replies (none: no answer).
std::uint32_t count_full(const std::vector<std::optional<network::StatusReply>>& replies, bool four_seat);

}  // namespace dedicated_server
