/*
 * Runs the background loop that refreshes the room statuses. start_room_watch hands a detached
 * thread the same shared state and switch that it returns to the caller; the switch starts off, so
 * nothing is queried until someone sets it. Each pass resolves, queries and then publishes under
 * the lock.
 */
#include "net/servers/room_watch.h"

#include <chrono>
#include <string>
#include <system_error>
#include <thread>

#include "base/fatal/fatal.h"
#include "net/network/status_query.h"

namespace servers {

namespace {

constexpr std::chrono::milliseconds COLLECT{800};
constexpr std::chrono::seconds CYCLE_PAUSE{3};
constexpr std::chrono::milliseconds IDLE_CHECK{250};

void watch(std::vector<std::string> addresses, std::shared_ptr<WatchShared> shared, std::shared_ptr<std::atomic<bool>> active) {
  for (;;) {
    // Read once per pass: switching off lets a running pass finish and publish.
    if (!active->load()) {
      std::this_thread::sleep_for(IDLE_CHECK);
      continue;
    }
    std::vector<network::Address> resolved;
    std::vector<std::size_t> slots;
    for (std::size_t i = 0; i < addresses.size(); ++i) {
      auto address = network::resolve_ipv4(addresses[i]);
      if (!network::ok(address)) continue;
      resolved.push_back(std::get<network::Address>(address));
      // Remembers the list position of each resolved address. If the second of three fails, slots
      // is {0, 2} and answer 1 lands in statuses[2].
      slots.push_back(i);
    }
    std::vector<std::optional<network::StatusReply>> statuses(addresses.size());
    if (!resolved.empty()) {
      auto answers = network::query_status(resolved, COLLECT);
      if (network::ok(answers)) {
        const auto& list = std::get<0>(answers);
        for (std::size_t k = 0; k < list.size(); ++k) statuses[slots[k]] = list[k];
      }
    }
    {
      // Locked only to publish, so readers never wait for the network. Rooms without an answer
      // overwrite their older status with none.
      const std::lock_guard guard(shared->lock);
      shared->statuses = std::move(statuses);
      shared->probed = true;
      ++shared->rounds;
    }
    std::this_thread::sleep_for(CYCLE_PAUSE);
  }
}

}  // namespace

RoomWatch start_room_watch(const std::vector<ServerEntry>& entries) {
  std::vector<std::string> addresses;
  for (const ServerEntry& entry : entries) addresses.push_back(entry.host + ":" + std::to_string(entry.port));
  RoomWatch handle{std::make_shared<WatchShared>(), std::make_shared<std::atomic<bool>>(false)};
  // Done before the thread exists, so no lock is needed.
  handle.shared->statuses.resize(entries.size());
  try {
    std::thread(watch, std::move(addresses), handle.shared, handle.active).detach();
  } catch (const std::system_error&) {
    fatal::end("failed to spawn thread");
  }
  return handle;
}

}  // namespace servers
