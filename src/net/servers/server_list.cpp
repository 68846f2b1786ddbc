/*
 * Turns a JSON file into the list of servers the client knows, checking each element on its own so
 * that a bad entry costs only itself. Loading finds the file beside the executable, reads it
 * whole, parses it without exceptions and passes each array element through the field checks. A
 * failure to find, read or parse the file ends in the same built-in list, so callers can count on
 * at least one entry and on index 0.
 */
#include "net/servers/server_list.h"

#include <fstream>
#include <iterator>
#include <limits>
#include <nlohmann/json.hpp>

#include "base/posix/env.h"

#ifndef VANTOR_DEFAULT_SERVER_HOST
#error "the build sets VANTOR_DEFAULT_SERVER_HOST"
#endif

namespace servers {

namespace {

constexpr std::string_view FALLBACK_NAME = "Vantor Room 1";
constexpr std::uint16_t FALLBACK_PORT = 7777;

std::optional<std::string> read_file(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  // The extra parentheses keep this from being read as a function declaration.
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return text;
}

std::optional<std::string> non_empty_text(const nlohmann::json& object, const char* key) {
  const auto it = object.find(key);
  if (it == object.end() || !it->is_string()) return std::nullopt;
  std::string text = it->get<std::string>();
  if (text.empty()) return std::nullopt;
  return text;
}

std::optional<std::uint16_t> port_of(const nlohmann::json& object) {
  const auto it = object.find("port");
  if (it == object.end()) return std::nullopt;
  // Only integers: fractions and texts are refused, and so are numbers outside 1..65535.
  if (it->is_number_unsigned()) {
    const auto port = it->get<std::uint64_t>();
    // The range is checked in 64 bits before narrowing: 65537 cast first would become 1 and pass.
    if (port >= 1 && port <= std::numeric_limits<std::uint16_t>::max()) return static_cast<std::uint16_t>(port);
  }
  return std::nullopt;
}

// A ladder port decides its pyramid; any other port takes the entry's "mode".
std::optional<Pyramid> pyramid_of_entry(std::uint16_t port, std::optional<Pyramid> mode) {
  for (const Pyramid p : ladder::ALL_PYRAMIDS) {
    const auto top = ladder::floor_ports(p, ladder::TOP_FLOOR);
    // Both ends of the span count, and a pyramid without top-floor ports never matches.
    if (port >= ladder::pyramid(p).first_port && top && port <= top->second) return p;
  }
  return mode;
}

std::optional<ServerEntry> entry_of(const nlohmann::json& element) {
  if (!element.is_object()) return std::nullopt;
  ServerEntry entry;
  std::optional<std::string> name = non_empty_text(element, "name");
  std::optional<std::string> host = non_empty_text(element, "host");
  const std::optional<std::uint16_t> port = port_of(element);
  // One missing field drops the whole entry. The test for an absent host must come before front().
  if (!name || !host || host->front() == '-' || !port) return std::nullopt;
  // A missing or non-text mode is no error: the entry stays, without a listed pyramid.
  if (const auto mode = element.find("mode"); mode != element.end() && mode->is_string()) {
    entry.mode = ladder::parse_pyramid(mode->get<std::string>());
  }
  // The client has no payload ladder rooms in its browser.
  if (pyramid_of_entry(*port, entry.mode) == Pyramid::Crossload) return std::nullopt;
  entry.name = std::move(*name);
  entry.host = std::move(*host);
  entry.port = *port;
  return entry;
}

}  // namespace

std::string_view default_server_host() { return VANTOR_DEFAULT_SERVER_HOST; }

ServerList fallback_server_list() {
  return ServerList{{ServerEntry{std::string(FALLBACK_NAME), VANTOR_DEFAULT_SERVER_HOST, FALLBACK_PORT, std::nullopt}}, 0};
}

ServerList read_server_list(const std::filesystem::path& file) {
  const std::optional<std::string> text = read_file(file);
  // An embedded NUL would end the parser's input early and hide what follows it.
  if (!text || text->find('\0') != std::string::npos) return fallback_server_list();
  // With the last argument false, malformed text yields a discarded value instead of an exception.
  const nlohmann::json document = nlohmann::json::parse(*text, nullptr, false);
  if (document.is_discarded() || !document.is_array()) return fallback_server_list();
  ServerList list;
  for (const nlohmann::json& element : document) {
    if (std::optional<ServerEntry> entry = entry_of(element)) list.entries.push_back(std::move(*entry));
  }
  // An array whose entries were all refused counts as no list, so selected = 0 stays a valid
  // index.
  if (list.entries.empty()) return fallback_server_list();
  return list;
}

ServerList load_server_list() {
  const std::optional<std::filesystem::path> exe = posix::executable_path();
  if (!exe || !exe->has_parent_path()) return fallback_server_list();
  return read_server_list(exe->parent_path() / SERVER_LIST_FILE);
}

}  // namespace servers
