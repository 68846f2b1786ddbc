/*
 * Turns the configured service URL into a host, port and path, and refuses any URL that does not
 * spell out a loopback host in plain http form. This is text work only: no name is resolved, so
 * the verdict rests on the spelling of the host. The secret is checked apart from the URL, and
 * config_usable joins both checks. host_header later puts back the brackets that the parser
 * strips.
 */
#include "bots/dask/endpoint.h"

#include <algorithm>
#include <cctype>

namespace dask {

namespace {

constexpr std::string_view SCHEME = "http://";

// Spaces and control bytes must fail here, because the path is later copied unescaped into the
// request line.
bool plain_ascii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) {
    const auto b = static_cast<unsigned char>(c);
    return b > 32 && b < 127;
  });
}

// Decimal 1..65535 with one optional leading "+"; leading zeros allowed.
std::optional<std::uint16_t> parse_port(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint32_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint32_t>(c - '0');
    // Tested after each digit, so value is at most 655359 when refused and a long run of digits
    // cannot wrap 32 bits.
    if (value > 65535) return std::nullopt;
  }
  if (value == 0) return std::nullopt;
  return static_cast<std::uint16_t>(value);
}

bool loopback_host(std::string_view host) {
  if (host == "127.0.0.1" || host == "::1") return true;
  constexpr std::string_view LOCALHOST = "localhost";
  return host.size() == LOCALHOST.size() &&
         std::equal(host.begin(), host.end(), LOCALHOST.begin(),
                    [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
}

}  // namespace

std::optional<Endpoint> parse_loopback_url(std::string_view url) {
  if (!plain_ascii(url) || !url.starts_with(SCHEME)) return std::nullopt;
  const std::string_view rest = url.substr(SCHEME.size());
  const std::size_t slash = rest.find('/');
  const std::string_view authority = rest.substr(0, slash);
  const std::string_view path = slash == std::string_view::npos ? std::string_view("/") : rest.substr(slash);
  if (authority.empty()) return std::nullopt;

  std::string_view host;
  std::string_view port;
  if (authority.front() == '[') {
    const std::size_t close = authority.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    host = authority.substr(1, close - 1);
    const std::string_view after = authority.substr(close + 1);
    // The port is mandatory, so "[::1]" and "[::1]:" are both refused.
    if (after.size() < 2 || after.front() != ':') return std::nullopt;
    port = after.substr(1);
  } else {
    const std::size_t colon = authority.rfind(':');
    if (colon == std::string_view::npos) return std::nullopt;
    host = authority.substr(0, colon);
    port = authority.substr(colon + 1);
  }
  const auto port_number = parse_port(port);
  if (!port_number || !loopback_host(host)) return std::nullopt;
  return Endpoint{std::string(host), *port_number, std::string(path)};
}

bool secret_usable(std::string_view secret) {
  return !secret.empty() && std::none_of(secret.begin(), secret.end(), [](char c) {
    const auto b = static_cast<unsigned char>(c);
    return b < 32 || b == 127;
  });
}

bool config_usable(std::string_view url, std::string_view secret) {
  return parse_loopback_url(url).has_value() && secret_usable(secret);
}

std::string host_header(const Endpoint& endpoint) {
  const std::string port = std::to_string(endpoint.port);
  if (endpoint.host.find(':') != std::string::npos) return "[" + endpoint.host + "]:" + port;
  return endpoint.host + ":" + port;
}

}  // namespace dask
