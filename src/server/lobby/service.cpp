/*
 * Holds the lobbies in memory and carries out the requests that change them. A request enters
 * through serve_request, is matched to a lobby and member by code and token, and is answered with
 * a fresh view of that lobby. Members are kept in order of arrival and the one at index 0 leads. A
 * round number marks the state that ready flags and kicks refer to, so late messages about an
 * earlier round do not take effect. Members who fall silent are removed by sweep, which uses the
 * shared oldest_seen_ms to avoid needless passes.
 */
#include "server/lobby/service.h"

#include <netinet/in.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "game/ladder/ladder.h"
#include "proto/lobby/codes.h"
#include "proto/network_deathmatch/names.h"

namespace lobby {

namespace {

constexpr std::size_t NONCE_CHARS = 32;
constexpr std::size_t BUILD_CHARS = 32;
constexpr std::string_view DEFAULT_NAME = "PLAYER";

// The first `count` characters of a UTF-8 text (continuation bytes never start a character).
std::string first_chars(std::string_view text, std::size_t count) {
  std::size_t characters = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if ((byte & 0xC0) == 0x80) continue;
    // The cut comes at the start of the first character too many, so a multi-byte character is
    // never split. For a two-byte letter between a and b, a count of 2 keeps three bytes.
    if (characters == count) return std::string(text.substr(0, i));
    ++characters;
  }
  return std::string(text);
}

std::string hex16(std::uint64_t value) {
  // Sixteen digits and the terminating zero. 255 gives fourteen zeros and ff.
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
  return text;
}

// A time later than now counts as age 0, where a plain unsigned subtraction would give a huge age
// and expire the entry.
std::uint64_t age(std::uint64_t then, std::uint64_t now) { return now > then ? now - then : 0; }

Error error(std::string_view code) { return Error{std::string(code)}; }

// Marks the member as heard from. The service-wide mark may only be lowered here, since other
// members can be older. Raising it is left to sweep, which looks at all of them.
void touch(LobbyService& service, LobbyMember& member, std::uint64_t now_ms) {
  member.last_seen_ms = now_ms;
  service.oldest_seen_ms = std::min(service.oldest_seen_ms, now_ms);
}

// A change of membership, mode or a start: a new round, and everyone readies again.
void new_round(Lobby& lobby) {
  ++lobby.round;
  for (LobbyMember& member : lobby.members) member.ready = false;
}

std::optional<std::size_t> member_index(const Lobby& lobby, std::string_view token) {
  for (std::size_t i = 0; i < lobby.members.size(); ++i) {
    if (lobby.members[i].token == token) return i;
  }
  return std::nullopt;
}

bool was_kicked(const Lobby& lobby, std::string_view token) {
  return std::any_of(lobby.kicked.begin(), lobby.kicked.end(), [&](const KickedEntry& k) { return k.token == token; });
}

// The lobby and member a token request names, or the miss rule's code.
struct Found {
  // A null lobby goes with a filled refusal. The pointer and index hold until the lobby is erased
  // or its members change, so they should not be kept across a sweep.
  Lobby* lobby = nullptr;
  std::size_t index = 0;
  std::string_view refusal;
};

Found find_member(LobbyService& service, std::string_view code, std::string_view token) {
  const auto it = service.lobbies.find(std::string(code));
  if (it == service.lobbies.end()) return {nullptr, 0, "lobby_unknown"};
  const auto index = member_index(it->second, token);
  // A kicked member is told so for as long as its token is in the lobby's kicked list, whether or
  // not the ban on its address has run out.
  if (!index) return {nullptr, 0, was_kicked(it->second, token) ? "lobby_kicked" : "lobby_unknown"};
  return {&it->second, *index, {}};
}

Reply view_reply(const LobbyService& service, std::string_view code, std::string_view token, std::uint64_t now_ms) {
  if (auto view = view_for(service, code, token, now_ms)) return std::move(*view);
  return error("lobby_unknown");
}

// Decides whether a leader may send the lobby to this port. Development rooms are accepted for
// every mode, deathmatch has one fixed port, and the two ladder modes accept the port range of
// their first floor, both ends included. Any other mode is refused.
bool port_allowed(const LobbyService& service, wire::LobbyMode mode, std::uint16_t port) {
  if (service.dev_rooms && port >= DEV_ROOMS_FROM) return true;
  if (mode == wire::LobbyMode::Deathmatch) return port == DEATHMATCH_ROOM;
  if (mode != wire::LobbyMode::Duel && mode != wire::LobbyMode::TwoVsTwo) return false;
  const Pyramid pyramid = mode == wire::LobbyMode::Duel ? Pyramid::Duel : Pyramid::TwoVsTwo;
  const auto ports = ladder::floor_ports(pyramid, ladder::first_floor(pyramid));
  return ports && port >= ports->first && port <= ports->second;
}

// Free of every code and successor in use, and its own successor is no code in use.
std::string fresh_code(const LobbyService& service) {
  for (;;) {
    std::string code = random_code(0, CODE_LENGTH);
    // The code is some lobby's successor exactly when its predecessor is a code in use.
    std::string predecessor = code;
    for (char& c : predecessor) {
      const auto at = CODE_ALPHABET.find(c);
      // Steps each character back one place in the alphabet. Adding the size before subtracting 1
      // keeps the unsigned index from wrapping, so the first character becomes the last.
      c = CODE_ALPHABET[(at + CODE_ALPHABET.size() - 1) % CODE_ALPHABET.size()];
    }
    // Three clashes are ruled out: the code itself, a lobby whose successor it would be, and a
    // lobby already using its successor. A clash draws a new code, with no limit on attempts.
    if (service.lobbies.contains(code) || service.lobbies.contains(predecessor) ||
        service.lobbies.contains(next_code(code))) {
      continue;
    }
    return code;
  }
}

// The sweep comes first so that abandoned lobbies do not count against the limits. The retry check
// comes before them too, so a client whose answer was lost gets its existing lobby back even when
// the service is full.
Reply create(LobbyService& service, Now now, const SenderIp& ip, const LobbyCreate& request) {
  sweep(service, now.ms);
  if (auto retry = find_retry(service, ip, request.nonce)) return view_reply(service, retry->code, retry->token, now.ms);
  if (service.lobbies.size() >= MAX_LOBBIES) return error("lobby_busy");
  std::size_t led = 0;
  for (const auto& [code, lobby] : service.lobbies) {
    // The limit counts lobbies led from this address, so being an ordinary member elsewhere costs
    // nothing.
    if (!lobby.members.empty() && lobby.members.front().ip == ip) ++led;
  }
  if (led >= MAX_LED_PER_IP) return error("lobby_busy");
  Lobby lobby;
  lobby.code = fresh_code(service);
  lobby.members.push_back(new_member(request.name, request.nonce, ip, now.ms));
  lobby.build = first_chars(request.build, BUILD_CHARS);
  // The new member's time must be covered by the service-wide mark, or sweep could skip a pass
  // that is due.
  service.oldest_seen_ms = std::min(service.oldest_seen_ms, now.ms);
  // Code and token are copied out because the lobby is moved into the map before the reply is
  // built.
  const std::string code = lobby.code;
  const std::string token = lobby.members.front().token;
  service.lobbies.emplace(code, std::move(lobby));
  return view_reply(service, code, token, now.ms);
}

Reply join(LobbyService& service, Now now, const SenderIp& ip, const LobbyJoin& request) {
  sweep(service, now.ms);
  if (auto retry = find_retry(service, ip, request.nonce)) return view_reply(service, retry->code, retry->token, now.ms);
  const std::uint64_t second = now.ms / 1000;
  if (service.failed_joins.size() > BUDGET_TABLE_BOUND) {
    // Counts from other seconds would be reset on their next use anyway, so dropping them loses
    // nothing and keeps the table small.
    std::erase_if(service.failed_joins, [&](const auto& entry) { return entry.second.second != second; });
  }
  SecondCount& failures = service.failed_joins[ip];
  if (failures.second != second) failures = {second, 0};
  // Checked before the code is looked up, so an address that has used up its failures is turned
  // away even with a valid code until the next second.
  if (failures.count >= FAILED_JOINS_PER_SECOND) return error("lobby_busy");
  const auto it = service.lobbies.find(normalize_code(request.code));
  const bool banned = it != service.lobbies.end() &&
                      std::any_of(it->second.kicked.begin(), it->second.kicked.end(),
                                  [&](const KickedEntry& k) { return k.ip == ip && k.until_ms > now.ms; });
  // A missing, full or barred lobby gives the same answer, so the reply does not reveal whether
  // the code exists. Each case counts as a failure.
  if (it == service.lobbies.end() || it->second.members.size() >= MAX_MEMBERS || banned) {
    ++failures.count;
    return error("lobby_unknown");
  }
  Lobby& lobby = it->second;
  if (request.build != lobby.build) {
    ++failures.count;
    return error("lobby_update_required");
  }
  lobby.members.push_back(new_member(request.name, request.nonce, ip, now.ms));
  service.oldest_seen_ms = std::min(service.oldest_seen_ms, now.ms);
  // Called after the newcomer is added, so everyone's ready flag is down, and beats still carrying
  // the old round cannot raise one.
  new_round(lobby);
  return view_reply(service, lobby.code, lobby.members.back().token, now.ms);
}

Reply beat(LobbyService& service, Now now, const LobbyBeat& request) {
  // The sweep must precede the lookup, because it can erase the lobby or shift its members.
  sweep(service, now.ms);
  const Found found = find_member(service, request.code, request.token);
  if (found.lobby == nullptr) return error(found.refusal);
  LobbyMember& member = found.lobby->members[found.index];
  touch(service, member, now.ms);
  // Ready counts only for the current round. If the lobby has moved from round 4 to 5, a beat
  // saying ready for round 4 leaves the member not ready.
  member.ready = request.round == found.lobby->round && request.ready;
  member.drone = request.drone;
  return view_reply(service, request.code, request.token, now.ms);
}

Reply set_mode(LobbyService& service, Now now, const LobbyMode& request) {
  const Found found = find_member(service, request.code, request.token);
  if (found.lobby == nullptr) return error(found.refusal);
  // The member is marked as heard from before the leader check, so even a refused request keeps it
  // alive.
  touch(service, found.lobby->members[found.index], now.ms);
  if (found.index != 0) return error("not_leader");
  // Asking for the mode already set starts no new round, so a repeated request does not clear the
  // ready flags.
  if (request.mode != found.lobby->mode) {
    found.lobby->mode = request.mode;
    new_round(*found.lobby);
  }
  return view_reply(service, request.code, request.token, now.ms);
}

Reply kick(LobbyService& service, Now now, const LobbyKick& request) {
  const Found found = find_member(service, request.code, request.token);
  if (found.lobby == nullptr) return error(found.refusal);
  Lobby& lobby = *found.lobby;
  touch(service, lobby.members[found.index], now.ms);
  if (found.index != 0) return error("not_leader");
  // The leader at index 0 cannot be kicked. The member is named by index, so the round must match:
  // after member 1 of three is kicked, the old member 2 sits at index 1, and a repeat of the same
  // request is refused as stale instead of removing that player.
  if (request.member == 0 || request.round != lobby.round || request.member >= lobby.members.size()) {
    return error("kick_stale");
  }
  const auto gone = lobby.members.begin() + static_cast<std::ptrdiff_t>(request.member);
  // The token and address are recorded before the erase, which invalidates the iterator.
  lobby.kicked.push_back(KickedEntry{gone->token, gone->ip, now.ms + KICK_BAN_MS});
  lobby.members.erase(gone);
  // The oldest entry gives way when the list is full, which also ends that member's ban.
  if (lobby.kicked.size() > MAX_KICKED) lobby.kicked.erase(lobby.kicked.begin());
  new_round(lobby);
  return view_reply(service, request.code, request.token, now.ms);
}

void leave(LobbyService& service, const LobbyLeave& request) {
  const auto it = service.lobbies.find(request.code);
  if (it == service.lobbies.end()) return;
  Lobby& lobby = it->second;
  const std::size_t removed =
      std::erase_if(lobby.members, [&](const LobbyMember& member) { return member.token == request.token; });
  // Erasing the lobby ends the life of the reference above, so nothing may use it afterwards. If
  // the leader leaves and others remain, the next member moves to index 0 and leads.
  if (lobby.members.empty()) {
    service.lobbies.erase(it);
  } else if (removed > 0) {
    new_round(lobby);
  }
}

// Starts the game for the whole lobby. All the refusals come before the first change to the start
// data, so a refused start uses up no sequence number and leaves the spacing timer and ready flags
// alone.
Reply go(LobbyService& service, Now now, const LobbyGo& request) {
  const Found found = find_member(service, request.code, request.token);
  if (found.lobby == nullptr) return error(found.refusal);
  Lobby& lobby = *found.lobby;
  touch(service, lobby.members[found.index], now.ms);
  if (found.index != 0) return error("not_leader");
  std::vector<bool> drones;
  // Built in member order, so entry i of the seat plan belongs to member i in the loop below.
  for (const LobbyMember& member : lobby.members) drones.push_back(member.drone);
  const auto plan = plan_seats(static_cast<Mode>(lobby.mode), lobby.code, drones);
  if (!std::holds_alternative<std::vector<SeatEntry>>(plan)) return error("lobby_size");
  const auto& seats = std::get<std::vector<SeatEntry>>(plan);
  // The leader's own flag is included.
  if (!std::all_of(lobby.members.begin(), lobby.members.end(), [](const LobbyMember& m) { return m.ready; })) {
    return error("not_ready");
  }
  if (!port_allowed(service, lobby.mode, request.port)) return error("bad_room");
  // Spacing is measured from the last start that succeeded. The first start of a lobby has nothing
  // to wait for.
  if (lobby.last_start_ms && age(*lobby.last_start_ms, now.ms) < GO_SPACING_MS) return error("go_too_soon");
  const std::uint8_t mask = taken_seat_mask(seats);
  const auto size = static_cast<std::uint8_t>(seats.size());
  ++lobby.start_seq;
  lobby.last_start_ms = now.ms;
  const std::uint64_t until = now.unix + HOLD_SECONDS;
  const std::string pass =
      service.hold_secret ? hold_token(*service.hold_secret, lobby.code, request.port, size, mask, until) : std::string();
  for (std::size_t i = 0; i < lobby.members.size(); ++i) {
    // Everyone gets the same order except for the seat. It is stored per member because the leader
    // alone is answered now, while the others receive it in the view returned for their next
    // request.
    lobby.members[i].start_order = Go{lobby.start_seq, lobby.mode, request.port, size, mask, seats[i].seat, until, pass};
    lobby.members[i].start_order_ms = now.ms;
  }
  // The ready flags were needed for the check above, so they are cleared last, and another start
  // needs everyone to ready again.
  new_round(lobby);
  return view_reply(service, request.code, request.token, now.ms);
}

}  // namespace

