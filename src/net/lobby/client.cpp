/*
 * Keeps one lobby membership alive over a UDP socket, driven by repeated calls to poll. Opening
 * sends a create or join request and holds it as pending until a lobby view answers it. From then
 * on the view supplies the code and token for later messages, and regular beats repeat the ready
 * and drone flags. Replies update this state and queue events, which poll hands out one per call.
 * Once neither view nor pending is set, nothing more is sent.
 */
#include "net/lobby/client.h"

#include <array>
#include <cstdio>

#include "base/posix/env.h"
#include "proto/lobby/codes.h"

namespace lobby {

namespace {

// Paces both the repeats of a pending request and the beats.
constexpr double RESEND_SECONDS = 1.0;
constexpr double LOST_SECONDS = 6.0;
constexpr std::string_view NO_ADDRESS = "no lobby address";

// Refusals that leave the lobby as it was; any other ends it on the client.
constexpr std::array<std::string_view, 6> SOFT_REFUSALS = {"bad_room",   "not_ready",   "not_leader",
                                                           "lobby_size", "go_too_soon", "kick_stale"};

std::string fresh_nonce() {
  // Sixteen hex digits and the terminating null.
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(network::secure_random_u64()));
  return text;
}

bool soft(std::string_view code) {
  for (const std::string_view s : SOFT_REFUSALS) {
    if (s == code) return true;
  }
  return false;
}

Start start_of(const LobbyView& view, const Go& order) {
  Start start{view.code, std::nullopt, order.pass, order.port, order.size, order.seats, order.until, order.mode};
  if (order.seat) {
    std::string party;
    // Even seats get the lobby's own code and odd seats the one next_code derives from it, so the
    // two sides carry separate party codes: seat 2 uses the first, seat 3 the second.
    if (order.mode == wire::LobbyMode::TwoVsTwo) party = *order.seat % 2 == 0 ? view.code : next_code(view.code);
    start.seat = StartSeat{*order.seat, std::move(party)};
  }
  return start;
}

}  // namespace

std::string lobby_host() {
  const auto value = posix::env_var("VANTOR_LOBBY");
  // A variable that is set but empty falls back to the built-in host.
  if (value && !value->empty()) return *value;
  return VANTOR_LOBBY_HOST;
}

network::NetResult<network::Address> resolve_address(std::string_view host) {
  std::string text(host);
  // A bare IPv6 literal takes brackets before its port.
  if (text.find(':') != std::string::npos && text.front() != '[') text = "[" + text + "]";
  auto resolved = network::resolve(text + ":" + std::to_string(LOBBY_PORT));
  const auto no_address = network::NetError{std::make_error_code(std::errc::invalid_argument), std::string(NO_ADDRESS)};
  if (!network::ok(resolved)) return no_address;
  const auto& addresses = std::get<0>(resolved);
  // The first IPv4 address wins; without one, the first address of any family is used.
  for (const network::Address& address : addresses) {
    if (address.is_ipv4()) return address;
  }
  if (addresses.empty()) return no_address;
  return addresses.front();
}

network::NetResult<LobbyClient> LobbyClient::create(const network::Address& lobby_address, std::string_view name) {
  return open(lobby_address, LobbyCreate{std::string(name), "", fresh_nonce(), std::string(CLIENT_BUILD), ""});
}

network::NetResult<LobbyClient> LobbyClient::join(const network::Address& lobby_address, std::string_view code,
                                                  std::string_view name) {
  return open(lobby_address,
              LobbyJoin{std::string(code), std::string(name), "", fresh_nonce(), std::string(CLIENT_BUILD), ""});
}

network::NetResult<LobbyClient> LobbyClient::open(const network::Address& lobby_address, Request first) {
  auto socket = network::open_udp_any(lobby_address.family());
  if (!network::ok(socket)) return std::get<network::NetError>(std::move(socket));
  LobbyClient client;
  client.socket = std::get<0>(std::move(socket));
  // Needed because poll reads until receive has nothing left, which would stall on a blocking
  // socket.
  if (const std::error_code error = network::set_non_blocking(client.socket)) return network::NetError{error, {}};
  client.lobby_address = lobby_address;
  client.last_send = network::monotonic_now();
  // Starting the silence timer here gives the server the full LOST_SECONDS to answer the first
  // request.
  client.last_receive = client.last_send;
  client.pending = std::move(first);
  client.send(*client.pending);
  return client;
}

void LobbyClient::send(const Request& request) const { network::send_text(socket, lobby_address, write_request(request)); }

