/*
 * Turns a report into text and replaces the file at a path with it, either handing the system's
 * error text back to the caller or ending the program with it.
 */
#include "client/smoke/report_file.h"

#include <cerrno>
#include <fstream>
#include <system_error>

#include "base/fatal/fatal.h"
#include "client/check_frame/frame.h"

namespace smoke {

std::optional<std::string> try_write_report(const std::filesystem::path& path, const report_json::Value& report) {
  const std::string text = report_json::write(report);
  errno = 0;
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  if (file) file.write(text.data(), static_cast<std::streamsize>(text.size()));
  // Closing flushes the buffer, so a full disk may show only here; the stream is therefore tested
  // again afterwards.
  if (file) file.close();
  if (file) return std::nullopt;
  // A stream can fail without setting errno; EIO then stands in, so a failure does not read as
  // success.
  return std::error_code(errno != 0 ? errno : EIO, std::generic_category()).message();
}

void write_report_file(const std::filesystem::path& dir, std::string_view file, const report_json::Value& report,
                       std::string_view option) {
  if (const std::optional<std::string> error = try_write_report(dir / file, report))
    fatal::end(check_frame::report_message(option), *error);
}

}  // namespace smoke
