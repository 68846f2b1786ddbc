#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/report_json/json.h"

// The smoke, menu and survival reports: the one report writer's text in a file of the run's name.
namespace smoke {

// Writes the report; the system's error text when it cannot.
std::optional<std::string> try_write_report(const std::filesystem::path& path, const report_json::Value& report);
// Writes the report; a failed write ends the program with the option's report message.
void write_report_file(const std::filesystem::path& dir, std::string_view file, const report_json::Value& report,
                       std::string_view option);

}  // namespace smoke