void LobbyClient::beat_at(const network::Instant& now) {
  if (!view) return;
  send(LobbyBeat{view->code, view->token, view->round, ready, drone, ""});
  last_send = now;
}

void LobbyClient::beat() { beat_at(network::monotonic_now()); }

void LobbyClient::set_mode(wire::LobbyMode mode) {
  // Sent once, without becoming pending, so poll does not repeat it; go and kick work the same
  // way.
  if (view) send(LobbyMode{view->code, view->token, mode, ""});
}

void LobbyClient::go(std::uint16_t port) {
  if (view) send(LobbyGo{view->code, view->token, port, ""});
}

void LobbyClient::kick(std::uint64_t member) {
  if (view) send(LobbyKick{view->code, view->token, view->round, member, ""});
}

void LobbyClient::leave() {
  if (view) {
    send(LobbyLeave{view->code, view->token, ""});
    view.reset();
  }
  // Clearing the request as well stops poll from resending it and makes take_reply ignore late
  // answers.
  pending.reset();
}

void LobbyClient::set_ready(bool flag) {
  // Stored even while no lobby is held; the beat is skipped then, and a later one carries the
  // flag.
  ready = flag;
  beat();
}

void LobbyClient::set_drone(bool flag) {
  drone = flag;
  beat();
}

void LobbyClient::take_reply(const Reply& reply, const network::Instant& now) {
  // A client that holds no lobby and opens none (it left, or was closed) takes no late replies.
  if (!view && !pending) return;
  if (const auto* refusal = std::get_if<Error>(&reply)) {
    // A soft code is only a notice while a lobby is held. In answer to a pending request the same
    // code closes the client.
    if (view && soft(refusal->code)) {
      events.push_back(Notice{refusal->code});
      return;
    }
    view.reset();
    pending.reset();
    events.push_back(Closed{refusal->code});
    return;
  }
  if (const auto* cookie = std::get_if<LobbyCookie>(&reply)) {
    if (!pending) return;
    std::visit(
        [&](auto& request) {
          // Request types without a cookie field are left unchanged by the compile-time check.
          if constexpr (requires { request.cookie; }) request.cookie = cookie->cookie;
        },
        *pending);
    send(*pending);
    last_send = now;
    return;
  }
  const LobbyView& next = std::get<LobbyView>(reply);
  pending.reset();
  const bool had_view = view.has_value();
  // Readiness belongs to a single round, so a new round number clears it before the comparison
  // below.
  if (had_view && view->round != next.round) ready = false;
  view = next;
  const bool shown_ready = next.you < next.members.size() && next.members[next.you].ready;
  // The server's view lacks the ready flag set here, perhaps because a beat was lost, so it is
  // repeated at once.
  if (ready && !shown_ready) beat_at(now);
  if (!next.go) return;
  // An order already present in the first view is only remembered, not started. Later views start
  // a match once per new seq, however often the same order is repeated.
  if (!had_view) {
    last_start = next.go->seq;
  } else if (!last_start || *last_start != next.go->seq) {
    last_start = next.go->seq;
    events.push_back(start_of(next, *next.go));
  }
}

LobbyEvent LobbyClient::poll(const network::Instant& now) {
  const std::size_t queued_before = events.size();
  std::array<char, RECEIVE_BUFFER_BYTES> buffer{};
  while (const auto got = network::receive(socket, buffer)) {
    // Datagrams from other senders are dropped before parsing and do not count as a sign of life;
    // unreadable replies do not either.
    if (!(got->from == lobby_address)) continue;
    const auto reply = read_reply(std::string_view(buffer.data(), got->length));
    if (!reply) continue;
    last_receive = now;
    take_reply(*reply, now);
  }
  if (pending && network::seconds_between(last_send, now) >= RESEND_SECONDS) {
    send(*pending);
    last_send = now;
  }
  if (view && network::seconds_between(last_send, now) >= RESEND_SECONDS) beat_at(now);
  // Silence is judged after the socket is drained, so replies that were already waiting reset the
  // timer first.
  if (events.size() == queued_before && (view || pending) &&
      network::seconds_between(last_receive, now) >= LOST_SECONDS) {
    view.reset();
    pending.reset();
    last_receive = now;
    events.push_back(Closed{"lobby_lost"});
  }
  if (events.empty()) return std::monostate{};
  LobbyEvent event = std::move(events.front());
  events.pop_front();
  return event;
}

}  // namespace lobby
