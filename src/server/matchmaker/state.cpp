/*
 * Holds the rules that change the queue, the room board and the reply budgets; all of them work on
 * one Matchmaker passed in by the caller and take no lock. A join either refreshes an entry, takes
 * one over under a verified name, or appends a new one, and hands back its position. That position
 * is good only until something is erased from the queue. Times come in as arguments, and random
 * ids and nonces come from a pool kept in the same state.
 */
#include "server/matchmaker/state.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <algorithm>
#include <cstdio>

#include "base/mac/hmac.h"
#include "game/ladder/ladder.h"
#include "net/queue/pass.h"
#include "server/lobby/service.h"

namespace matchmaker {

namespace {

constexpr std::string_view COOKIE_LABEL = "vantor-queue-cookie|";

// Folds only the ASCII letters, whatever the locale: "Ana" equals "aNA", while other bytes must
// match exactly.
bool same_name(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

}  // namespace

// The sum is made as an int, so 200 + 100 is held at 255; in eight bits it would wrap to 44 and a
// full room could look open.
std::uint8_t load(const BoardRoom& room) { return static_cast<std::uint8_t>(std::min(255, room.taken + room.pending)); }

// Unlike pick_room this sets no limit of one seat in use: a room of capacity 4 with load 2 is open
// here but is not picked there.
bool is_open(const BoardRoom& room) {
  return room.phase != "offline" && room.phase != "result" && load(room) < room.capacity;
}

std::string next_nonce(Matchmaker& state) {
  constexpr std::size_t BATCH = 64;
  // Each number is removed as it is used, so none is handed out twice from a batch; the pool is
  // refilled only when empty.
  if (state.random_pool.empty()) {
    state.random_pool.resize(BATCH);
    network::secure_random(std::span<std::uint8_t>(reinterpret_cast<std::uint8_t*>(state.random_pool.data()),
                                                   BATCH * sizeof(std::uint64_t)));
  }
  const std::uint64_t value = state.random_pool.back();
  state.random_pool.pop_back();
  // Sixteen digits and the closing zero. The padding keeps the width fixed: 255 becomes
  // 00000000000000ff.
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
  return text;
}

Matchmaker new_matchmaker(queue::Key key, std::uint64_t now, bool dev_rooms) {
  Matchmaker state;
  state.key = std::move(key);
  state.dev_rooms = dev_rooms;
  state.boot_ms = now;
  network::secure_random(state.cookie_key);
  for (const Pyramid p : ladder::ALL_PYRAMIDS) {
    for (unsigned floor = ladder::first_floor(p); floor <= ladder::TOP_FLOOR; ++floor) {
      const auto ports = ladder::floor_ports(p, floor);
      // The counter is wider than the 16-bit port, so a range ending at 65535 would still end the
      // loop.
      for (unsigned port = ports->first; port <= ports->second; ++port) {
        BoardRoom room;
        room.mode = std::string(ladder::pyramid(p).id);
        room.port = static_cast<std::uint16_t>(port);
        room.floor = static_cast<std::uint8_t>(floor);
        state.board.emplace(room.port, room);
      }
    }
  }
  return state;
}

bool accepts_report(Matchmaker& state, std::uint16_t port, std::uint64_t now) {
  const bool dev_port = port >= lobby::DEV_ROOMS_FROM;
  if (state.board.contains(port)) return !dev_port || state.dev_rooms;
  if (!state.dev_rooms || !dev_port) return false;
  const auto dev_count = [&] {
    return std::count_if(state.board.begin(), state.board.end(),
                         [](const auto& room) { return room.first >= lobby::DEV_ROOMS_FROM; });
  };
  if (static_cast<std::size_t>(dev_count()) < MAX_DEV_ROOMS) return true;
  // Silent development rooms are cleared only when the limit is reached. A last report at 10000 is
  // old enough at 25000; one dated after `now` counts as age 0 and stays.
  std::erase_if(state.board, [&](const auto& room) {
    return room.first >= lobby::DEV_ROOMS_FROM && now - std::min(now, room.second.beat_ms) >= STALE_MS;
  });
  return static_cast<std::size_t>(dev_count()) < MAX_DEV_ROOMS;
}

std::string sender_cookie(const Matchmaker& state, const network::Address& sender) {
  std::string message(COOKIE_LABEL);
  message += sender.text();
  const mac::Digest digest = mac::hmac_sha256(state.cookie_key, message);
  return network::hex(std::span<const std::uint8_t>(digest.data(), 8));
}

std::string ip_text(const network::Address& address) {
  char text[INET6_ADDRSTRLEN] = {};
  if (address.is_ipv4()) {
    ::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in&>(address.storage).sin_addr, text, sizeof text);
  } else if (address.is_ipv6()) {
    ::inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6&>(address.storage).sin6_addr, text, sizeof text);
  }
  return text;
}

