/*
 * Turns the capture options into a plan of stills and works through it frame by frame.
 * capture_from_args builds the plan; timed_capture then takes in the renderer's results, asks
 * step_capture what is due, and queues a screenshot or ends the run. `next` is both the index of
 * the coming moment and the number of stills requested so far. timed_capture has to run before
 * report_capture_failures, which empties the list of results it reads.
 */
#include "app/main/client_capture.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>
#include <system_error>

#include "base/fatal/fatal.h"
#include "client/check_frame/frame.h"

namespace client {

namespace {

std::string_view trim(std::string_view s) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

// A whole piece as a 32-bit decimal number (an optional leading '+' allowed).
std::optional<float> read_float(std::string_view s) {
  // from_chars accepts no leading '+', so one is dropped; "+-5" and "++5" keep theirs and fail to
  // parse.
  if (s.size() > 1 && s.front() == '+' && s[1] != '-' && s[1] != '+') s.remove_prefix(1);
  float value = 0.0f;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  // The number must fill the whole piece: "8s" stops at the 's' and is refused.
  if (ec != std::errc{} || end != s.data() + s.size() || s.empty()) return std::nullopt;
  return value;
}

}  // namespace

std::vector<float> capture_moments(const std::optional<std::string>& value) {
  std::vector<float> moments;
  if (value) {
    std::string_view rest = *value;
    for (;;) {
      const std::size_t comma = rest.find(',');
      // A moment that is not finite would never come, and the run would never end: it is skipped.
      if (const std::optional<float> m = read_float(trim(rest.substr(0, comma))); m && std::isfinite(*m))
        moments.push_back(*m);
      if (comma == std::string_view::npos) break;
      // A trailing comma leaves an empty piece, which the next pass skips: "8,x,11," gives 8 and
      // 11.
      rest.remove_prefix(comma + 1);
    }
  }
  if (moments.empty()) moments = default_capture_times();
  return moments;
}

std::optional<TimedCapture> capture_from_args(const Args& args) {
  const std::optional<std::string> folder = arg_value(args, CAPTURE_OPTION);
  if (!folder) return std::nullopt;
  std::error_code error;
  std::filesystem::create_directories(*folder, error);
  if (error) fatal::end("Cannot create capture directory", error.message());
  return TimedCapture{*folder, capture_moments(arg_value(args, CAPTURE_AT_OPTION)), 0};
}

std::filesystem::path capture_file(const std::filesystem::path& folder, std::size_t number) {
  return folder / ("capture-" + std::to_string(number) + ".png");
}

CaptureStep step_capture(TimedCapture& capture, float t) {
  CaptureStep step;
  if (capture.next < capture.moments.size()) {
    // Moments are taken in the order given, not sorted. One that is already past is taken on the
    // next frame, so "14,8" takes both stills from 14 seconds on, in successive frames.
    if (t >= capture.moments[capture.next]) {
      step.still = capture_file(capture.folder, capture.next + 1);
      ++capture.next;
    }
  } else if (!capture.moments.empty() && t >= capture.moments.back() + CAPTURE_EXIT_DELAY) {
    step.exit = true;
  }
  return step;
}

void note_failed_stills(TimedCapture& capture, const std::vector<render::ScreenshotResult>& finished) {
  for (const render::ScreenshotResult& r : finished) {
    // Only numbers up to `next` have been requested, so failed screenshots with other paths do not
    // fail this run.
    for (std::size_t n = 1; !r.ok && n <= capture.next; ++n) {
      if (r.path == capture_file(capture.folder, n)) capture.failed = true;
    }
  }
}

int capture_status(const TimedCapture& capture) {
  if (capture.failed) return 1;
  for (std::size_t n = 1; n <= capture.next; ++n) {
    std::error_code error;
    // With the error code passed in, a file that cannot be examined counts as not written instead
    // of throwing.
    if (!std::filesystem::is_regular_file(capture_file(capture.folder, n), error)) return 1;
  }
  return 0;
}

void timed_capture(ecs::ResMut<TimedCapture> capture, ecs::Res<ecs::Time> time, ecs::ResMut<engine::Screenshots> shots,
                   ecs::EventWriter<ecs::AppExit> exit) {
  // Results come first, so a failure that arrives in the exit frame still counts towards the
  // status.
  note_failed_stills(capture.bypass(), shots.get().finished);
  const CaptureStep step = step_capture(capture.bypass(), time->elapsed_secs());
  if (step.still) {
    capture.set_changed();
    // A file left by an earlier run would otherwise satisfy capture_status even if this still was
    // never written.
    check_frame::clear_old_still(*step.still, CAPTURE_OPTION);
    shots->requested.push_back(*step.still);
  }
  if (step.exit) {
    const int status = capture_status(capture.get());
    if (status != 0) std::fprintf(stderr, "%s: a still did not reach the disk\n", std::string(CAPTURE_OPTION).c_str());
    exit.send(status == 0 ? ecs::AppExit::success() : ecs::AppExit::error(status));
  }
}

void report_capture_failures(ecs::ResMut<engine::Screenshots> shots) {
  if (shots.get().finished.empty()) return;
  for (const render::ScreenshotResult& r : shots.get().finished)
    if (!r.ok) std::fprintf(stderr, "capture: %s: %s\n", r.path.string().c_str(), r.error.c_str());
  // This drops successful results too, so a system that needs them must read them earlier in the
  // frame.
  shots->finished.clear();
}

}  // namespace client
