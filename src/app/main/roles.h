#pragma once

#include <optional>
#include <string>

#include "app/main/launch.h"
#include "base/maps/catalogue.h"
#include "net/queue/key.h"

// One entry per role of the executable; each returns the process's exit status (1 when the role could
// not run: a service that stopped on an error, a room that answered no status).
namespace launch {

inline constexpr int ROLE_FAILED_EXIT_STATUS = 1;

int run_matchmaker(const std::string& address, const queue::Key& key, bool dev_rooms);
int run_lobby(const std::string& address, bool dev_rooms);
int run_dedicated_server(const std::string& value, std::optional<MapId> map);
int run_human_drone_server(const std::string& value, MapId map);
int run_status_query(const std::string& address);
int run_client(ClientStart start);

}  // namespace launch
