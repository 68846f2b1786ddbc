/*
 * Turns a datagram into the messages to send back, changing the shared Matchmaker state (queue,
 * board, running-check counts) on the way. A queue join takes up to three steps. Without a valid
 * cookie it draws a challenge. With one, and with registry settings present, it is handed to
 * start_check, and check_join makes the blocking registry calls without touching that state.
 * finish_join then frees the source's place and applies the same join rules that a join without
 * registry settings reaches directly. An accepted check needs its finish_join call, or the
 * source's count stays raised.
 */
#include "server/matchmaker/dispatch.h"

#include <algorithm>
#include <chrono>

#include "net/network/sources.h"
#include "net/network/transport.h"
#include "net/registry/operations.h"
#include "server/matchmaker/matching.h"

namespace matchmaker {

namespace {

using wire::Value;

constexpr std::size_t MIN_DATAGRAM = 24;
// Passed to padded as the minimum length of join answers. A challenge must also fit within the
// request's own length, so a first join has to be sent long enough to draw one.
constexpr std::size_t REPLY_BYTES = 512;
constexpr std::size_t BOARD_REPLY_BYTES = 1200;
// Bounds the verify call alone; the ticket peek in check_join is not given it.
constexpr std::chrono::milliseconds VERIFY_TIMEOUT{800};
// Shared by a failed verify and by a full worker, so a client sees the same code for both.
constexpr std::string_view UNCONFIRMED_PROOF = "bad_secret";
constexpr std::uint64_t REFUSALS_LINE_MS = 60000;

// The pointer looks into the object's own storage, so it must not outlive the object. Null covers
// both a missing key and a value of another type.
const std::string* text_at(const Value& object, std::string_view key) {
  const Value* value = object.find(key);
  return value != nullptr && value->is_string() ? &value->as_string() : nullptr;
}

// A negative number, a text or a missing key all come back as none, so callers choose one default
// for the lot.
std::optional<std::uint64_t> unsigned_at(const Value& object, std::string_view key) {
  const Value* value = object.find(key);
  if (value == nullptr || value->kind() != Value::Kind::Unsigned) return std::nullopt;
  return value->as_unsigned();
}

// The fallback replaces a missing or non-text value, not an empty text, which is returned as it
// is.
std::string text_or(const Value& object, std::string_view key, std::string_view fallback) {
  const std::string* text = text_at(object, key);
  return text != nullptr ? *text : std::string(fallback);
}

// A non-empty text member; an empty one counts as absent.
std::optional<std::string> present_text(const Value& object, std::string_view key) {
  const std::string* text = text_at(object, key);
  if (text == nullptr || text->empty()) return std::nullopt;
  return *text;
}

Value object_of(std::string_view kind) {
  Value out = Value::object();
  out.set("kind", Value::string(std::string(kind)));
  return out;
}

// Answers to queue clients go out only within the reply budget.
void answer(std::vector<Outgoing>& out, Matchmaker& state, std::uint64_t now, const network::Address& to,
            const Value& message, std::size_t minimum) {
  // An answer over the budget is dropped, not delayed.
  if (reply_allowed(state, to, now)) out.push_back(Outgoing{to, padded(message, minimum)});
}

// An answer to a sender that has not proven its cookie: none when it would be longer than the request,
// so a forged source draws no more bytes than were sent in its name.
void answer_unproven(std::vector<Outgoing>& out, Matchmaker& state, std::uint64_t now, const network::Address& to,
                     const Value& message, std::size_t minimum, std::size_t request_bytes) {
  // Padding comes first because the padded length is what goes out and must be compared with the
  // request.
  std::string text = padded(message, minimum);
  // The size test stands first, so the reply budget is consulted just for an answer that may
  // really be sent.
  if (text.size() > request_bytes || !reply_allowed(state, to, now)) return;
  out.push_back(Outgoing{to, std::move(text)});
}

Value error_message(std::string_view code) {
  Value message = object_of("Error");
  message.set("code", Value::string(std::string(code)));
  return message;
}

// Records a room's report on the board, then takes the players it has admitted out of the queue.
// Reports carry no proof of origin, so the loopback test is what keeps remote senders from writing
// to the board.
void room_beat(Matchmaker& state, std::uint64_t now, const network::Address& sender, const Value& report) {
  if (!sender.is_loopback()) return;
  BoardRoom room;
  room.port = static_cast<std::uint16_t>(unsigned_at(report, "port").value_or(0) & 0xFFFF);
  if (!accepts_report(state, room.port, now)) return;
  room.beat_ms = now;
  room.mode = text_or(report, "mode", "duel");
  room.floor = static_cast<std::uint8_t>(unsigned_at(report, "tier").value_or(1) & 0xFF);
  room.boot = text_or(report, "boot", "");
  room.phase = text_or(report, "phase", "empty");
  const Value* seats = report.find("seats");
  room.taken = seats != nullptr && seats->is_array() ? static_cast<std::uint8_t>(seats->as_array().size() & 0xFF) : 0;
  // Replaces the whole board entry, so it must run before the loop below: that loop may adjust the
  // counts of this same room, and a later store would overwrite them.
  state.board[room.port] = room;
  const Value* used = report.find("used");
  // A report without a list of used passes still counts as a beat, since the board is already
  // updated.
  if (used == nullptr || !used->is_array()) return;
  for (const Value& nonce : used->as_array()) {
    if (!nonce.is_string()) continue;
    const auto entry = std::find_if(state.queue.begin(), state.queue.end(),
                                    [&](const QueueEntry& e) { return e.pass_nonce == nonce.as_string(); });
    // A nonce repeated in a later report finds no entry once the first has removed it, so the
    // counts move once per queue entry.
    if (entry == state.queue.end()) continue;
    if (entry->assigned_port) {
      // The seat is looked up by the port given to the entry, not by the reporting room. When that
      // room is no longer on the board the counts are skipped, but the entry still leaves the
      // queue.
      if (const auto seat = state.board.find(*entry->assigned_port); seat != state.board.end()) {
        BoardRoom& r = seat->second;
        // Both counts stop at their ends, pending at 0 and taken at 255, because an 8-bit value
        // would otherwise wrap round.
        r.pending = r.pending == 0 ? 0 : static_cast<std::uint8_t>(r.pending - 1);
        r.taken = r.taken == 255 ? 255 : static_cast<std::uint8_t>(r.taken + 1);
      }
    }
    // Copied because the erase below moves and destroys queue elements, and a reference into the
    // found entry would change during the run.
    const std::string id = entry->id;
    std::erase_if(state.queue, [&](const QueueEntry& e) { return e.id == id; });
  }
}

// Malformed lines are skipped without failing the request: [["a",3],["b"],[5,1]] yields the single
// line "a" with floor 3. A missing list gives an empty result, which callers must expect.
std::vector<QueueLine> read_lines(const Value& request) {
  std::vector<QueueLine> lines;
  const Value* all = request.find("lines");
  if (all == nullptr || !all->is_array()) return lines;
  for (const Value& line : all->as_array()) {
    if (!line.is_array() || line.as_array().size() < 2) continue;
    const Value& text = line.as_array()[0];
    const Value& floor = line.as_array()[1];
    if (!text.is_string() || floor.kind() != Value::Kind::Unsigned) continue;
    lines.push_back(QueueLine{text.as_string(), static_cast<std::uint8_t>(floor.as_unsigned() & 0xFF)});
  }
  return lines;
}

// The join rules, the answer and the matching run of a join past its cookie and any registry check.
void join_rules(std::vector<Outgoing>& out, Matchmaker& state, std::uint64_t now, const network::Address& sender,
                const Value& request, bool registry_present) {
  const std::vector<QueueLine> lines = read_lines(request);
  const std::string name = text_or(request, "name", "");
  const std::optional<std::string> entry_id = present_text(request, "entry");
  const std::optional<std::string> party = present_text(request, "party");
  const JoinResult result = party ? join_party(state, now, sender, lines, name, registry_present, entry_id, *party,
                                               text_or(request, "role", ""))
                                  : join(state, now, sender, lines, name, registry_present, entry_id);
  if (const auto* index = std::get_if<std::size_t>(&result)) {
    const QueueEntry& entry = state.queue[*index];
    const QueueLine& first = entry.lines.front();
    // Counts entries holding the joiner's first line anywhere in their list, the joiner included.
    // If the joiner lists A then B and another entry lists B then A, the count for A is 2.
    const auto waiting = std::count_if(state.queue.begin(), state.queue.end(), [&](const QueueEntry& e) {
      return std::find(e.lines.begin(), e.lines.end(), first) != e.lines.end();
    });
    Value queued = object_of("Queued");
    queued.set("entry", Value::string(entry.id));
    queued.set("mode", Value::string(first.text));
    queued.set("tier", Value::unsigned_integer(first.floor));
    queued.set("position", Value::unsigned_integer(1));
    queued.set("waiting", Value::unsigned_integer(static_cast<std::uint64_t>(waiting)));
    queued.set("class", Value::unsigned_integer(entry.priority_class));
    answer(out, state, now, sender, queued, REPLY_BYTES);
  } else {
    answer(out, state, now, sender, error_message(std::get<std::string>(result)), REPLY_BYTES);
  }
  // Runs after the Queued answer is built, while the index and the references into the queue still
  // hold. It runs for refused joins too, and its messages skip the reply budget that answer
  // applies.
  if (now >= state.boot_ms + WARM_UP_MS) {
    for (Outgoing& assigned : match_queue(state, now)) out.push_back(std::move(assigned));
  }
}

// A join past its cookie goes to the registry worker when registry settings are present, and straight to
// the join rules when they are not. A source has at most MAX_CHECKS_PER_SOURCE joins at the worker: a
// further one is dropped unanswered (the client asks again). A join that finds every waiting place taken
// is answered at once with the code of a proof the registry could not confirm, never with silence.
void queue_join(std::vector<Outgoing>& out, Matchmaker& state, std::uint64_t now, const network::Address& sender,
                const Value& request, std::size_t request_bytes, const RegistrySettings& registry_settings,
                const StartCheck& start_check) {
  const std::string cookie = sender_cookie(state, sender);
  const std::optional<std::string> proof = present_text(request, "proof");
  const std::string* nonce = text_at(request, "nonce");
  // A join lacking a proof is challenged even when its nonce matches. The comparison takes
  // constant time, so its duration does not tell how much of a guessed cookie was right.
  if (!proof || nonce == nullptr || !network::ct_equal(*nonce, cookie)) {
    Value challenge = object_of("Challenge");
    challenge.set("cookie", Value::string(cookie));
    answer_unproven(out, state, now, sender, challenge, REPLY_BYTES, request_bytes);
    return;
  }
  // Read after the cookie test, so a sender that has not proven its address does not cause a
  // settings read.
  std::optional<registry::Registry> settings = registry_settings ? registry_settings() : std::nullopt;
  if (!settings) {
    join_rules(out, state, now, sender, request, false);
    return;
  }
  const std::string source = network::source_text(sender);
  if (const auto busy = state.checking.find(source); busy != state.checking.end() && busy->second >= MAX_CHECKS_PER_SOURCE) {
    ++state.check_refusals.source_busy;
    return;
  }
  if (!start_check || !start_check(PendingJoin{sender, request, cookie, std::move(*settings)})) {
    ++state.check_refusals.places_full;
    answer(out, state, now, sender, error_message(UNCONFIRMED_PROOF), REPLY_BYTES);
    return;
  }
  // Raised once the worker has accepted the join, so a refused one takes no place. finish_join
  // lowers it again.
  ++state.checking[source];
}

}  // namespace

// Takes the join by value and moves it into the result. The local request refers into that join,
// so nothing may read it once the move is done.
CheckedJoin check_join(PendingJoin join) {
  const Value& request = join.request;
  const std::string name = text_or(request, "name", "");
  Value body = Value::object();
  body.set("name", Value::string(name));
  body.set("proof", Value::string(text_or(request, "proof", "")));
  body.set("nonce", Value::string(join.cookie));
  body.set("purpose", Value::string("queue"));
  const auto verified = registry::post(join.settings, "/verify", body, VERIFY_TIMEOUT);
  const auto* reply = std::get_if<registry::Reply>(&verified);
  // A transport failure or time-out and any status but 200 end in the same refusal, so an
  // unreachable registry never lets a name through as verified.
  if (reply == nullptr || reply->status != 200) return CheckedJoin{std::move(join), std::string(UNCONFIRMED_PROOF)};
  const std::string* ticket = text_at(request, "ticket");
  const std::vector<QueueLine> lines = read_lines(request);
  // With no ticket or no readable line there is nothing to peek at, and the verified name is
  // enough. An empty ticket text still counts as present and is checked.
  if (ticket == nullptr || lines.empty()) return CheckedJoin{std::move(join), std::nullopt};
  // The ticket is checked against the first line alone; further lines of the request are not sent.
  const auto peek = registry::ticket_peek(join.settings, name, lines.front().text, lines.front().floor, *ticket);
  if (std::holds_alternative<std::string>(peek)) return CheckedJoin{std::move(join), "bad_ticket"};
  return CheckedJoin{std::move(join), std::nullopt};
}

std::vector<Outgoing> finish_join(Matchmaker& state, std::uint64_t now, const CheckedJoin& checked) {
  std::vector<Outgoing> out;
  const network::Address& sender = checked.join.sender;
  // Freed before the outcome is looked at, so refused and accepted joins both give their place
  // back. Erasing at zero keeps the map down to sources with a check running.
  if (const auto it = state.checking.find(network::source_text(sender)); it != state.checking.end()) {
    if (--it->second == 0) state.checking.erase(it);
  }
  if (checked.refusal) {
    answer(out, state, now, sender, error_message(*checked.refusal), REPLY_BYTES);
  } else {
    join_rules(out, state, now, sender, checked.join.request, true);
  }
  return out;
}

std::optional<std::string> check_refusals_line(Matchmaker& state, std::uint64_t now) {
  Matchmaker::CheckRefusals& counted = state.check_refusals;
  if (counted.source_busy + counted.places_full == 0) return std::nullopt;
  // The min keeps the unsigned difference from wrapping if now is earlier than the last line. With
  // a line at 100000, 159999 gives 59999 and stays quiet, 160000 gives a line, and 90000 gives 0
  // and stays quiet. Counts held back here go into the next line.
  if (counted.said_ms && now - std::min(now, *counted.said_ms) < REFUSALS_LINE_MS) return std::nullopt;
  std::string line = "matchmaker: registry checks turned away " + std::to_string(counted.source_busy) +
                     " joins whose source had one waiting and answered " + std::to_string(counted.places_full) +
                     " with every place taken";
  counted = Matchmaker::CheckRefusals{0, 0, now};
  return line;
}

std::vector<Outgoing> handle_datagram(Matchmaker& state, std::uint64_t now, const network::Address& sender,
                                      std::string_view datagram, const RegistrySettings& registry_settings,
                                      const StartCheck& start_check) {
  std::vector<Outgoing> out;
  if (datagram.size() < MIN_DATAGRAM) return out;
  const auto parsed = wire::parse_document(datagram);
  if (!parsed || !parsed->is_object()) return out;
  const Value& message = *parsed;
  const std::string* kind = text_at(message, "kind");
  if (kind == nullptr) return out;
  if (*kind == "RoomBeat") {
    room_beat(state, now, sender, message);
  } else if (*kind == "QueueJoin") {
    queue_join(out, state, now, sender, message, datagram.size(), registry_settings, start_check);
  } else if (*kind == "QueueLeave") {
    // Gets no answer, whether or not an entry was named. The sender is passed along with the id.
    if (const std::string* id = text_at(message, "entry")) leave(state, *id, sender);
  } else if (*kind == "QueueBoard") {
    Value reply = object_of("QueueBoardReply");
    reply.set("nonce", Value::unsigned_integer(unsigned_at(message, "nonce").value_or(0)));
    reply.set("p", Value::array());
    // No cookie is checked on this path, so the reply is held to the length of the query.
    answer_unproven(out, state, now, sender, reply, BOARD_REPLY_BYTES, datagram.size());
  }
  return out;
}

}  // namespace matchmaker
