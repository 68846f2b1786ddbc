#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "proto/wire/value.h"

// The registry service's client transport: one blocking HTTP/1.1 POST per TCP connection to a service
// on the same machine, a JSON object out, a JSON document back. Every failure is an error text.
namespace registry {

struct Endpoint {
  std::string host;  // "127.0.0.1", "::1" or localhost in any letter case, as written
  std::string path;  // base path, beginning with "/"
  std::uint16_t port = 0;
};

// The client settings; REGISTRY_KEY is sent in every request and never printed.
struct Registry {
  Endpoint endpoint;
  std::string key;

  // Both REGISTRY_URL and REGISTRY_KEY set and acceptable, else none (silently).
  static std::optional<Registry> from_env();
};

// The rules of from_env for given texts.
std::optional<Registry> settings_from(std::string_view url, std::string_view key);
std::optional<Endpoint> parse_endpoint(std::string_view url);

struct Reply {
  std::uint16_t status = 0;
  wire::Value body;  // null for an empty body
};

template <class T>
using Outcome = std::variant<T, std::string>;

// The request target for an operation's path under the base path.
std::string request_target(const Endpoint& endpoint, std::string_view path);
// The whole request as it goes on the wire.
std::string request_bytes(const Registry& registry, std::string_view path, std::string_view body);

Outcome<Reply> post(const Registry& registry, std::string_view path, const wire::Value& body,
                    std::chrono::milliseconds timeout);

// Reads everything up to the peer's close from a connected socket; (status, body bytes) or an error.
Outcome<std::pair<std::uint16_t, std::string>> read_response(int fd);
// The parsing half of read_response, over the bytes received.
Outcome<std::pair<std::uint16_t, std::string>> parse_response(std::string_view bytes);

inline constexpr std::size_t MAX_RESPONSE_BYTES = 65536;

}  // namespace registry
