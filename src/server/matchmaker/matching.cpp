/*
 * One call turns the waiting queue into seat passes: old entries are erased, the rest are visited
 * by class and then arrival, and each fresh entry without a pass goes through the pilot rule or
 * the normal rule. Both rules read a per-run index and write their result back to it and to the
 * queue, so a later entry sees the passes given before it. The messages are built last. Queue
 * positions and pointers to board rooms are held throughout, so neither container may gain or lose
 * elements once the index is built.
 */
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
// Only told to the client as ttl_ms; the entry itself expires by queue::PASS_LIFETIME_SECONDS, so
// changing one leaves the other as it was.
constexpr std::uint64_t TTL_MS = 15000;
constexpr std::uint8_t NO_LINES_FLOOR = 2;

// Stops at zero: if the wall clock steps back from 5000 to 4000 the age is 0, where a plain
// unsigned subtraction would wrap to a huge one and drop live entries.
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

// Looks a line up without copying its text.
struct LineOrder {
  using is_transparent = void;
  // Both overloads must build the same pair for the same line, or a lookup by QueueLine would miss
  // a key stored as LineKey.
  static std::pair<std::string_view, std::uint8_t> key(const LineKey& k) { return {k.text, k.floor}; }
  static std::pair<std::string_view, std::uint8_t> key(const QueueLine& l) { return {l.text, l.floor}; }
  template <class A, class B>
  bool operator()(const A& a, const B& b) const {
    return key(a) < key(b);
  }
};

std::optional<std::uint8_t> lowest_floor(std::string_view text) {
  const auto pyramid = ladder::parse_pyramid(text);
  if (!pyramid) return std::nullopt;
  return ladder::first_floor(*pyramid);
}

// The rooms of one line (mode and floor), ascending by port; phases do not change during a run.
struct LineRooms {
  // These point into state.board, so a seat promised earlier in the run shows in the next load().
  std::vector<BoardRoom*> rooms;
  std::vector<bool> phase_open;
  bool exhausted = false;  // no room of the line was open; none opens again during the run
};

struct Assignment {
  std::size_t entry;
  std::string mode;
  std::uint8_t floor;
  std::uint16_t port;
  std::string pass;
};

// The indexes one run keeps current as it hands out passes, so no rule scans the queue or the board
// per entry.
struct RunIndex {
  std::unordered_set<std::string> nets_with_pass;
  std::map<LineKey, std::size_t, LineOrder> waiting;       // entries without a pass listing each line
  std::unordered_map<std::string, std::size_t> partners;   // party -> first non-pilot with a port
  std::map<LineKey, LineRooms, LineOrder> rooms;

  // Only the sign of delta matters. An entry listing A/3, A/3 and B/4 changes A/3 by one and B/4
  // by one. It must be counted up before it is counted down, or the unsigned count would wrap.
  void count_lines(const QueueEntry& entry, int delta) {
    for (std::size_t i = 0; i < entry.lines.size(); ++i) {
      const QueueLine& line = entry.lines[i];
      if (std::find(entry.lines.begin(), entry.lines.begin() + static_cast<std::ptrdiff_t>(i), line) !=
          entry.lines.begin() + static_cast<std::ptrdiff_t>(i)) {
        continue;  // each entry counts once per line
      }
      auto it = waiting.find(line);
      if (it == waiting.end()) it = waiting.emplace(LineKey{line.text, line.floor}, 0).first;
      it->second = delta > 0 ? it->second + 1 : it->second - 1;
    }
  }
  void note_partner(const std::vector<QueueEntry>& queue, std::size_t index) {
    const QueueEntry& entry = queue[index];
    if (entry.role == "pilot" || !entry.assigned_port) return;
    const auto [it, fresh] = partners.emplace(entry.party, index);
    // Passes are given in priority order, not queue order: if index 7 gets a port first and index
    // 3 later, the partner becomes 3.
    if (!fresh) it->second = std::min(it->second, index);
  }
};

RunIndex index_run(Matchmaker& state) {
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
  for (auto& [port, room] : state.board) index.rooms[LineKey{room.mode, room.floor}].rooms.push_back(&room);
  for (auto& [key, line] : index.rooms) {
    std::sort(line.rooms.begin(), line.rooms.end(), [](const BoardRoom* a, const BoardRoom* b) { return a->port < b->port; });
    // Filled after the sort, so that phase_open[i] describes rooms[i].
    for (const BoardRoom* room : line.rooms) line.phase_open.push_back(room->phase != "offline" && room->phase != "result");
  }
  return index;
}

