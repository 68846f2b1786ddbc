#include "server/matchmaker/matching.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <algorithm>
#include <map>
#include <numeric>

#include "game/ladder/ladder.h"
#include "net/queue/pass.h"

namespace matchmaker {

namespace {

constexpr std::uint64_t ASSIGNED_BYTES = 512;
constexpr std::uint64_t TTL_MS = 15000;
constexpr std::uint8_t NO_LINES_FLOOR = 2;

std::uint64_t since(std::uint64_t then, std::uint64_t now) { return now > then ? now - then : 0; }

// An address inside a stored network prefix, so the pass names that network: a.b.c.1 for
// "a.b.c.0/24", g1:g2:g3:g4::1 for "g1:g2:g3:g4::/64".
sockaddr_storage address_in(const std::string& net) {
  sockaddr_storage storage{};
  const std::string base = net.substr(0, net.find('/'));
  if (net.ends_with("/24")) {
    auto& v4 = reinterpret_cast<sockaddr_in&>(storage);
    v4.sin_family = AF_INET;
    v4.sin_port = htons(9);
    ::inet_pton(AF_INET, (base.substr(0, base.rfind('.')) + ".1").c_str(), &v4.sin_addr);
  } else {
    auto& v6 = reinterpret_cast<sockaddr_in6&>(storage);
    v6.sin6_family = AF_INET6;
    v6.sin6_port = htons(9);
    ::inet_pton(AF_INET6, (base + "1").c_str(), &v6.sin6_addr);
  }
  return storage;
}

struct LineKey {
  std::string text;
  std::uint8_t floor;
  auto operator<=>(const LineKey&) const = default;
};

std::optional<std::uint8_t> lowest_floor(std::string_view text) {
  const auto pyramid = ladder::parse_pyramid(text);
  if (!pyramid) return std::nullopt;
  return ladder::first_floor(*pyramid);
}

struct Assignment {
  std::size_t entry;
  std::string mode;
  std::uint8_t floor;
  std::uint16_t port;
  std::string pass;
};

// The indexes one run keeps current as it hands out passes, so no rule scans the queue per entry.
struct RunIndex {
  std::unordered_set<std::string> nets_with_pass;
  std::map<LineKey, std::size_t> waiting;                  // entries without a pass listing each line
  std::unordered_map<std::string, std::size_t> partners;   // party -> first non-pilot with a port
  std::map<LineKey, std::vector<std::uint16_t>> rooms;     // mode and floor -> ports, ascending

