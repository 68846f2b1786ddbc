#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace queue {

using Key = std::vector<std::uint8_t>;

// The queue key from QUEUE_SECRET's text: none when absent or blank; after trimming, exactly 64
// hexadecimal digits give the 32 bytes they spell, any other text gives its own bytes.
std::optional<Key> key_from_hex(const std::optional<std::string>& text);

// The matchmaker's development key (a build setting), used only when QUEUE_SECRET gives no key.
Key development_key();

}  // namespace queue
