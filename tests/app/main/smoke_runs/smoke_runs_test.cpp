// The smoke runs end to end: each is one real `vantor` run at 960 x 540 (shadows, anti-aliasing low,
// reflections off, the real clock) that stages its script, writes exactly its stills and its report,
// and ends with status 0 only when every check held. A still whose path a folder holds fails the run.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/main/check_run.h"

namespace {

// What one child run leaves for the checks: how it ended, the folder it wrote to and its report
// text. The folder path is kept because the stills and the folder listing are examined after the
// run has ended.
struct RunResult {
  child::Result result;
  std::filesystem::path out;
  std::string report;
};

// One run of the option into a fresh "out" folder of the test's folder, in which the named stills are held
// by folders first; its report read back.
RunResult run_once(check_run::Folder& folder, const std::vector<std::string>& options, const std::string& report_file,
                   const std::vector<std::string>& before = {}) {
  RunResult r;
  r.out = folder.root / "out";
  // The held names become folders inside the out folder, and create_directories makes the out
  // folder on the way. With an empty list this loop creates nothing.
  for (const std::string& held : before) std::filesystem::create_directories(r.out / held);
  std::vector<std::string> args = options;
  // The out folder goes last and so becomes the value of the last option: {"--deathmatch",
  // "--smoke-respawn"} turns into "--deathmatch --smoke-respawn OUT". The option that takes the
  // folder must therefore stand at the end of the list.
  args.push_back(r.out.string());
  r.result = folder.run(args);
  // Read after the child has ended. A run that stops before its report gives an empty text here,
  // which the held-still test relies on.
  r.report = check_run::read_text(r.out / report_file);
  return r;
}

// The report's top-level keys, in the order written (the writer sorts them), and its text per key.
std::vector<std::string> top_keys(const std::string& report) {
  std::vector<std::string> keys;
  std::istringstream lines(report);
  std::string line;
  // This leans on the report's two-space indent: a top-level key's line starts with two spaces and
  // a quote, while a nested one has more spaces and does not match. For `  "frames": 1099` the
  // closing quote is at index 9, so six characters from index 3 give "frames".
  while (std::getline(lines, line))
    if (line.rfind("  \"", 0) == 0) keys.push_back(line.substr(3, line.find('"', 3) - 3));
  return keys;
}

// The shared verdict for the runs whose report has "all_passed". `keys` is the whole ordered list
// of top-level keys, `true_keys` those that must be true, and `files` the whole content of the out
// folder, report included. The checks are non-fatal, so one failing run shows every difference at
// once.
void expect_passed(const RunResult& r, const std::string& option, const std::vector<std::string>& keys,
                   const std::vector<std::string>& true_keys, std::set<std::string> files) {
  EXPECT_EQ(r.result.status, 0) << option << ": " << child::ending(r.result) << "\n" << r.report;
  EXPECT_EQ(top_keys(r.report), keys) << r.report;
  // A plain text search, so it depends on the writer putting exactly one space after the colon.
  for (const std::string& key : true_keys)
    EXPECT_NE(r.report.find("\"" + key + "\": true"), std::string::npos) << key << "\n" << r.report;
  // The search covers nested objects too, so an inner "all_passed" that is false fails the test
  // even when the top-level one is true.
  EXPECT_EQ(r.report.find("\"all_passed\": false"), std::string::npos) << r.report;
  // The sets must be equal: an extra file fails just as a missing one does.
  EXPECT_EQ(check_run::listing(r.out), files);
  for (const std::string& f : files) {
    // The report is in the set as well, so the files to decode are picked by their ending. A still
    // counts as drawn when more than a quarter of its pixels have channels summing to over 20; at
    // 960 x 540 that is more than 129600 of 518400 pixels.
    if (f.ends_with(".png")) {
      EXPECT_TRUE(still_check::drawn(r.out / f)) << f;
    }
  }
  // No warning line: the run's own lines name its option.
  check_run::expect_no_warning(r.result, option);
}

// The main script's report keys, and those of them that hold true in a passing run.
const std::vector<std::string> MAIN_KEYS = {"all_passed", "config", "draw_restarted", "feet", "final_result_clean", "frames",
                                            "hidden_models", "hologram_hidden", "movement", "particles_visible",
                                            "performance", "reload", "scope", "shot", "surface_marks_visible", "tick",
                                            "timeout_draw_clean"};

// MAIN_KEYS without "config", "feet", "frames", "performance" and "tick", which a passing run need
// not report as a plain true. The order is free here, since each key is looked up by itself.
std::vector<std::string> main_true_keys() {
  std::vector<std::string> keys = {"draw_restarted", "final_result_clean", "hidden_models", "hologram_hidden",
                                   "movement", "particles_visible", "reload", "scope", "shot",
                                   "surface_marks_visible", "timeout_draw_clean"};
  keys.push_back("all_passed");
  return keys;
}

// The still numbers jump from 22 to 26 because 23 to 25 belong to the settings run; the numbering
// is shared between the scripts.
TEST(SmokeRuns, Main) {
  check_run::Folder folder("smoke-runs-main");
  const RunResult r = run_once(folder, {"--smoke-test"}, "report.json");
  expect_passed(r, "--smoke-test", MAIN_KEYS, main_true_keys(),
                {"01-menu.png", "02-gameplay.png", "03-scope.png", "04-shot.png", "05-reloaded.png",
                 "06-reload-animation.png", "07-character-front.png", "08-character-crouch.png", "09-character-side.png",
                 "10-character-fall.png", "11-hit-feedback.png", "12-impact-chips.png", "13-surface-mark.png",
                 "14-paused-menu.png", "15-low-time.png", "16-next-round.png", "17-ready.png", "18-final.png",
                 "19-winning-round.png", "20-timeout-draw.png", "21-after-draw.png", "22-settings.png", "26-browser.png",
                 "report.json"});
}

// The benchmark plays the main script on the frames' own time at the CI graphics: no stills, the
// measured frames in its report, and a verdict that fails only on a game fault or on a check that the
// machine's frames outran (named in "outpaced").
TEST(SmokeRuns, Benchmark) {
  check_run::Folder folder("smoke-runs-benchmark");
  const std::filesystem::path out = folder.root / "out";
  // This calls the folder's run directly because run_once has no way to pass graphics settings on.
  const child::Result result = folder.run({"--benchmark", out.string()}, check_run::ci_graphics("low"));
  const std::string report = check_run::read_text(out / "report.json");
  std::vector<std::string> keys = MAIN_KEYS;
  // Inserted before "particles_visible" to keep the list sorted as the report is: "movement",
  // "outpaced", "particles_visible".
  keys.insert(std::find(keys.begin(), keys.end(), "particles_visible"), "outpaced");
  EXPECT_EQ(top_keys(report), keys) << report;
  EXPECT_EQ(check_run::listing(out), (std::set<std::string>{"report.json"}));
  // These facts are matched as text, line break included. The six spaces before 960 place the
  // window's array inside a nested object: a top-level key is indented by two, a nested key by
  // four and its elements by six.
  for (const char* fact : {"\"benchmark\": true", "\"clock\": \"real\"", "\"frames\": 1099", "\"window\": [\n      960"})
    EXPECT_NE(report.find(fact), std::string::npos) << fact << "\n" << report;
  const bool passed = report.find("\"all_passed\": true") != std::string::npos;
  // Both verdicts are accepted, but the exit status must agree with the report: 0 with
  // "all_passed" true, otherwise 1. A crash matches neither.
  EXPECT_EQ(result.status, passed ? 0 : 1) << child::ending(result);
  // Cuts out the text of the "outpaced" entry, which ends where the next key in sorted order
  // begins. The colon in the second search matters: a "particles_visible" listed inside "outpaced"
  // has no colon after it and so does not end the cut early.
  const std::string outpaced = report.substr(report.find("\"outpaced\""), report.find("\"particles_visible\": ") - report.find("\"outpaced\""));
  for (const std::string& key : main_true_keys()) {
    // "all_passed" sums up the other checks, so it is not expected among the outpaced ones. For
    // the rest, `"scope": false` is accepted just when "scope" is named in the cut text.
    if (key == "all_passed" || report.find("\"" + key + "\": false") == std::string::npos) continue;
    EXPECT_NE(outpaced.find("\"" + key + "\""), std::string::npos) << key << " failed, and not for the frames' pace\n" << report;
  }
  check_run::expect_no_warning(result, "--benchmark");
}

TEST(SmokeRuns, Settings) {
  check_run::Folder folder("smoke-runs-settings");
  const RunResult r = run_once(folder, {"--smoke-settings"}, "settings-report.json");
  // One list serves twice: as the keys that must be true and as the base of the full key list.
  const std::vector<std::string> checks = {"all_passed", "browser_check", "funnel_check", "play_again_check", "scope_check",
                                           "settings_check"};
  std::vector<std::string> keys = checks;
  // Index 2 lies between "browser_check" and "funnel_check", where "frames" sorts; "window" sorts
  // after "settings_check" and goes to the end. A new check in the list above can shift this
  // place.
  keys.insert(keys.begin() + 2, "frames");
  keys.push_back("window");
  expect_passed(r, "--smoke-settings", keys, checks,
                {"23-settings-960x540.png", "24-settings-from-pause.png", "25-title-960x540.png", "27-browser-960x540.png",
                 "28-browser-connecting-960x540.png", "29-browser-timeout-960x540.png", "33-controls-960x540.png",
                 "34-browser-roomfull-960x540.png", "35-waiting-960x540.png", "37-graphics-960x540.png",
                 "39-play-again-960x540.png", "40-timeout-final-960x540.png", "43-play-960x540.png", "44-solo-960x540.png",
                 "45-online-960x540.png", "46-maps-960x540.png", "47-scope-960x540.png", "settings-report.json"});
}

// "rifle" and "theme" must be present, but their values are not examined.
TEST(SmokeRuns, Hero) {
  check_run::Folder folder("smoke-runs-hero");
  const RunResult r = run_once(folder, {"--smoke-hero"}, "hero-report.json");
  expect_passed(r, "--smoke-hero", {"all_passed", "frames", "hero_check", "rifle", "theme", "window"},
                {"all_passed", "hero_check"}, {"30-title.png", "31-hipfire.png", "hero-report.json"});
}

// "match_over" and "practice" must be true besides the verdict, so a script that stops before the
// match ends does not pass; "phase" is required without a fixed value.
TEST(SmokeRuns, Practice) {
  check_run::Folder folder("smoke-runs-practice");
  const RunResult r = run_once(folder, {"--smoke-practice"}, "practice-report.json");
  expect_passed(r, "--smoke-practice",
                {"all_passed", "frames", "match_over", "phase", "practice", "practice_check", "window"},
                {"all_passed", "match_over", "practice", "practice_check"},
                {"42-practice-end-960x540.png", "practice-report.json"});
}

// The two rifle keys hold names, not true or false, so they are left out of the true keys; the
// rival's is matched by its text at the end.
TEST(SmokeRuns, Skins) {
  check_run::Folder folder("smoke-runs-skins");
  const RunResult r = run_once(folder, {"--smoke-skins"}, "skins-report.json");
  expect_passed(r, "--smoke-skins", {"all_passed", "frames", "peer_rifle", "rifle", "skins_check", "window"},
                {"all_passed", "skins_check"},
                {"36-skins-960x540.png", "37-skin-bolt.png", "37-skin-hipfire.png", "37-skin-reload.png",
                 "38-peer-skin.png", "skins-report.json"});
  EXPECT_NE(r.report.find("\"peer_rifle\": \"lunar-50\""), std::string::npos) << r.report;  // the scripted rival rifle
}

TEST(SmokeRuns, Respawn) {
  check_run::Folder folder("smoke-runs-respawn");
  // Two options, with the one that takes the folder last. The warning check then goes by
  // "--smoke-respawn".
  const RunResult r = run_once(folder, {"--deathmatch", "--smoke-respawn"}, "respawn-report.json");
  expect_passed(r, "--smoke-respawn", {"all_passed", "frames", "respawn_check", "window"}, {"all_passed", "respawn_check"},
                {"respawn-01-takeover.png", "respawn-02-waiting.png", "respawn-03-first-person.png",
                 "respawn-report.json"});
}

TEST(SmokeRuns, Intro) {
  check_run::Folder folder("smoke-runs-intro");
  const RunResult r = run_once(folder, {"--intro-check"}, "intro-report.json");
  expect_passed(r, "--intro-check", {"all_passed", "frames", "intro_check", "look", "shots", "window"},
                {"all_passed", "intro_check"},
                {"50-intro-freeze.png", "51-intro-fade.png", "52-intro-after.png", "intro-report.json"});
}

// This report has no "all_passed", so expect_passed does not fit; the exit status, the key list
// and the ready line on the error stream carry the verdict.
TEST(SmokeRuns, Menu) {
  check_run::Folder folder("smoke-runs-menu");
  const RunResult r = run_once(folder, {"--menu-check"}, "menu-report.json");
  EXPECT_EQ(r.result.status, 0) << child::ending(r.result);
  EXPECT_EQ(top_keys(r.report), (std::vector<std::string>{"adapter", "frames", "reached_menu", "screen"})) << r.report;
  // The match stops at the opening bracket, so what follows it may vary from run to run.
  EXPECT_NE(r.result.err.find("[Vantor] menu ready ("), std::string::npos) << r.result.err;
  EXPECT_EQ(check_run::listing(r.out), (std::set<std::string>{"menu-report.json"}));
}

// Checked by hand like the menu run, since the verdict key here is "survival_check" and not
// "all_passed".
TEST(SmokeRuns, Survival) {
  check_run::Folder folder("smoke-runs-survival");
  const RunResult r = run_once(folder, {"--survival-check"}, "survival-report.json");
  EXPECT_EQ(r.result.status, 0) << child::ending(r.result);
  EXPECT_EQ(top_keys(r.report),
            (std::vector<std::string>{"adapter", "beacon", "downed", "result", "survival_check", "survived"}))
      << r.report;
  // What the run itself counted: the check's drone downed by its one shot, and the verdict on it.
  EXPECT_NE(r.report.find("\"downed\": 1"), std::string::npos) << r.report;
  EXPECT_NE(r.report.find("\"survival_check\": true"), std::string::npos) << r.report;
  EXPECT_NE(r.result.err.find("[Vantor] survival check ready ("), std::string::npos) << r.result.err;
  EXPECT_EQ(check_run::listing(r.out), (std::set<std::string>{"survival-beacon.png", "survival-result.png", "survival-report.json"}));
  for (const char* still : {"survival-beacon.png", "survival-result.png"}) EXPECT_TRUE(still_check::drawn(r.out / still));
}

TEST(SmokeRuns, AStillHeldByAFolderFailsTheRun) {
  check_run::Folder folder("smoke-runs-held");
  // The folder at "30-title.png" is made before the run starts, in the place of the hero script's
  // first still.
  const RunResult r = run_once(folder, {"--smoke-hero"}, "hero-report.json", {"30-title.png"});
  EXPECT_EQ(r.result.status, 1) << child::ending(r.result);
  EXPECT_NE(r.result.err.find("--smoke-hero: cannot clear the old "), std::string::npos) << r.result.err;
  // The run gives up while clearing old files, so no report may be left that could be taken for a
  // result.
  EXPECT_TRUE(r.report.empty()) << r.report;
}

}  // namespace
