#include "server/lobby/admission.h"

#include <cstring>

namespace lobby {

namespace {

constexpr std::size_t COOKIE_DIGITS = 32;

// The request budget's key of a sender address: "a", the address bytes and the port.
std::string address_key(const network::Address& sender) {
  const SenderIp ip = sender_ip(sender);
  std::string key(1, 'a');
  key.append(reinterpret_cast<const char*>(ip.bytes.data()), ip.length);
  const std::uint16_t port = sender.port();
  key += static_cast<char>(port >> 8);
  key += static_cast<char>(port & 0xFF);
  return key;
}

std::string token_key(std::string_view token) {
  std::string key(1, 't');
  key += token;
  return key;
}

// Answers made without touching a lobby (cookies and pre-check refusals) are capped per sender IP and
// across all senders, so the service reflects little at a forged source.
bool reply_allowed(LobbyService& service, const SenderIp& ip, std::uint64_t second) {
  if (!within_budget(service.reply_budget, ip, second, REPLIES_PER_IP_SECOND)) return false;
  SecondCount& global = service.global_replies;
  if (global.second == second) {
    ++global.count;
  } else {
    global = {second, 1};
  }
  return global.count <= REPLIES_PER_SECOND;
}

std::optional<std::string> fitting(const Reply& reply, std::size_t datagram_size) {
  std::string text = write_reply(reply);
  if (text.size() > datagram_size) return std::nullopt;
  return text;
}

template <class Opening>
std::optional<Reply> admit_opening(LobbyService& service, Now now, const network::Address& sender,
                                   const Opening& request, const Request& whole) {
  const std::uint64_t second = now.ms / 1000;
  const SenderIp ip = sender_ip(sender);
  // The rule of network::check_hello_cookie (this window's cookie or the last one's), keeping this
  // window's cookie for the answer: a flood of wrong cookies costs two digests each, an empty one one.
  const std::uint64_t window = now.unix / network::COOKIE_WINDOW_SECONDS;
  if (request.cookie.size() != COOKIE_DIGITS) {
    if (!reply_allowed(service, ip, second)) return std::nullopt;
    return LobbyCookie{network::hello_cookie(service.cookie_key, sender, window)};
  }
  auto [current, previous] = network::hello_cookie_pair(service.cookie_key, sender, window);
  const bool matches_current = network::ct_equal(request.cookie, current);
  const bool matches_previous = network::ct_equal(request.cookie, previous);
  if (!matches_current && !matches_previous) {
    if (!reply_allowed(service, ip, second)) return std::nullopt;
    return LobbyCookie{std::move(current)};
  }
  if (!within_budget(service.request_budget, address_key(sender), second, REQUESTS_PER_SECOND)) return std::nullopt;
  return serve_request(service, now, ip, whole);
}

template <class Member>
std::optional<Reply> admit_member(LobbyService& service, Now now, const network::Address& sender,
                                  const Member& request, const Request& whole) {
  const std::uint64_t second = now.ms / 1000;
  const SenderIp ip = sender_ip(sender);
  if (auto refusal = check_member(service, request.code, request.token)) {
    if constexpr (std::is_same_v<Member, LobbyLeave>) return std::nullopt;
    if (!reply_allowed(service, ip, second)) return std::nullopt;
    return Error{std::move(*refusal)};
  }
  if (!within_budget(service.request_budget, token_key(request.token), second, REQUESTS_PER_SECOND)) return std::nullopt;
  return serve_request(service, now, ip, whole);
}

}  // namespace

std::optional<std::string> handle_datagram(LobbyService& service, Now now, const network::Address& sender,
                                           std::string_view datagram) {
  if (datagram.size() < REQUEST_BYTES) return std::nullopt;
  auto request = read_request(datagram);
  if (!request) return std::nullopt;
  const std::optional<Reply> reply = std::visit(
      [&](const auto& r) -> std::optional<Reply> {
        using R = std::decay_t<decltype(r)>;
        if constexpr (std::is_same_v<R, LobbyCreate> || std::is_same_v<R, LobbyJoin>) {
          return admit_opening(service, now, sender, r, *request);
        } else {
          return admit_member(service, now, sender, r, *request);
        }
      },
      *request);
  if (!reply) return std::nullopt;
  return fitting(*reply, datagram.size());
}

}  // namespace lobby
