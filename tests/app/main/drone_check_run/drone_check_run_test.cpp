// The executable end to end: a real headless `vantor --drone-check DIR` at 960 x 540 poses both drones
// through its ten shots, writes the ten stills and a passing report and exits 0; DRONE_CHECK_MODEL puts
// its one skin on both drones in every shot; a still whose path a folder holds ends the run with status 1
// before any report.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/main/check_run.h"

namespace {

const std::vector<std::string> STILLS = {
    "01-front-quarter-close.png", "02-side-profile.png", "03-underbelly.png",         "04-top-down-rotors.png",
    "05-front-20m.png",           "06-front-40m.png",    "07a-lineup-razor-saber.png", "07b-lineup-lumen-wraith.png",
    "08-emp-disabled-close.png",  "09-eye-tint-pair.png",
};
using Skins = std::vector<std::vector<std::string>>;

child::Result drone_run(check_run::Folder& folder, const std::filesystem::path& out, std::optional<std::string> model) {
  return folder.run({"--drone-check", out.string()}, check_run::ci_graphics("low"), {{"DRONE_CHECK_MODEL", std::move(model)}});
}

// A passing run: exactly the ten stills and the report, each capture showing both drones in `skins`.
void expect_ten_shots(const std::filesystem::path& out, const Skins& skins) {
  EXPECT_EQ(check_run::listing(out), check_run::with_report(STILLS));
  const nlohmann::json report = nlohmann::json::parse(check_run::read_text(out / "report.json"));
  EXPECT_EQ(report["all_pass"], true);
  EXPECT_EQ(report["timed_out"], false);
  EXPECT_TRUE(report["timeout_reason"].is_null());
  EXPECT_EQ(report["drone_loaded"], true);
  EXPECT_EQ(report["files_complete"], true);
  EXPECT_EQ(report["capture_count"], 10);
  EXPECT_EQ(report["expected_captures"], 10);
  EXPECT_TRUE(report["renderer"].get<std::string>().starts_with("native ")) << report["renderer"];
  EXPECT_FALSE(report["visual_review_required"].get<std::string>().empty());
  ASSERT_EQ(report["captures"].size(), 10u);
  for (std::size_t i = 0; i < STILLS.size(); ++i) {
    const nlohmann::json& c = report["captures"][i];
    EXPECT_EQ(c["file"], STILLS[i]);
    EXPECT_EQ(c["drone_visible"], true) << STILLS[i];
    EXPECT_EQ(c["model_matches"], true) << STILLS[i];
    EXPECT_EQ(c["rotors"], 8) << STILLS[i];
    EXPECT_EQ(c["blur_discs"], 8) << STILLS[i];
    EXPECT_EQ(c["airframes"].get<std::vector<std::string>>(), skins[i]) << STILLS[i];
  }
  check_run::expect_window_stills(out, STILLS);
}

TEST(DroneCheckRun, TenShotsOfBothDronesPassWithEveryStillDrawn) {
  check_run::Folder folder("drone-check");
  const std::filesystem::path out = folder.root / "out";
  // An earlier run's report goes at install, and an earlier still before its new one is asked for.
  std::filesystem::create_directories(out);
  std::ofstream(out / "report.json") << "{\"all_pass\": true}";
  std::ofstream(out / STILLS.back()) << "an old still";
  const child::Result r = drone_run(folder, out, std::nullopt);
  ASSERT_EQ(r.status, 0) << child::ending(r);
  check_run::expect_no_warning(r, "--drone-check");
  expect_ten_shots(out, {{"razor", "razor"}, {"razor", "razor"}, {"razor", "razor"}, {"razor", "razor"}, {"razor", "razor"},
                         {"razor", "razor"}, {"razor", "saber"}, {"lumen", "wraith"}, {"wraith", "wraith"}, {"lumen", "lumen"}});
  // The two line-ups show other skins in the same arrangement.
  int w = 0, h = 0;
  EXPECT_NE(check_run::pixels(out / STILLS[6], w, h), check_run::pixels(out / STILLS[7], w, h));
  check_run::keep_stills(out, "drone-");
}

// The model's name in any letter case forces its skin onto both drones in all ten shots, and each capture
// compares what was drawn with the forced pair.
TEST(DroneCheckRun, TheForcedModelWearsItsSkinInEveryShot) {
  check_run::Folder folder("drone-check-model");
  const std::filesystem::path out = folder.root / "out";
  const child::Result r = drone_run(folder, out, "SABER");
  ASSERT_EQ(r.status, 0) << child::ending(r);
  check_run::expect_no_warning(r, "--drone-check");
  expect_ten_shots(out, Skins(STILLS.size(), {"saber", "saber"}));
  check_run::keep_stills(out, "drone-saber-");
}

TEST(DroneCheckRun, AStillWhosePathAFolderHoldsFailsTheRun) {
  check_run::Folder folder("drone-check-held");
  const std::filesystem::path out = folder.root / "held";
  std::filesystem::create_directories(out / STILLS[0]);
  check_run::expect_held_still_fails(drone_run(folder, out, std::nullopt), "--drone-check", out);
}

}  // namespace