bool reply_allowed(Matchmaker& state, const network::Address& sender, std::uint64_t now) {
  const std::uint64_t second = now / 1000;
  auto& table = state.reply_budget;
  // The table is swept only past its bound, and counts of the current second survive, so a sweep
  // gives no sender a new budget.
  if (table.size() > BUDGET_TABLE_BOUND) std::erase_if(table, [&](const auto& entry) { return entry.second.second != second; });
  SecondCount& mine = table[ip_text(sender)];
  mine = mine.second == second ? SecondCount{second, mine.count + 1} : SecondCount{second, 1};
  // Returns before the shared count is raised, so one IP over its limit does not use up the budget
  // of the others. The 20th answer in a second passes, the 21st does not.
  if (mine.count > REPLIES_PER_IP_SECOND) return false;
  SecondCount& all = state.global_replies;
  all = all.second == second ? SecondCount{second, all.count + 1} : SecondCount{second, 1};
  return all.count <= REPLIES_PER_SECOND;
}

std::optional<std::size_t> owned_entry(const Matchmaker& state, std::string_view id, const network::Address& sender) {
  for (std::size_t i = 0; i < state.queue.size(); ++i) {
    if (state.queue[i].id == id && state.queue[i].reply_to == sender) return i;
  }
  return std::nullopt;
}

void leave(Matchmaker& state, std::string_view id, const network::Address& sender) {
  std::erase_if(state.queue, [&](const QueueEntry& e) { return e.id == id && e.reply_to == sender; });
}

JoinResult join(Matchmaker& state, std::uint64_t now, const network::Address& sender, const std::vector<QueueLine>& lines,
                std::string_view name, bool registry_present, const std::optional<std::string>& entry_id) {
  if (lines.empty()) return std::string("couldnt_join");
  if (state.queue.size() >= MAX_QUEUE) return std::string("queue_full");
  const std::string net = queue::net_prefix(sender.storage);
  const std::string ip = ip_text(sender);
  if (entry_id) {
    const auto owned = owned_entry(state, *entry_id, sender);
    if (owned) {
      // A refresh by id changes only seen_ms: the lines sent along are ignored and joined_ms keeps
      // the entry's place.
      state.queue[*owned].seen_ms = now;
      return *owned;
    }
    // Another address naming a queued entry's id is treated as naming none: the entry stays its maker's.
    const bool queued = std::any_of(state.queue.begin(), state.queue.end(), [&](const QueueEntry& e) { return e.id == *entry_id; });
    // The id had a pass and its entry has since left the queue, so it is refused instead of being
    // queued anew.
    if (!queued && state.given.contains(*entry_id)) return std::string("couldnt_join");
  }
  if (registry_present) {
    for (std::size_t i = 0; i < state.queue.size(); ++i) {
      QueueEntry& entry = state.queue[i];
      // A verified name holds one entry. From the same IP the join takes that entry over with new
      // lines and a new reply address, keeping its id and joined_ms; from another IP it is
      // refused.
      if (!entry.verified || !same_name(entry.name, name)) continue;
      if (entry.ip != ip) return std::string("already_queued");
      entry.seen_ms = now;
      entry.lines = lines;
      entry.reply_to = sender;
      return i;
    }
  }
  // Entries that already hold a pass count too, until they are erased; a third entry from one IP
  // is refused.
  if (std::count_if(state.queue.begin(), state.queue.end(), [&](const QueueEntry& e) { return e.ip == ip; }) >= 2) {
    return std::string("already_queued");
  }
  QueueEntry entry;
  // A new entry gets a fresh id even if the client named one.
  entry.id = next_nonce(state);
  entry.lines = lines;
  entry.net = net;
  entry.ip = ip;
  entry.name = std::string(name);
  entry.joined_ms = now;
  entry.seen_ms = now;
  entry.verified = registry_present;
  entry.reply_to = sender;
  state.queue.push_back(std::move(entry));
  return state.queue.size() - 1;
}

JoinResult join_party(Matchmaker& state, std::uint64_t now, const network::Address& sender,
                      const std::vector<QueueLine>& lines, std::string_view name, bool registry_present,
                      const std::optional<std::string>& entry_id, std::string_view party, std::string_view role) {
  JoinResult result = join(state, now, sender, lines, name, registry_present, entry_id);
  if (const auto* index = std::get_if<std::size_t>(&result)) {
    // Set on a refresh as well, so the latest join decides the party and role.
    state.queue[*index].party = std::string(party);
    state.queue[*index].role = std::string(role);
  }
  return result;
}

std::string padded(const wire::Value& value, std::size_t minimum) {
  std::string text = wire::write_document(value);
  // The minimum is no cap: 300 bytes with a minimum of 512 gain 212 spaces, while 600 stay as they
  // are. JSON allows the trailing spaces.
  if (text.size() < minimum) text.append(minimum - text.size(), ' ');
  return text;
}

}  // namespace matchmaker
