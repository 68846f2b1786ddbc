#pragma once

#include <string>

namespace hunt_room {

// The service's answer: the first legal action of the question, no target.
inline std::string first_legal(const std::string& body) {
  const std::string key = "\"legal_actions\":[\"";
  const std::size_t at = body.find(key);
  if (at == std::string::npos) return "{}";
  const std::size_t start = at + key.size();
  const std::string action = body.substr(start, body.find('"', start) - start);
  return R"({"answers":{"action":{"choice":")" + action + R"(","confidence":0.9}}})";
}

}  // namespace hunt_room
