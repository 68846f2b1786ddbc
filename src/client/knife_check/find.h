#pragma once

#include <span>
#include <string_view>

#include "base/report_json/json.h"

namespace knife_check {

// The first still entry whose "file" is the string `name` followed by ".png"; null when none is (an
// entry that is no object, or has no such text, never matches).
const report_json::Value* find_still_entry(std::span<const report_json::Value> entries, std::string_view name);

}  // namespace knife_check
