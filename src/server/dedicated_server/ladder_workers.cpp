/*
 * Runs a ladder room's registry and status requests on detached threads, so their network waits
 * stay off the caller's thread. Each start function copies or moves what its thread needs into the
 * closure, and results come back through a shared channel or the atomics of SiblingWatch. Nothing
 * joins these threads: the report worker ends when its channel yields no more reports, the watcher
 * when its stop flag is set, and the others after one pass. Shared pointers keep the channels and
 * the watch alive for as long as either side still uses them.
 */
#include "server/dedicated_server/ladder_workers.h"

#include <pthread.h>

#include <system_error>
#include <thread>

#include "net/network/status_query.h"
#include "server/room_log/room_log.h"

namespace dedicated_server {

namespace {

using namespace std::chrono_literals;

constexpr registry::Timeout REPORT_TIMEOUT{1200};
constexpr registry::Timeout PARK_TIMEOUT{2000};
constexpr registry::Timeout CLAIM_TIMEOUT{2000};
// The length of this table sets the number of retries: one first attempt plus one per pause. If
// all three attempts run to their time-out, a report takes about 3 x 1.2 s + 1 s = 4.6 s.
constexpr std::array<std::chrono::milliseconds, 2> REPORT_PAUSES{250ms, 750ms};
constexpr std::chrono::milliseconds WATCH_TIMEOUT{300};
constexpr std::chrono::milliseconds WATCH_PERIOD{2000};
// The watcher sleeps its 2 s period as 20 naps of this length, so a stop request is noticed within
// about one nap instead of a whole period.
constexpr std::chrono::milliseconds WATCH_NAP{100};
constexpr std::string_view PARK_MODE = "crossload";

void sleep_for(std::chrono::milliseconds span) { std::this_thread::sleep_for(span); }

// Starts a detached thread; false (and one line on standard error) when the system refuses one.
bool spawn(const char* name, std::function<void()> body) {
  // The std::thread constructor throws when the system has no thread to give; catching it here
  // lets the room go on without that worker.
  try {
    // Only the pointer `name` is captured, so it must outlive the thread; the callers in this file
    // pass string literals.
    std::thread thread([name, body = std::move(body)] {
      pthread_setname_np(pthread_self(), name);
      body();
    });
    thread.detach();
    return true;
  } catch (const std::system_error& error) {
    room_log::err("%s thread could not start: %s\n", name, error.what());
    return false;
  }
}

}  // namespace

registry::Outcome<registry::Done> report_match_with_retry(const registry::Registry& registry,
                                                          const registry::MatchReport& report, const Pause& pause) {
  auto result = registry::report_match(registry, report, REPORT_TIMEOUT);
  // A success leaves before the next pause, and no pause follows the last attempt, so waiting
  // happens only when another try will come after it.
  for (const auto wait : REPORT_PAUSES) {
    if (std::holds_alternative<registry::Done>(result)) break;
    pause(wait);
    result = registry::report_match(registry, report, REPORT_TIMEOUT);
  }
  return result;
}

ChannelPtr<registry::MatchReport> start_report_worker(registry::Registry registry) {
  auto reports = std::make_shared<network::Channel<registry::MatchReport>>();
  // One thread handles the reports in turn, so a report that is being retried holds back those
  // queued behind it. The final result is dropped here: a report that fails all its attempts is
  // not queued again.
  const bool started = spawn("registry-match", [registry = std::move(registry), reports] {
    while (auto report = reports->receive()) report_match_with_retry(registry, *report, sleep_for);
  });
  if (!started) return nullptr;
  return reports;
}

bool start_report_2v2(const registry::Registry& registry, const Match2v2Report& match, ChannelPtr<Reply2v2> replies) {
  return spawn("registry-2v2", [registry, match, replies = std::move(replies)] {
    const auto answer = registry::report_match_2v2(registry, match_report_2v2_json(match));
    // Without an answer nothing is sent, so the receiver must not count on one reply for each
    // report it starts.
    if (!answer) return;
    replies->send(Reply2v2{match.id, seat_tickets(read_ticket_result(*answer, match), match)});
  });
}

bool start_park(const registry::Registry& registry, const network::LonePlayer& player, std::uint8_t floor,
                const std::string& room, ChannelPtr<ParkOutcome> outcomes) {
  return spawn("registry-park", [registry, player, floor, room, outcomes = std::move(outcomes)] {
    auto receipt = registry::park(registry, player.name, PARK_MODE, floor, room, player.ticket, PARK_TIMEOUT);
    // Either branch sends exactly one outcome, so a caller that saw true can treat the request as
    // pending until a message arrives.
    if (auto* done = std::get_if<registry::ParkReceipt>(&receipt)) {
      outcomes->send(Parked{player.seat, player.name, player.ticket, floor, std::move(*done)});
    } else {
      outcomes->send(ParkEnded{});
    }
  });
}

bool start_unpark(const registry::Registry& registry, const Parked& parked, ChannelPtr<ParkOutcome> outcomes) {
  return spawn("registry-unpark", [registry, parked, outcomes = std::move(outcomes)] {
    // The result of the unpark is ignored and ParkEnded follows in any case. `parked` must be the
    // value a successful park delivered, since both the player's ticket and the receipt's fields
    // go back to the registry.
    registry::unpark(registry, parked.ticket, parked.receipt.ticket, parked.receipt.replaced_expires,
                     parked.receipt.replaced_room, PARK_TIMEOUT);
    outcomes->send(ParkEnded{});
  });
}

bool start_exhibition_report(const registry::Registry& registry, const registry::MatchReport& report) {
  return spawn("registry-exh", [registry, report] {
    for (const std::string_view name : {std::string_view("DaskBot"), std::string_view("PirlBot")}) {
      // Both names must be claimed before the match is reported; the first refusal logs its reason
      // and drops the report.
      const auto claimed = registry::claim_name(registry, name, CLAIM_TIMEOUT);
      if (const auto* error = std::get_if<std::string>(&claimed)) {
        room_log::out("Razevozud exhibition: not reported, %.*s: %s\n", static_cast<int>(name.size()), name.data(),
                      error->c_str());
        return;
      }
    }
    report_match_with_retry(registry, report, sleep_for);
  });
}

std::uint32_t count_full(const std::vector<std::optional<network::StatusReply>>& replies, bool four_seat) {
  std::uint32_t full = 0;
  for (const auto& reply : replies) {
    // The capacity test comes first because a reply with 0 players of 0 would otherwise pass as
    // full. With it, 2 of 2 counts, while 1 of 2 or no answer does not.
    if (!reply || reply->capacity < 1 || reply->players < reply->capacity) continue;
    // A four-seat room also needs its pilot seats taken: 2 of 2 players with 1 of 2 pilots is
    // still open.
    if (four_seat && (reply->pilot_cap < 1 || reply->pilots < reply->pilot_cap)) continue;
    ++full;
  }
  return full;
}

std::shared_ptr<SiblingWatch> start_sibling_watch(std::vector<std::uint16_t> siblings, bool four_seat) {
  auto watch = std::make_shared<SiblingWatch>();
  std::vector<network::Address> addresses;
  for (const std::uint16_t port : siblings) {
    const auto resolved = network::resolve("127.0.0.1:" + std::to_string(port));
    if (network::ok(resolved) && !std::get<0>(resolved).empty()) addresses.push_back(std::get<0>(resolved).front());
  }
  const bool started = spawn("entry-saturation", [watch, addresses = std::move(addresses), four_seat] {
    while (!watch->stop.load()) {
      const auto replies = network::query_status(addresses, WATCH_TIMEOUT);
      // A failed query stores 0 instead of keeping the previous count, so an old "full" reading
      // does not outlive the answers it came from.
      watch->full.store(network::ok(replies) ? count_full(std::get<0>(replies), four_seat) : 0);
      for (auto slept = 0ms; slept < WATCH_PERIOD && !watch->stop.load(); slept += WATCH_NAP) sleep_for(WATCH_NAP);
    }
  });
  if (!started) return nullptr;
  return watch;
}

}  // namespace dedicated_server