  void count_lines(const QueueEntry& entry, int delta) {
    std::vector<LineKey> seen;
    for (const QueueLine& line : entry.lines) {
      LineKey key{line.text, line.floor};
      if (std::find(seen.begin(), seen.end(), key) != seen.end()) continue;
      seen.push_back(key);
      waiting[key] += static_cast<std::size_t>(delta);
    }
  }
  void note_partner(const std::vector<QueueEntry>& queue, std::size_t index) {
    const QueueEntry& entry = queue[index];
    if (entry.role == "pilot" || !entry.assigned_port) return;
    const auto [it, fresh] = partners.emplace(entry.party, index);
    if (!fresh) it->second = std::min(it->second, index);
  }
};

RunIndex index_run(const Matchmaker& state) {
  RunIndex index;
  for (std::size_t i = 0; i < state.queue.size(); ++i) {
    const QueueEntry& entry = state.queue[i];
    if (entry.pass_nonce) {
      index.nets_with_pass.insert(entry.net);
    } else {
      index.count_lines(entry, 1);
    }
    index.note_partner(state.queue, i);
  }
  for (const auto& [port, room] : state.board) index.rooms[LineKey{room.mode, room.floor}].push_back(port);
  for (auto& [key, ports] : index.rooms) std::sort(ports.begin(), ports.end());
  return index;
}

// The line's open rooms, a half-full room before an empty one, each group by port.
std::vector<const BoardRoom*> candidates(const Matchmaker& state, const RunIndex& index, const QueueLine& line) {
  std::vector<const BoardRoom*> out;
  const auto it = index.rooms.find(LineKey{line.text, line.floor});
  if (it == index.rooms.end()) return out;
  for (const std::uint8_t wanted : {1, 0}) {
    for (const std::uint16_t port : it->second) {
      const BoardRoom& room = state.board.at(port);
      if (is_open(room) && load(room) == wanted) out.push_back(&room);
    }
  }
  return out;
}

bool opponent_waiting(const Matchmaker& state, const RunIndex& index, const QueueLine& line) {
  const auto it = index.rooms.find(LineKey{line.text, line.floor});
  if (it == index.rooms.end()) return false;
  return std::any_of(it->second.begin(), it->second.end(), [&](std::uint16_t port) {
    const BoardRoom& room = state.board.at(port);
    return is_open(room) && load(room) == 1;
  });
}

void give_pass(Matchmaker& state, RunIndex& index, std::size_t i, std::uint16_t port, const std::string& nonce,
               std::uint64_t secs) {
  QueueEntry& entry = state.queue[i];
  index.count_lines(entry, -1);
  entry.pass_nonce = nonce;
  entry.assigned_port = port;
  entry.pass_expires = secs + queue::PASS_LIFETIME_SECONDS;
  index.nets_with_pass.insert(entry.net);
  index.note_partner(state.queue, i);
}

std::optional<Assignment> normal_rule(Matchmaker& state, RunIndex& index, std::size_t i, std::uint64_t secs) {
  const QueueEntry& entry = state.queue[i];
  if (index.nets_with_pass.contains(entry.net)) return std::nullopt;
  const QueueLine* chosen = nullptr;
  const BoardRoom* room = nullptr;
  for (const QueueLine& line : entry.lines) {
    room = pick_room(candidates(state, index, line));
    if (room != nullptr) {
      chosen = &line;
      break;
    }
  }
  if (room == nullptr) return std::nullopt;
  const auto lowest = lowest_floor(chosen->text);
  if (lowest && chosen->floor > *lowest && index.waiting[LineKey{chosen->text, chosen->floor}] == 1 &&
      !opponent_waiting(state, index, *chosen)) {
    return std::nullopt;
  }
  const std::string nonce = random_hex16();
  const std::string pass = queue::issue_pass(state.key, chosen->text, room->port, chosen->floor, room->boot,
                                             address_in(entry.net), entry.name, secs, nonce);
  Assignment assignment{i, chosen->text, chosen->floor, room->port, pass};
  BoardRoom& seat = state.board.at(room->port);
  seat.pending = static_cast<std::uint8_t>(std::min(255, seat.pending + 1));
  state.given.insert(entry.id);
  give_pass(state, index, i, assignment.port, nonce, secs);
  return assignment;
}

std::optional<Assignment> pilot_rule(Matchmaker& state, RunIndex& index, std::size_t i, std::uint64_t secs) {
  const auto partner_at = index.partners.find(state.queue[i].party);
  if (partner_at == index.partners.end()) return std::nullopt;
  const QueueEntry& partner = state.queue[partner_at->second];
  const std::uint16_t port = *partner.assigned_port;
  const QueueLine line = partner.lines.empty() ? QueueLine{"", NO_LINES_FLOOR} : partner.lines.front();
  const auto room = state.board.find(port);
  const std::string boot = room == state.board.end() ? std::string() : room->second.boot;
  const std::string nonce = random_hex16();
  const QueueEntry& pilot = state.queue[i];
  const std::string pass = queue::issue_pass(state.key, line.text, port, line.floor, boot, address_in(pilot.net),
                                             pilot.name, secs, nonce);
  give_pass(state, index, i, port, nonce, secs);
  return Assignment{i, line.text, line.floor, port, pass};
}

}  // namespace

const BoardRoom* pick_room(const std::vector<const BoardRoom*>& candidates) {
  for (const BoardRoom* room : candidates) {
    if (room->phase != "offline" && room->phase != "result" && load(*room) <= 1 && load(*room) < room->capacity) {
      return room;
    }
  }
  return nullptr;
}

std::vector<Outgoing> match_queue(Matchmaker& state, std::uint64_t now) {
  if (since(state.boot_ms, now) < WARM_UP_MS) return {};
  const std::uint64_t secs = now / 1000;
  std::erase_if(state.queue, [&](const QueueEntry& e) {
    if (e.pass_nonce) return secs > e.pass_expires;
    return since(e.seen_ms, now) >= STALE_MS;
  });
  std::vector<std::size_t> order(state.queue.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    const QueueEntry& x = state.queue[a];
    const QueueEntry& y = state.queue[b];
    if (x.priority_class != y.priority_class) return x.priority_class < y.priority_class;
    return x.joined_ms < y.joined_ms;
  });
  RunIndex index = index_run(state);
  std::vector<Assignment> made;
  for (const std::size_t i : order) {
    const QueueEntry& entry = state.queue[i];
    if (since(entry.seen_ms, now) > FRESH_MS || entry.pass_nonce) continue;
    auto assignment = entry.role == "pilot" && !entry.party.empty() ? pilot_rule(state, index, i, secs)
                                                                     : normal_rule(state, index, i, secs);
    if (assignment) made.push_back(std::move(*assignment));
  }
  std::vector<Outgoing> out;
  for (const Assignment& a : made) {
    const QueueEntry& entry = state.queue[a.entry];
    wire::Value message = wire::Value::object();
    message.set("kind", wire::Value::string("Assigned"));
    message.set("entry", wire::Value::string(entry.id));
    message.set("mode", wire::Value::string(a.mode));
    message.set("tier", wire::Value::unsigned_integer(a.floor));
    message.set("port", wire::Value::unsigned_integer(a.port));
    message.set("pass", wire::Value::string(a.pass));
    message.set("ttl_ms", wire::Value::unsigned_integer(TTL_MS));
    out.push_back(Outgoing{entry.reply_to, padded(message, ASSIGNED_BYTES)});
  }
  return out;
}

}  // namespace matchmaker
