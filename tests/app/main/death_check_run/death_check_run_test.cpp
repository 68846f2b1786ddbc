// The executable's death check end to end: five kills filmed at their moments, 35 stills of the window,
// the real shot's 96 clip frames and a report whose verdicts held, then exit 0; a still whose path a
// folder holds ends the run with 1, and a clip folder that cannot be made ends it with its message.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "app/main/check_run.h"

namespace {

const std::vector<std::string> CASES = {"front-headshot", "side-headshot", "rear-headshot", "body-collapse",
                                        "crouched-headshot"};
const std::vector<std::string> STAGES = {"ready", "impact", "collapse", "contact", "settled", "held", "respawn"};
constexpr int CLIP_FRAMES = 96;

std::string two_digits(std::size_t n) { return (n < 10 ? "0" : "") + std::to_string(n); }

std::vector<std::string> expected_stills() {
  std::vector<std::string> names;
  for (std::size_t c = 0; c < CASES.size(); ++c)
    for (std::size_t s = 0; s < STAGES.size(); ++s)
      names.push_back(two_digits(s + STAGES.size() * c + 1) + "-" + CASES[c] + "-" + STAGES[s] + ".png");
  return names;
}

std::vector<std::string> expected_clip() {
  std::vector<std::string> names;
  for (int i = 0; i < CLIP_FRAMES; ++i) names.push_back("frame-" + std::string(i < 10 ? "00" : "0") + std::to_string(i) + ".png");
  return names;
}

// Halved stills that were looked at: a front headshot on the ground and the crouched rival before its shot.
const std::vector<std::string> LOOKED_AT = {"04-front-headshot-contact.png", "29-crouched-headshot-ready.png"};

TEST(DeathCheckRun, FilmsFiveFallsAndTheClipReportsThemAndEndsAndAFolderOnAStillsPathFailsIt) {
  check_run::Folder folder("death-check");
  const std::filesystem::path out = folder.root / "deaths";
  std::filesystem::create_directories(out);
  std::ofstream(out / "report.json") << "{\"all_passed\": true}";  // an earlier run's report goes at install
  const child::Result r = folder.run({"--death-check", out.string(), "--death-clip"});
  ASSERT_EQ(r.status, 0) << child::ending(r) << check_run::read_text(out / "report.json");
  EXPECT_EQ(r.err.find("--death-check"), std::string::npos) << r.err;
  check_run::expect_no_warning(r, "--death-check");

  const std::vector<std::string> stills = expected_stills();
  std::set<std::string> expected = check_run::with_report(stills);
  expected.insert("clip");
  EXPECT_EQ(check_run::listing(out), expected);
  check_run::expect_window_stills(out, stills);
  // The real shot's clip: 96 consecutive frames, the seventh of them the first case's "ready" still.
  const std::vector<std::string> clip = expected_clip();
  EXPECT_EQ(check_run::stills_in(out / "clip"), clip);
  EXPECT_EQ(check_run::listing(out / "clip").size(), clip.size());
  for (const std::string& name : clip) EXPECT_TRUE(check_run::window_sized(out / "clip" / name)) << name;
  EXPECT_EQ(check_run::changed_share(out / "clip" / "frame-006.png", out / stills.front(), 0), 0.0);
  EXPECT_GT(check_run::changed_share(out / "clip" / "frame-000.png", out / "clip" / "frame-095.png", 24), 0.002);

  const std::string report = check_run::read_text(out / "report.json");
  for (const char* key : {"\"all_passed\": true", "\"files_complete\": true", "\"simulated_headshot\": true",
                          "\"expected_captures\": 35", "\"renderer\": \"native ",
                          "\"visual_review_required\": \"Inspect the ordered PNGs for anatomy, ground contact, framing, and impact quality.\""})
    EXPECT_NE(report.find(key), std::string::npos) << key << "\n" << report;
  EXPECT_EQ(report.find("\"passed\": false"), std::string::npos) << report;
  EXPECT_EQ(report.find("\"correct_state\": false"), std::string::npos) << report;
  for (const std::string& name : stills)
    EXPECT_NE(report.find("\"file\": \"" + name + "\""), std::string::npos) << name;
  ASSERT_NO_FATAL_FAILURE(check_run::expect_like_references(out, LOOKED_AT, "death_check_run", folder.root / "looked-at"));
  check_run::keep_stills(out, "death-");

  // The first still's name is a folder: its old file cannot be cleared, and the run fails there; without
  // "--death-clip" no clip folder is made.
  const std::filesystem::path blocked = folder.root / "blocked";
  std::filesystem::create_directories(blocked / stills.front());
  const child::Result failed = folder.run({"--death-check", blocked.string()});
  check_run::expect_held_still_fails(failed, "--death-check", blocked);
  EXPECT_FALSE(std::filesystem::exists(blocked / "clip")) << "no clip without --death-clip";

  // A file holds the clip folder's name: the run ends at install with its message.
  const std::filesystem::path no_clip = folder.root / "no-clip";
  std::filesystem::create_directories(no_clip);
  std::ofstream(no_clip / "clip") << "a file";
  const child::Result refused = folder.run({"--death-clip", "--death-check", no_clip.string()});
  EXPECT_EQ(refused.status, 101) << child::ending(refused);
  EXPECT_NE(refused.err.find("Cannot create death-clip directory: "), std::string::npos) << refused.err;
  EXPECT_FALSE(std::filesystem::exists(no_clip / "report.json"));
}

}  // namespace
