/*
 * Finds a still's report entry by name in one linear pass, stepping over values of the wrong shape
 * instead of failing on them.
 */
#include "client/knife_check/find.h"

#include <string>
#include <variant>

namespace knife_check {

namespace {

constexpr std::string_view STILL_SUFFIX = ".png";

}  // namespace

const report_json::Value* find_still_entry(std::span<const report_json::Value> entries, std::string_view name) {
  for (const report_json::Value& entry : entries) {
    const auto* object = std::get_if<report_json::Object>(&entry.v);
    if (!object) continue;
    const auto file = object->find("file");
    if (file == object->end()) continue;
    const auto* text = std::get_if<std::string>(&file->second.v);
    // The length test demands an exact name: "04" does not match "04-knife-held.png".
    if (text && text->size() == name.size() + STILL_SUFFIX.size() && text->starts_with(name) && text->ends_with(STILL_SUFFIX))
      return &entry;
  }
  return nullptr;
}

}  // namespace knife_check
