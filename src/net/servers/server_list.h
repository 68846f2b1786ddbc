#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/ladder/ladder.h"

namespace servers {

struct ServerEntry {
  std::string name;              // never empty
  std::string host;              // never empty, never begins with "-"
  std::uint16_t port = 0;        // 1..65535
  std::optional<Pyramid> mode;   // the file's "mode", as written
  bool operator==(const ServerEntry&) const = default;
};

// The servers the client knows, in file order; never empty.
struct ServerList {
  std::vector<ServerEntry> entries;
  std::size_t selected = 0;
};

inline constexpr std::string_view SERVER_LIST_FILE = "servers.json";

// Reads "servers.json" beside the executable; any problem gives the one built-in server. Prints nothing.
ServerList load_server_list();

// The same reading for a given file.
ServerList read_server_list(const std::filesystem::path& file);

// The build's default game host (the built-in server's, and the rooms' without their own address).
std::string_view default_server_host();

// The list of the built-in server alone.
ServerList fallback_server_list();

}  // namespace servers