// Builds the key for per-address limits, leaving out the port so that several clients behind one
// address share them. The leading byte, 0 for IPv4 and 1 for IPv6, keeps the two families apart.
SenderIp sender_ip(const network::Address& address) {
  SenderIp ip;
  if (address.is_ipv4()) {
    const auto& raw = reinterpret_cast<const sockaddr_in&>(address.storage).sin_addr;
    ip.bytes[0] = 0;
    std::memcpy(&ip.bytes[1], &raw, 4);
    ip.length = 5;
  } else if (address.is_ipv6()) {
    const auto& raw = reinterpret_cast<const sockaddr_in6&>(address.storage).sin6_addr;
    ip.bytes[0] = 1;
    std::memcpy(&ip.bytes[1], &raw, 16);
    ip.length = 17;
  }
  return ip;
}

std::size_t SenderIpHash::operator()(const SenderIp& ip) const {
  std::size_t hash = 1469598103934665603ull;
  // Only the bytes in use are mixed in, so whatever lies beyond the length cannot make equal
  // addresses hash differently.
  for (std::size_t i = 0; i < ip.length; ++i) hash = (hash ^ ip.bytes[i]) * 1099511628211ull;
  return hash;
}

LobbyService new_service(std::optional<SecretKey> hold_secret, bool dev_rooms) {
  LobbyService service;
  service.hold_secret = hold_secret;
  service.dev_rooms = dev_rooms;
  // The key is drawn anew for each service, so cookies handed out before a restart no longer match
  // and clients must ask again.
  network::secure_random(service.cookie_key);
  return service;
}

