#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "net/queue/key.h"

// The matchmaker run mode: one UDP socket on the calling thread, one datagram at a time; the registry
// checks of joins run on the "registry-queue" worker and are answered when it is done.
namespace matchmaker {

// Binds HOST:PORT and serves until SIGINT or SIGTERM: then the datagram in hand is answered, "queue
// matchmaker stopped" is written and none is returned. Otherwise the error that ended it (bind, socket
// option or receive). With `dev_rooms` rooms of the development range report beside the ladder's.
std::optional<std::string> run(std::string_view address, const queue::Key& key, bool dev_rooms);

}  // namespace matchmaker
