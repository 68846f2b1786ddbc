#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Where the decision service listens. Only the loopback interface is accepted: the service runs on the
// same machine, and the bearer secret must never leave it.
namespace dask {

struct Endpoint {
  std::string host;  // "127.0.0.1", "::1" or localhost in any letter case, as written (no brackets)
  std::uint16_t port = 0;
  std::string path = "/";  // begins with "/"; query text kept

  bool operator==(const Endpoint&) const = default;
};

std::optional<Endpoint> parse_loopback_url(std::string_view url);

// Non-empty, no byte below 32 and no byte 127 (spaces and bytes of 128 and above are allowed).
bool secret_usable(std::string_view secret);

// The URL passes the loopback rule and the secret is usable: the broker will be started.
bool config_usable(std::string_view url, std::string_view secret);

// The Host header value: the host as written, a colon and the port; the IPv6 loopback in brackets.
std::string host_header(const Endpoint& endpoint);

}  // namespace dask