std::optional<Reply> serve_request(LobbyService& service, Now now, const SenderIp& ip, const Request& request) {
  return std::visit(
      [&](const auto& r) -> std::optional<Reply> {
        using R = std::decay_t<decltype(r)>;
        if constexpr (std::is_same_v<R, LobbyCreate>) return create(service, now, ip, r);
        if constexpr (std::is_same_v<R, LobbyJoin>) return join(service, now, ip, r);
        if constexpr (std::is_same_v<R, LobbyBeat>) return beat(service, now, r);
        if constexpr (std::is_same_v<R, LobbyMode>) return set_mode(service, now, r);
        if constexpr (std::is_same_v<R, LobbyKick>) return kick(service, now, r);
        if constexpr (std::is_same_v<R, LobbyGo>) return go(service, now, r);
        // Leaving is the one request with no answer, which gives the sender no confirmation.
        if constexpr (std::is_same_v<R, LobbyLeave>) {
          leave(service, r);
          return std::nullopt;
        }
      },
      request);
}

void sweep(LobbyService& service, std::uint64_t now_ms) {
  // The mark is never later than the true oldest time, so a young mark proves that nobody has
  // expired and the pass can be skipped. A mark that is too old merely costs one extra pass.
  if (age(service.oldest_seen_ms, now_ms) < MEMBER_SILENCE_MS) return;
  // Starts from now, so with no members left the next full pass waits a whole silence period.
  std::uint64_t oldest = now_ms;
  for (auto it = service.lobbies.begin(); it != service.lobbies.end();) {
    auto& members = it->second.members;
    std::erase_if(members, [&](const LobbyMember& m) { return age(m.last_seen_ms, now_ms) >= MEMBER_SILENCE_MS; });
    for (const LobbyMember& m : members) oldest = std::min(oldest, m.last_seen_ms);
    // Erasing returns the next entry, so the loop advances one way or the other without touching
    // an invalid iterator.
    it = members.empty() ? service.lobbies.erase(it) : std::next(it);
  }
  service.oldest_seen_ms = oldest;
}