// The line's open rooms, a half-full room before an empty one, each group by port.
std::vector<const BoardRoom*> candidates(RunIndex& index, const QueueLine& line) {
  std::vector<const BoardRoom*> out;
  const auto it = index.rooms.find(line);
  if (it == index.rooms.end() || it->second.exhausted) return out;
  LineRooms& rooms = it->second;
  // With capacity 2 and loads 0, 1 and 2 on ports 100, 101 and 102, the result is 101, then 100;
  // the full room matches neither pass.
  for (const std::uint8_t wanted : {1, 0}) {
    for (std::size_t i = 0; i < rooms.rooms.size(); ++i) {
      const BoardRoom& room = *rooms.rooms[i];
      if (rooms.phase_open[i] && load(room) == wanted && wanted < room.capacity) out.push_back(&room);
    }
  }
  // Loads only grow and phases stand still during a run, so a line found without open rooms can be
  // skipped from then on.
  rooms.exhausted = out.empty();
  return out;
}

bool opponent_waiting(const RunIndex& index, const QueueLine& line) {
  const auto it = index.rooms.find(line);
  if (it == index.rooms.end()) return false;
  const LineRooms& rooms = it->second;
  for (std::size_t i = 0; i < rooms.rooms.size(); ++i) {
    if (rooms.phase_open[i] && load(*rooms.rooms[i]) == 1 && 1 < rooms.rooms[i]->capacity) return true;
  }
  return false;
}

void give_pass(Matchmaker& state, RunIndex& index, std::size_t i, std::uint16_t port, const std::string& nonce,
               std::uint64_t secs) {
  QueueEntry& entry = state.queue[i];
  index.count_lines(entry, -1);
  entry.pass_nonce = nonce;
  entry.assigned_port = port;
  entry.pass_expires = secs + queue::PASS_LIFETIME_SECONDS;
  index.nets_with_pass.insert(entry.net);
  // Comes after assigned_port is set, since an entry without a port is ignored; a pilot visited
  // later in this run can then follow this entry.
  index.note_partner(state.queue, i);
}

std::optional<Assignment> normal_rule(Matchmaker& state, RunIndex& index, std::size_t i, std::uint64_t secs) {
  const QueueEntry& entry = state.queue[i];
  if (index.nets_with_pass.contains(entry.net)) return std::nullopt;
  const QueueLine* chosen = nullptr;
  const BoardRoom* room = nullptr;
  for (const QueueLine& line : entry.lines) {
    room = pick_room(candidates(index, line));
    if (room != nullptr) {
      chosen = &line;
      break;
    }
  }
  if (room == nullptr) return std::nullopt;
  // Above a pyramid's lowest floor a lone player is held back, and later lines are not tried. If
  // two entries from different networks wait for such a floor, the first sees a count of 2 and
  // gets a pass; the second sees 1, but the first one's pending seat makes opponent_waiting true,
  // so it is seated too, in a half-full room. The find cannot miss, because an entry without a
  // pass has its lines counted.
  const auto lowest = lowest_floor(chosen->text);
  if (lowest && chosen->floor > *lowest && index.waiting.find(*chosen)->second == 1 &&
      !opponent_waiting(index, *chosen)) {
    return std::nullopt;
  }
  const std::string nonce = next_nonce(state);
  const std::string pass = queue::issue_pass(state.key, chosen->text, room->port, chosen->floor, room->boot,
                                             address_in(entry.net), entry.name, secs, nonce);
  Assignment assignment{i, chosen->text, chosen->floor, room->port, pass};
  BoardRoom& seat = state.board.at(room->port);
  // The promised seat raises the room's load at once, so later entries in this run cannot overfill
  // it.
  seat.pending = static_cast<std::uint8_t>(std::min(255, seat.pending + 1));
  state.given.insert(entry.id);
  give_pass(state, index, i, assignment.port, nonce, secs);
  return assignment;
}

// The pilot follows its partner's port, whatever the room's load or the passes of its network, and
// adds no pending seat. Without a partner holding a port it gets nothing and stays queued for
// another run.
std::optional<Assignment> pilot_rule(Matchmaker& state, RunIndex& index, std::size_t i, std::uint64_t secs) {
  const auto partner_at = index.partners.find(state.queue[i].party);
  if (partner_at == index.partners.end()) return std::nullopt;
  const QueueEntry& partner = state.queue[partner_at->second];
  const std::uint16_t port = *partner.assigned_port;
  const QueueLine line = partner.lines.empty() ? QueueLine{"", NO_LINES_FLOOR} : partner.lines.front();
  // accepts_report can erase a silent development room after the partner got its pass, so the port
  // may be gone from the board.
  const auto room = state.board.find(port);
  const std::string boot = room == state.board.end() ? std::string() : room->second.boot;
  const std::string nonce = next_nonce(state);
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
  // A pass with pass_expires 100 keeps its entry through second 100 and loses it at 101. An entry
  // without one goes after 15000 ms of silence.
  std::erase_if(state.queue, [&](const QueueEntry& e) {
    if (e.pass_nonce) return secs > e.pass_expires;
    return since(e.seen_ms, now) >= STALE_MS;
  });
  std::vector<std::size_t> order(state.queue.size());
  std::iota(order.begin(), order.end(), 0);
  // Positions are sorted, not the queue, which stays in arrival order; equal class and time keep
  // that order.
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
    // An entry silent for 5000 ms or more gets no pass but stays queued, and still counts as
    // waiting for its lines.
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
