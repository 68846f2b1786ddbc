#pragma once

#include <optional>
#include <string>
#include <string_view>

// The lobby service run mode: one blocking UDP socket on the calling thread, one datagram at a time.
namespace lobby {

// Binds "PORT" (on every IPv4 address) or "HOST:PORT" and serves until SIGINT or SIGTERM: then the
// datagram in hand is answered, "lobby service stopped" is written and none is returned. Otherwise the
// error that kept it from starting.
std::optional<std::string> run_service(std::string_view address, bool dev_rooms);

// The bind address of the option's value: unchanged when it holds a colon, else "0.0.0.0:" and the port.
std::string bind_address(std::string_view value);

}  // namespace lobby