// Builds what one member may know. The token in the view is its own, and the others appear by
// name, ready flag and drone flag alone.
std::optional<LobbyView> view_for(const LobbyService& service, std::string_view code, std::string_view token,
                                  std::uint64_t now_ms) {
  const auto it = service.lobbies.find(std::string(code));
  if (it == service.lobbies.end()) return std::nullopt;
  const Lobby& lobby = it->second;
  const auto index = member_index(lobby, token);
  if (!index) return std::nullopt;
  const LobbyMember& self = lobby.members[*index];
  LobbyView view;
  view.code = lobby.code;
  view.token = self.token;
  view.you = *index;
  view.leader = 0;
  view.mode = lobby.mode;
  view.round = lobby.round;
  for (const LobbyMember& m : lobby.members) view.members.push_back(MemberView{m.name, m.ready, m.drone});
  // The order is repeated in every view until it is older than GO_SHOWN_MS, so a lost reply does
  // not make a member miss the start.
  if (self.start_order && age(self.start_order_ms, now_ms) <= GO_SHOWN_MS) view.go = self.start_order;
  return view;
}

// Returns nothing when the token belongs to the lobby, otherwise the refusal code. It changes no
// state, so admission can call it before charging the request budget, and a lapsed member passes
// until a sweep removes it.
std::optional<std::string> check_member(const LobbyService& service, std::string_view code, std::string_view token) {
  const auto it = service.lobbies.find(std::string(code));
  if (it == service.lobbies.end()) return std::string("lobby_unknown");
  if (member_index(it->second, token)) return std::nullopt;
  return std::string(was_kicked(it->second, token) ? "lobby_kicked" : "lobby_unknown");
}

