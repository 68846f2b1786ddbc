#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "client/preferences/stored.h"
#include "client/preferences/unlocks.h"

namespace preferences {

// Unlock names this build does not know, per list in UnlockList order; carried along and written back.
using ExtraUnlocks = std::array<std::vector<std::string>, UNLOCK_LIST_COUNT>;

// The preferences document of a normalised record: all keys, every time.
nlohmann::json to_document(const StoredSettings& settings, const ExtraUnlocks& extra);

// Reads a document key by key into a record that starts from the defaults. Missing, mistyped and
// out-of-range values give their defaults or clamps; the result still needs sanitize.
StoredSettings read_document(const nlohmann::json& document);

// The file layout: two-space indented JSON, keys in byte order, numbers in their shortest round-trip
// form ("1600.0", "0.3499999940395355"), one final line feed. None when a text is not valid UTF-8.
std::optional<std::string> json_text(const nlohmann::json& value);

}  // namespace preferences
