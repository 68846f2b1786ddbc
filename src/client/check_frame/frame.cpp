/*
 * Gives check runs a shared start, still queue and report writer. install_dir runs first: it
 * resolves the option, makes the directory, removes the old report and switches on the check
 * clock. During the run queue_check_shot clears an old file before asking for the new one, and
 * stills_on_disk can be polled with the names it recorded. write_report comes last. Failures to
 * clear or write a file end the process here, so callers get no error code to handle.
 */
#include "client/check_frame/frame.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <system_error>

#include "base/fatal/fatal.h"

namespace check_frame {

namespace {

constexpr std::string_view RENDERER_PREFIX = "native ";
constexpr std::string_view RENDERER_SUFFIX = "; deterministic 60 Hz frame time";
constexpr std::string_view SOFTWARE_RASTERISER = "llvmpipe";
constexpr std::string_view CPU_DEVICE = "Cpu";
constexpr std::string_view OTHER_DEVICE = "Other";
constexpr std::string_view ADAPTER_SEPARATOR = " / ";

// Strips leading dashes only: "--some-check" becomes "some-check".
std::string_view word_of(std::string_view option) {
  while (option.starts_with('-')) option.remove_prefix(1);
  return option;
}

}  // namespace

DirArg read_output_dir(const std::vector<std::string>& args, std::string_view option) {
  // The scan starts past args[0], and the first match decides; a later repeat of the option is not
  // looked at.
  for (std::size_t i = 1; i < args.size(); ++i) {
    if (args[i] != option) continue;
    if (i + 1 == args.size()) return Missing{requires_message(option)};
    const std::string& next = args[i + 1];
    if (next.size() >= 2 && next.starts_with("--")) return Missing{requires_message(option)};
    return std::filesystem::path(next);
  }
  return Absent{};
}

std::string requires_message(std::string_view option) {
  return std::string(option) + " requires an output directory";
}

std::string directory_message(std::string_view option) {
  return "Cannot create " + std::string(word_of(option)) + " directory";
}

std::string report_message(std::string_view option) { return "Cannot write " + std::string(word_of(option)) + " report"; }

std::optional<std::filesystem::path> install_dir(ecs::App& app, const std::vector<std::string>& args,
                                                 std::string_view option) {
  const DirArg read = read_output_dir(args, option);
  if (std::holds_alternative<Absent>(read)) return std::nullopt;
  // The std::get below relies on this call not returning, as a Missing result holds no path.
  if (const Missing* missing = std::get_if<Missing>(&read)) fatal::end(missing->message);
  const std::filesystem::path& dir = std::get<std::filesystem::path>(read);
  // An empty argument names the current directory, which exists.
  if (!dir.empty()) {
    std::error_code error;
    std::filesystem::create_directories(dir, error);
    if (error) fatal::end(directory_message(option), error.message());
  }
  // Done at the start, so a report found after the run was not left by an earlier one.
  clear_old_still(dir / REPORT_FILE, option);
  use_check_frames(app);
  return dir;
}

void use_check_frames(ecs::App& app) {
  app.insert_resource(ecs::TimeUpdateStrategy::manual_duration(ecs::CHECK_FRAME_TIME));
  app.insert_resource(engine::PixelFrames{true});
}

void clear_old_still(const std::filesystem::path& path, std::string_view tag) {
  std::error_code error;
  // symlink_status does not follow links, so a link is judged and removed itself, not its target.
  // The not_found test comes before the error test because a missing file may also set the error.
  const std::filesystem::file_status status = std::filesystem::symlink_status(path, error);
  if (status.type() == std::filesystem::file_type::not_found) return;
  // Only a file goes: a folder of that name is no old still.
  if (!error && status.type() == std::filesystem::file_type::directory) error = std::make_error_code(std::errc::is_a_directory);
  else if (!error) std::filesystem::remove(path, error);
  if (!error) return;
  std::fflush(stdout);
  std::fprintf(stderr, "%.*s: cannot clear the old %s for its new still: %s\n", static_cast<int>(tag.size()), tag.data(),
               path.string().c_str(), error.message().c_str());
  std::fflush(stderr);
  // Mid-frame, with the engine's threads running: no destructors, as for the fatal path.
  std::_Exit(1);
}

void queue_check_shot(engine::Screenshots& shots, const std::filesystem::path& dir, std::string_view name,
                      std::string_view tag, std::vector<std::string>& taken) {
  const std::filesystem::path path = dir / name;
  // The clear has to precede the request: otherwise an old file could satisfy stills_on_disk
  // before the new picture is written.
  clear_old_still(path, tag);
  shots.requested.push_back(path);
  taken.emplace_back(name);
}

bool stills_on_disk(const std::filesystem::path& dir, const std::vector<std::string>& names) {
  // An empty list gives true, so a caller that needs stills has to check the count too.
  for (const std::string& name : names) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(dir / name, error)) return false;
  }
  return true;
}

void write_report(const std::filesystem::path& dir, const report_json::Value& report, std::string_view option) {
  const std::filesystem::path path = dir / REPORT_FILE;
  const std::string text = report_json::write(report);
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  if (file) file.write(text.data(), static_cast<std::streamsize>(text.size()));
  // Closing here flushes the buffer while the stream state can still be tested; the destructor
  // would drop a late write error.
  if (file) file.close();
  if (!file) fatal::end(report_message(option), std::error_code(errno, std::generic_category()).message());
}

std::string renderer_text(const render::AdapterInfo& adapter) {
  return std::string(RENDERER_PREFIX) + adapter.name + std::string(RENDERER_SUFFIX);
}

std::string_view device_type(const render::AdapterInfo& adapter) {
  // A substring match, since the renderer string can carry more than the rasteriser's name.
  return adapter.name.find(SOFTWARE_RASTERISER) != std::string::npos ? CPU_DEVICE : OTHER_DEVICE;
}

std::string adapter_text(const render::AdapterInfo& adapter) {
  return adapter.name + std::string(ADAPTER_SEPARATOR) + std::string(BACKEND) + std::string(ADAPTER_SEPARATOR) +
         std::string(device_type(adapter));
}

report_json::Value adapter_value(const render::AdapterInfo& adapter) {
  report_json::Object o;
  o["name"] = adapter.name;
  o["backend"] = BACKEND;
  o["device_type"] = device_type(adapter);
  o["vendor"] = adapter.vendor;
  o["version"] = adapter.version;
  return o;
}

}  // namespace check_frame