// Recognises a repeated create or join by address and nonce, so a resend returns the same
// membership instead of adding a second one. All lobbies are searched, whatever code the request
// names. A request without a nonce is never treated as a repeat.
std::optional<MemberRef> find_retry(const LobbyService& service, const SenderIp& ip, std::string_view nonce) {
  if (nonce.empty()) return std::nullopt;
  // Cut to the same length as new_member stores, or a longer nonce would never match its own
  // entry.
  const std::string stored = first_chars(nonce, NONCE_CHARS);
  for (const auto& [code, lobby] : service.lobbies) {
    for (const LobbyMember& member : lobby.members) {
      if (member.ip == ip && member.nonce == stored) return MemberRef{code, member.token};
    }
  }
  return std::nullopt;
}

// Makes a member with a random 64-bit token, written as 16 hex digits, which later requests must
// present. The caller adds it to a lobby and lowers oldest_seen_ms to match.
LobbyMember new_member(std::string_view name, std::string_view nonce, const SenderIp& ip, std::uint64_t now_ms) {
  LobbyMember member;
  member.token = hex16(network::secure_random_u64());
  member.nonce = first_chars(nonce, NONCE_CHARS);
  member.name = network_deathmatch::sanitize_name(name);
  // Tested after cleaning, so a name with nothing usable in it gets the default as well as an
  // empty one.
  if (member.name.empty()) member.name = DEFAULT_NAME;
  member.last_seen_ms = now_ms;
  member.ip = ip;
  return member;
}

}  // namespace lobby
