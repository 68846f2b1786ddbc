/*
 * Carries out the registry's operations: each builds a request body, sends it with post and turns
 * the status and body of the reply into a typed result. Failures surface in three ways: the
 * Outcome functions return an error text, verify_ticket returns a verdict, and report_match_2v2
 * returns nothing. verify_ticket may send a second request to claim a name the registry does not
 * know. The calls keep no state between them, and the 2v2 report alone repeats a failed request.
 */
#include "net/registry/operations.h"

#include <openssl/rand.h>

#include <array>
#include <thread>

#include "net/registry/names.h"

namespace registry {

namespace {

constexpr Timeout PEEK_TIMEOUT{800};
constexpr Timeout REPORT_2V2_TIMEOUT{1200};
constexpr std::uint64_t PEEK_HOLD_SECONDS = 30;
// One pause goes between each two of the three attempts in report_match_2v2, so the attempt count
// there and the size of this array must change together.
constexpr std::array<Timeout, 2> REPORT_2V2_PAUSES{Timeout{250}, Timeout{750}};

using wire::Value;

std::string status_error(std::uint16_t status) { return "http " + std::to_string(status); }

// Gives null for a value that is not an object, so the readers below can be used on any reply body
// without checking its kind first.
const Value* member(const Value& object, std::string_view key) {
  return object.is_object() ? object.find(key) : nullptr;
}

// A number may be held as signed or unsigned, and both are accepted when they lie between 0 and
// max. A missing member, another kind of value or a number out of range gives none.
std::optional<std::uint64_t> non_negative(const Value* value, std::uint64_t max) {
  if (value == nullptr) return std::nullopt;
  if (value->kind() == Value::Kind::Unsigned && value->as_unsigned() <= max) return value->as_unsigned();
  // The sign is tested before the cast, because -1 cast to unsigned would become the largest
  // 64-bit number and pass when max is UINT64_MAX.
  if (value->kind() == Value::Kind::Signed && value->as_signed() >= 0 &&
      static_cast<std::uint64_t>(value->as_signed()) <= max) {
    return static_cast<std::uint64_t>(value->as_signed());
  }
  return std::nullopt;
}

// The pointer refers to text inside the object, so it must not be used after the reply that holds
// it is gone.
const std::string* text_member(const Value& object, std::string_view key) {
  const Value* value = member(object, key);
  return value != nullptr && value->is_string() ? &value->as_string() : nullptr;
}

bool is_hex64(std::string_view text) { return hex32(text).has_value(); }

Value object_of(std::initializer_list<std::pair<std::string, Value>> members) {
  Value out = Value::object();
  for (const auto& [key, value] : members) out.set(key, value);
  return out;
}

// An absent text becomes a default Value, so its member still appears in the body instead of being
// left out.
Value optional_text(const std::optional<std::string>& text) { return text ? Value::string(*text) : Value(); }

// A reply of status 200 whose player cannot be read does not count as verified; it gives the
// default outcome, as a failed request does.
VerifyOutcome verified_or_failed(const Value& body) {
  if (auto player = read_player(body)) return {Verdict::Verified, std::move(*player)};
  return {};
}

}  // namespace

// The name, points and rung are required, and without them there is no player. A missing or
// unusable pass_until becomes 0. The standing is read from the reply itself, beside the player and
// not inside it.
std::optional<RegistryPlayer> read_player(const Value& reply) {
  const Value* player = member(reply, "player");
  if (player == nullptr || !player->is_object()) return std::nullopt;
  const std::string* name = text_member(*player, "name");
  const auto points = non_negative(member(*player, "points"), UINT32_MAX);
  const auto rung = non_negative(member(*player, "rung"), 255);
  if (name == nullptr || !points || !rung) return std::nullopt;
  RegistryPlayer out{*name, static_cast<std::uint32_t>(*points), static_cast<std::uint8_t>(*rung),
                     non_negative(member(*player, "pass_until"), UINT64_MAX).value_or(0), std::nullopt};
  if (const Value* standing = member(reply, "standing"); standing != nullptr && standing->is_object()) {
    const auto s_points = non_negative(member(*standing, "points"), UINT32_MAX);
    const auto s_rung = non_negative(member(*standing, "rung"), 255);
    // A standing with one number missing or out of range is dropped as a whole, and the player is
    // still returned.
    if (s_points && s_rung) out.standing = Standing{static_cast<std::uint32_t>(*s_points), static_cast<std::uint8_t>(*s_rung)};
  }
  return out;
}

// There are three results to tell apart: an error text when the request fails or the status is not
// 200, an empty value when the reply has no usable "expires", and otherwise the expiry. The second
// is not an error.
Outcome<std::optional<std::uint64_t>> ticket_peek(const Registry& registry, std::string_view name,
                                                  std::string_view mode, std::uint8_t tier, std::string_view ticket) {
  const Value body = object_of({{"name", Value::string(std::string(name))},
                                {"mode", Value::string(std::string(mode))},
                                {"tier", Value::unsigned_integer(tier)},
                                {"ticket", Value::string(std::string(ticket))},
                                {"hold_secs", Value::unsigned_integer(PEEK_HOLD_SECONDS)}});
  auto reply = post(registry, "/ticket/peek", body, PEEK_TIMEOUT);
  if (auto* error = std::get_if<std::string>(&reply)) return std::move(*error);
  const Reply& r = std::get<Reply>(reply);
  if (r.status != 200) return status_error(r.status);
  return non_negative(member(r.body, "expires"), UINT64_MAX);
}

// Asks the registry to verify the login and, when a hello without a ticket meets an unknown name,
// tries to claim that name. The timeout is handed to both requests separately, so the call can
// last about twice as long as one of them.
VerifyOutcome verify_ticket(const Registry& registry, std::string_view name, const Login& login,
                            const HelloAsk& hello, std::string_view ticket, Timeout timeout) {
  // Malformed logins are turned down before any request is sent. The nonce limit of 128 is the
  // same one check_proof applies.
  if (!valid_name(name) || !is_hex64(login.proof) || login.nonce.empty() || login.nonce.size() > 128) return {};
  Value body = object_of({{"name", Value::string(std::string(name))},
                          {"proof", Value::string(login.proof)},
                          {"nonce", Value::string(login.nonce)},
                          {"mode", Value::string(hello.mode)},
                          {"room", Value::string(hello.room)},
                          {"tier", Value::unsigned_integer(hello.tier)}});
  // A rejoin takes precedence: when both flags are set, the ticket is not sent.
  if (hello.rejoin) {
    body.set("rejoin", Value::boolean(true));
  } else if (hello.carries_ticket) {
    body.set("ticket", Value::string(std::string(ticket)));
  }
  auto reply = post(registry, "/verify", body, timeout);
  if (!std::holds_alternative<Reply>(reply)) return {};
  const Reply& r = std::get<Reply>(reply);
  // This may be null, since a reply need not carry an error text, so each use below tests it
  // first.
  const std::string* error = text_member(r.body, "error");
  switch (r.status) {
    case 200: return verified_or_failed(r.body);
    // A 403 can refuse the ticket or the login. Without the text "bad_ticket" it counts against
    // the secret.
    case 403: return {error != nullptr && *error == "bad_ticket" ? Verdict::BadTicket : Verdict::BadSecret, {}};
    case 409: return {Verdict::NameTaken, {}};
    // Status 404 is the one case that goes on to the code below the switch.
    case 404: break;
    default: return {};
  }
  // A hello with a ticket never leads to a claim. This tests carries_ticket alone, so it also
  // holds for a rejoin, whose ticket was not sent.
  if (hello.carries_ticket) return {error != nullptr && *error == "unknown_name" ? Verdict::UnknownName : Verdict::Failed, {}};
  if (!login.claim || !is_hex64(*login.claim)) return {Verdict::UnknownName, {}};
  // The proof is checked here against the offered hash, so a claim whose proof does not fit its
  // own hash costs no second request.
  if (!check_proof(*login.claim, login.proof, login.nonce)) return {Verdict::BadSecret, {}};
  const Value claim = object_of({{"name", Value::string(std::string(name))},
                                 {"secret_hash", Value::string(*login.claim)},
                                 {"proof", Value::string(login.proof)},
                                 {"nonce", Value::string(login.nonce)}});
  auto claimed = post(registry, "/claim", claim, timeout);
  if (!std::holds_alternative<Reply>(claimed)) return {};
  const Reply& c = std::get<Reply>(claimed);
  switch (c.status) {
    case 200: return verified_or_failed(c.body);
    // The name was unknown a moment ago, but another claim can land between the two requests.
    case 409: return {Verdict::NameTaken, {}};
    case 403: return {Verdict::BadSecret, {}};
    default: return {};
  }
}

// Claims a name for the server itself. The secret is derived from the registry key and the name,
// and the request then carries the same hash, proof and nonce members that a player's claim does.
Outcome<Done> claim_name(const Registry& registry, std::string_view name, Timeout timeout) {
  const std::string secret = house_secret(registry.key, name);
  Bytes32 random{};
  // Only the first 16 bytes are filled with random data. The 32 digits kept below spell exactly
  // those bytes, and the zero bytes after them are cut off.
  if (RAND_bytes(random.data(), 16) != 1) return std::string("bad secret");
  const std::string nonce = hex_lower(random).substr(0, 32);
  const auto hash = secret_claim(secret);
  const auto proof = login_proof(secret, nonce);
  if (!hash || !proof) return std::string("bad secret");
  const Value body = object_of({{"name", Value::string(std::string(name))},
                                {"secret_hash", Value::string(*hash)},
                                {"proof", Value::string(*proof)},
                                {"nonce", Value::string(nonce)}});
  auto reply = post(registry, "/claim", body, timeout);
  if (auto* error = std::get_if<std::string>(&reply)) return std::move(*error);
  const auto status = std::get<Reply>(reply).status;
  if (status == 200) return Done{};
  // A name held by someone else gets its own text, so a caller can tell it from other refusals,
  // which read like "http 500".
  if (status == 409) return std::string("name_taken");
  return status_error(status);
}

// The four optional texts are always present in the body, while the three flags are written only
// when true. A reader has to take a missing flag as false.
Value match_report_body(const MatchReport& report) {
  Value body = object_of({{"id", Value::string(report.id)},
                          {"room", Value::string(report.room)},
                          {"mode", Value::string(report.mode)},
                          {"tier", Value::unsigned_integer(report.tier)},
                          {"score_a", Value::unsigned_integer(report.score_a)},
                          {"score_b", Value::unsigned_integer(report.score_b)},
                          {"kills_a", Value::unsigned_integer(report.kills_a)},
                          {"kills_b", Value::unsigned_integer(report.kills_b)},
                          {"started", Value::unsigned_integer(report.started)},
                          {"ended", Value::unsigned_integer(report.ended)},
                          {"a", optional_text(report.a)},
                          {"b", optional_text(report.b)},
                          {"winner", optional_text(report.winner)},
                          {"ticket", optional_text(report.ticket)}});
  if (report.forfeit) body.set("forfeit", Value::boolean(true));
  if (report.same_net) body.set("same_net", Value::boolean(true));
  if (report.exhibition) body.set("exhibition", Value::boolean(true));
  return body;
}

// Sends the report once. A caller that wants another try must call again, unlike with
// report_match_2v2.
Outcome<Done> report_match(const Registry& registry, const MatchReport& report, Timeout timeout) {
  auto reply = post(registry, "/match", match_report_body(report), timeout);
  if (auto* error = std::get_if<std::string>(&reply)) return std::move(*error);
  const auto status = std::get<Reply>(reply).status;
  if (status == 200) return Done{};
  return status_error(status);
}

// No registry in the environment gives the same empty result as a report that failed, so a caller
// cannot tell the two apart.
std::optional<Value> report_match_2v2(const Value& body) {
  const auto registry = Registry::from_env();
  if (!registry) return std::nullopt;
  return report_match_2v2(*registry, body);
}

// Makes up to three attempts and returns the body of the first reply with status 200. It blocks
// the calling thread through the requests and the pauses, so it does not belong in a loop that
// must keep its pace. An attempt whose reply was lost may still have arrived, so the registry can
// receive the same body more than once.
std::optional<Value> report_match_2v2(const Registry& registry, const Value& body) {
  for (std::size_t attempt = 0; attempt < 3; ++attempt) {
    // The first attempt starts at once; attempts 1 and 2 wait for pauses 0 and 1.
    if (attempt > 0) std::this_thread::sleep_for(REPORT_2V2_PAUSES[attempt - 1]);
    auto reply = post(registry, "/match2v2", body, REPORT_2V2_TIMEOUT);
    // A request that got no reply skips this block and is tried again like a temporary refusal.
    if (const Reply* r = std::get_if<Reply>(&reply)) {
      if (r->status == 200) return r->body;
      // Timeouts, rate limits and server errors may pass with time. Any other status, such as 400,
      // would meet the same body again, so it ends the attempts.
      const bool retry = r->status == 408 || r->status == 429 || r->status >= 500;
      if (!retry) return std::nullopt;
    }
  }
  return std::nullopt;
}

Outcome<ParkReceipt> park(const Registry& registry, std::string_view name, std::string_view mode, std::uint8_t tier,
                          std::string_view room, std::string_view ticket, Timeout timeout) {
  const Value body = object_of({{"name", Value::string(std::string(name))},
                                {"mode", Value::string(std::string(mode))},
                                {"room", Value::string(std::string(room))},
                                {"ticket", Value::string(std::string(ticket))},
                                {"tier", Value::unsigned_integer(tier)}});
  auto reply = post(registry, "/park", body, timeout);
  if (auto* error = std::get_if<std::string>(&reply)) return std::move(*error);
  const Reply& r = std::get<Reply>(reply);
  if (r.status != 200) return status_error(r.status);
  const std::string* fresh = text_member(r.body, "ticket");
  // A status of 200 is not enough: without a new ticket there is nothing to return, so this counts
  // as a failure.
  if (fresh == nullptr || fresh->empty()) return std::string("no ticket");
  // The receipt starts with the requested room and an expiry of 0, and these stay when the reply
  // names no replaced room or expiry.
  ParkReceipt receipt{*fresh, std::string(room), 0};
  if (const std::string* replaced = text_member(r.body, "replaced_room")) receipt.replaced_room = *replaced;
  if (const Value* expires = member(r.body, "replaced_expires")) {
    if (expires->kind() == Value::Kind::Signed) receipt.replaced_expires = expires->as_signed();
    // An unsigned expiry too large for a signed 64-bit number is ignored and leaves the 0 in
    // place, since the cast would otherwise change its value.
    if (expires->kind() == Value::Kind::Unsigned && expires->as_unsigned() <= INT64_MAX) {
      receipt.replaced_expires = static_cast<std::int64_t>(expires->as_unsigned());
    }
  }
  return receipt;
}

// Sends both the old and the fresh ticket with the room. The expiry is signed, like
// replaced_expires in the receipt from park, so such a value can be handed back without
// conversion.
Outcome<Done> unpark(const Registry& registry, std::string_view ticket, std::string_view fresh, std::int64_t expires,
                     std::string_view room, Timeout timeout) {
  const Value body = object_of({{"ticket", Value::string(std::string(ticket))},
                                {"fresh", Value::string(std::string(fresh))},
                                {"room", Value::string(std::string(room))},
                                {"expires", Value::signed_integer(expires)}});
  auto reply = post(registry, "/park/undo", body, timeout);
  if (auto* error = std::get_if<std::string>(&reply)) return std::move(*error);
  const auto status = std::get<Reply>(reply).status;
  if (status == 200) return Done{};
  return status_error(status);
}

}  // namespace registry
