#pragma once

// A binary glTF fixture taken apart, changed and packed again, for the tests of what a file may say.

#include <cstdint>
#include <cstring>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace test {

using Bytes = std::vector<std::uint8_t>;

inline std::uint32_t u32(const Bytes& b, std::size_t at) {
  std::uint32_t v;
  std::memcpy(&v, b.data() + at, 4);
  return v;
}
inline void put(Bytes& b, std::uint32_t v) {
  const auto* p = reinterpret_cast<const std::uint8_t*>(&v);
  b.insert(b.end(), p, p + 4);
}

// The fixture with its document and binary buffer changed by `change`, packed again.
inline Bytes rewritten(std::span<const std::uint8_t> file, const std::function<void(nlohmann::json&, Bytes&)>& change) {
  const Bytes in(file.begin(), file.end());
  const std::uint32_t json_length = u32(in, 12);
  nlohmann::json doc = nlohmann::json::parse(in.begin() + 20, in.begin() + 20 + json_length);
  const std::size_t bin_at = 20 + json_length;
  Bytes bin(in.begin() + static_cast<std::ptrdiff_t>(bin_at + 8), in.begin() + static_cast<std::ptrdiff_t>(bin_at + 8 + u32(in, bin_at)));
  change(doc, bin);
  std::string json = doc.dump();
  while (json.size() % 4) json.push_back(' ');
  Bytes out;
  put(out, 0x46546C67);
  put(out, 2);
  put(out, static_cast<std::uint32_t>(12 + 8 + json.size() + 8 + bin.size()));
  put(out, static_cast<std::uint32_t>(json.size()));
  put(out, 0x4E4F534A);
  out.insert(out.end(), json.begin(), json.end());
  put(out, static_cast<std::uint32_t>(bin.size()));
  put(out, 0x004E4942);
  out.insert(out.end(), bin.begin(), bin.end());
  return out;
}

}  // namespace test
