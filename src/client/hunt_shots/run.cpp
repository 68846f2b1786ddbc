/*
 * Runs a timed series of stills as a small state machine: wait for a live hunt, request numbered
 * stills at intervals, then wait for the files and end with a status. `step` takes the decisions
 * from the time, the live flag and a file probe handed to it, changes only the `Shooting` record
 * and returns what is to be done. `shoot` collects those inputs each frame, then prints, queues
 * the still and sends the exit. Success is judged by the files on disk; a reported write failure
 * only shortens the wait for a missing one.
 */
#include "client/hunt_shots/run.h"

#include <cstdio>
#include <system_error>

#include "client/deathmatch_online/play.h"

namespace hunt_shots {

namespace {

constexpr std::string_view NO_HUNT =
    "[Vantor] --shots: no hunt block in {} s. Is the server up, is it the same build, and is --hunt-connect right? "
    "Giving up.";
constexpr std::string_view PLACEHOLDER = "{}";
constexpr std::string_view MISSING_PREFIX = "--shots: not on disk after ";

std::string seconds_2(float t) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", static_cast<double>(t));
  return text;
}

std::string no_hunt_line() {
  std::string line(NO_HUNT);
  // The text must keep its "{}": without it `find` gives `npos` and `replace` throws.
  line.replace(line.find(PLACEHOLDER), PLACEHOLDER.size(), std::to_string(static_cast<int>(NO_HUNT_WITHIN)));
  return line;
}

// "--shots: not on disk after 15 s: ["a", "b"]".
std::string missing_line(const std::vector<std::filesystem::path>& missing, float after) {
  std::string line(MISSING_PREFIX);
  // The cast drops the fraction, so a wait of 15.02 seconds prints as 15.
  line += std::to_string(static_cast<int>(after)) + " s: [";
  for (std::size_t i = 0; i < missing.size(); ++i) {
    if (i > 0) line += ", ";
    line += "\"" + missing[i].string() + "\"";
  }
  return line + "]";
}

}  // namespace

std::filesystem::path shot_path(const std::filesystem::path& dir, std::uint64_t number) {
  char name[32];
  // Shot 7 gives "hunt-07.png" and shot 120 "hunt-120.png". Even a 20-digit number needs only 30
  // characters with the terminator, so the buffer holds any 64-bit value.
  std::snprintf(name, sizeof name, "hunt-%02llu.png", static_cast<unsigned long long>(number));
  return dir / name;
}

bool still_on_disk(const std::filesystem::path& path) {
  std::error_code error;
  // `symlink_status` looks at the link itself instead of following it. With the error argument a
  // missing file yields another type, hence false, rather than an exception.
  return std::filesystem::symlink_status(path, error).type() == std::filesystem::file_type::regular;
}

std::string captured_line(std::uint64_t number, float t) {
  return "hunt shot " + std::to_string(number) + " captured " + seconds_2(t) + " s";
}

ShotStep step(Shooting& run, bool live, float t, bool failed, bool (*on_disk)(const std::filesystem::path&)) {
  ShotStep out;
  // All stills are requested, so from here on each call only probes the files. With the last
  // request at 40 s, a full set ends the run with success from 41 s; a missing file ends it with
  // failure from 55 s, or already from 41 s if a write was reported as failed.
  if (run.done) {
    std::vector<std::filesystem::path> missing;
    for (const std::filesystem::path& path : run.requested)
      if (!on_disk(path)) missing.push_back(path);
    // A still that was not written, or is still not there at the end, fails the run.
    if (missing.empty() && t >= run.done_at + EXIT_AFTER_LAST) {
      out.exit_status = 0;
    } else if (!missing.empty() && (t >= run.done_at + GIVE_UP_AFTER_LAST || (failed && t >= run.done_at + EXIT_AFTER_LAST))) {
      out.err_lines.push_back(missing_line(missing, t - run.done_at));
      out.exit_status = FAILED_EXIT_STATUS;
    }
    return out;
  }
  if (!run.started) {
    if (!live) {
      // `t` is compared directly with the limit, so the wait counts from the clock's zero.
      // `warned` keeps the message and the exit status to a single frame.
      if (t >= NO_HUNT_WITHIN && !run.warned) {
        run.warned = true;
        out.err_lines.push_back(no_hunt_line());
        out.exit_status = FAILED_EXIT_STATUS;
      }
      return out;
    }
    run.started = true;
    run.started_at = t;
    // The delay counts from the hunt's arrival. With a delay of 0 the test below passes at once
    // and the first still is requested in this same frame.
    run.next_at = t + run.options.delay;
    out.out_lines.push_back("hunt block arrived at " + seconds_2(t) + " s");
  }
  // When the hunt stops being live the series pauses and keeps its progress; an overdue still is
  // then taken on the first live frame.
  if (!live || run.next_at > t) return out;
  const std::uint64_t n = run.taken + 1;
  const std::filesystem::path path = shot_path(run.options.dir, n);
  out.out_lines.push_back("hunt shot " + std::to_string(n) + " requested " + seconds_2(t) + " s");
  out.still = path;
  run.requested.push_back(path);
  run.taken = n;
  // The next time is counted from this request, not from the planned time, so a slow frame shifts
  // the series instead of causing a burst: a request at 10.3 s with a 2 s interval puts the next
  // at 12.3 s.
  run.next_at = t + run.options.every;
  if (run.taken >= run.options.count) {
    run.done = true;
    run.done_at = t;
  }
  return out;
}

bool hunt_live(const Controls& controls) {
  const play::LocalDeathmatch* match = controls.deathmatch();
  // The null test has to come first, since the other two read through the pointer.
  return match != nullptr && match->active && match->hunt.has_value();
}

void shoot(ecs::ResMut<Shooting> run, ecs::Res<Controls> controls, ecs::Res<ecs::RealTime> real,
           ecs::ResMut<engine::Screenshots> shots, ecs::EventWriter<ecs::AppExit> exit, ecs::Local<ShotWatch> watch) {
  const float t = real->elapsed_secs();
  // The stills written last frame: report ours (the general capture report sees the failures too).
  for (const render::ScreenshotResult& result : shots.get().finished) {
    // `step` appends paths in shot order, so index `i` is shot `i + 1`. Results whose path is not
    // in the list belong to other captures and are passed over.
    for (std::size_t i = 0; i < run.get().requested.size(); ++i) {
      if (run.get().requested[i] != result.path) continue;
      // A failure is remembered for the rest of the run, because `step` needs it only after the
      // last request.
      if (result.ok) std::printf("%s\n", captured_line(i + 1, t).c_str());
      else watch->failed = true;
    }
  }
  ShotStep s = step(run.bypass(), hunt_live(*controls), t, watch->failed, &still_on_disk);
  for (const std::string& line : s.out_lines) std::printf("%s\n", line.c_str());
  // Standard output may be block-buffered when it is piped, so the flush makes progress visible
  // while the run goes on.
  if (!s.out_lines.empty()) std::fflush(stdout);
  for (const std::string& line : s.err_lines) std::fprintf(stderr, "%s\n", line.c_str());
  if (s.still) {
    run.set_changed();
    shots->requested.push_back(*s.still);
  }
  if (s.exit_status) {
    // The capture lines above are printed without a flush of their own, so they are pushed out
    // before the exit is sent.
    std::fflush(stdout);
    exit.send(*s.exit_status == 0 ? ecs::AppExit::success() : ecs::AppExit::error(*s.exit_status));
  }
}

}  // namespace hunt_shots
