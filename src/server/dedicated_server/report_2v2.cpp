/*
 * Builds the registry's report of a two-against-two match and maps the tickets in its answer back
 * to the four seats. match_report_2v2_json writes the body, read_ticket_result sorts the answer
 * into winner and loser tickets by role, and seat_tickets places those by seat. Both later steps
 * ask ticket_outcome which side won, so they must be given the same match that was reported.
 */
#include "server/dedicated_server/report_2v2.h"

#include "base/text/fold.h"

namespace dedicated_server {

namespace {

using wire::Value;

// An absent name still sets its key, with a default Value, instead of leaving the key out of the
// body.
Value optional_text(const std::optional<std::string>& text) { return text ? Value::string(*text) : Value(); }

bool names(const std::optional<std::string>& seat, std::string_view name) { return seat && same_name(*seat, name); }

// A non-empty text member, else none.
std::optional<std::string> text_member(const Value& object, std::string_view key) {
  const Value* value = object.find(key);
  // A wrong type or an empty string counts as missing, so a ticket slot filled from this is either
  // unset or holds real text.
  if (value == nullptr || !value->is_string() || value->as_string().empty()) return std::nullopt;
  return value->as_string();
}

std::string text_or_empty(const Value& object, std::string_view key) {
  const Value* value = object.find(key);
  return value != nullptr && value->is_string() ? value->as_string() : std::string();
}

}  // namespace

bool ticket_among_winners(const LadderResult2v2& result, std::string_view ticket) {
  // Both are compared whatever the first gives, so the time does not tell which one matched.
  const bool sniper = result.winner_sniper_ticket && text::equal_folded_constant_time(*result.winner_sniper_ticket, ticket);
  const bool pilot = result.winner_pilot_ticket && text::equal_folded_constant_time(*result.winner_pilot_ticket, ticket);
  return sniper || pilot;
}

// Folds only the letters A to Z, whatever the locale; all other bytes must match exactly, so "ACE"
// equals "ace" but accented letters in different case differ. Folding keeps the length, which is
// why unequal sizes can be refused at once.
bool same_name(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

Value match_report_2v2_json(const Match2v2Report& match) {
  Value body = Value::object();
  body.set("id", Value::string(match.id));
  body.set("room", Value::string(match.room));
  body.set("tier", Value::unsigned_integer(match.tier));
  body.set("mode", Value::string("2v2"));
  body.set("started", Value::unsigned_integer(match.started));
  body.set("ended", Value::unsigned_integer(match.ended));
  body.set("a", optional_text(match.a));
  body.set("a_pilot", optional_text(match.a_pilot));
  body.set("b", optional_text(match.b));
  body.set("b_pilot", optional_text(match.b_pilot));
  body.set("winner", optional_text(match.winner));
  body.set("score_a", Value::unsigned_integer(match.score_a));
  body.set("score_b", Value::unsigned_integer(match.score_b));
  // The key is written only when the flag is set; the body has no "same_net": false.
  if (match.same_net) body.set("same_net", Value::boolean(true));
  return body;
}

std::optional<Side> ticket_outcome(const Match2v2Report& match) {
  if (!match.winner) return std::nullopt;
  const bool side_a = names(match.a, *match.winner) || names(match.a_pilot, *match.winner);
  const bool side_b = names(match.b, *match.winner) || names(match.b_pilot, *match.winner);
  // The winner's name must be found on exactly one side. A name seated on both sides, or on
  // neither, gives no outcome, as does a match without a winner.
  if (side_a && !side_b) return Side::A;
  if (side_b && !side_a) return Side::B;
  return std::nullopt;
}

LadderResult2v2 read_ticket_result(const Value& answer, const Match2v2Report& match) {
  LadderResult2v2 result;
  if (!answer.is_object()) return result;
  // The named members are read first and so take precedence; the "tickets" array below only fills
  // slots that are still empty.
  result.winner_sniper_ticket = text_member(answer, "winner_sniper_ticket");
  result.winner_pilot_ticket = text_member(answer, "winner_pilot_ticket");
  result.loser_sniper_ticket = text_member(answer, "loser_sniper_ticket");
  result.loser_pilot_ticket = text_member(answer, "loser_pilot_ticket");
  result.pair_group = text_member(answer, "pair_group");
  const std::optional<Side> won = ticket_outcome(match);
  const Value* tickets = answer.find("tickets");
  if (tickets == nullptr || !tickets->is_array()) return result;
  for (const Value& element : tickets->as_array()) {
    if (!element.is_object()) continue;
    const auto ticket = text_member(element, "ticket");
    if (!ticket) continue;
    const std::string role = text_or_empty(element, "role");
    const std::string name = text_or_empty(element, "name");
    const bool on_a = names(match.a, name) || names(match.a_pilot, name);
    // With no decided side this stays false, so the array's tickets go to the loser slots;
    // seat_tickets then hands out none of them.
    bool winner = false;
    if (won == Side::A) winner = on_a;
    if (won == Side::B) winner = !on_a;
    std::optional<std::string>* slot = nullptr;
    // An element with any other role leaves the slot null and is skipped.
    if (role == "pilot") slot = winner ? &result.winner_pilot_ticket : &result.loser_pilot_ticket;
    else if (role == "sniper") slot = winner ? &result.winner_sniper_ticket : &result.loser_sniper_ticket;
    // The first ticket for a slot stays; a later duplicate for the same side and role is ignored.
    if (slot != nullptr && !*slot) *slot = *ticket;
  }
  return result;
}

std::array<std::optional<std::string>, 4> seat_tickets(const LadderResult2v2& result, const Match2v2Report& match) {
  std::array<std::optional<std::string>, 4> out;
  const std::optional<Side> won = ticket_outcome(match);
  // Without a decided side all four seats stay empty, even if the answer carried tickets.
  if (!won) return out;
  // The side's numeric value serves as a seat index, so the two sides must be 0 and 1. Snipers sit
  // at 0 and 1 and each pilot two seats after their sniper: if side 0 wins, seats 0 and 2 get the
  // winners' tickets and seats 1 and 3 the losers'.
  const std::size_t winners = static_cast<std::size_t>(*won);
  const std::size_t losers = 1 - winners;
  out[winners] = result.winner_sniper_ticket;
  out[winners + 2] = result.winner_pilot_ticket;
  out[losers] = result.loser_sniper_ticket;
  out[losers + 2] = result.loser_pilot_ticket;
  return out;
}

}  // namespace dedicated_server
