// The executable end to end: a real headless `vantor --view-strip DIR` at 960 x 540 films the view model
// through its 97 poses, writes one still a pose and a passing report, prints its summary line and exits 0.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>
#include <vector>

#include "app/main/check_run.h"
#include "client/view_strip/strip.h"

namespace {

TEST(ViewStripRun, TheWholeStripIsFilmedOnDiskAndPasses) {
  check_run::Folder folder("view-strip");
  const std::filesystem::path out = folder.root / "out";
  const child::Result r = folder.run({"--view-strip", out.string()}, check_run::ci_graphics("low"));
  ASSERT_EQ(r.status, 0) << child::ending(r);
  EXPECT_NE(r.out.find("View strip: 97 stills; passed=true; " + out.string() + "\n"), std::string::npos) << r.out;
  check_run::expect_no_warning(r, "--view-strip");

  const auto frames = view_strip::frame_list();
  std::vector<std::string> stills;
  for (std::size_t i = 0; i < frames.size(); ++i) stills.push_back(view_strip::still_name(i, frames.size(), frames[i].name));
  EXPECT_EQ(check_run::listing(out), check_run::with_report(stills));

  const nlohmann::json report = nlohmann::json::parse(check_run::read_text(out / "report.json"));
  EXPECT_EQ(report["passed"], true);
  EXPECT_EQ(report["map"], "courtyard");
  EXPECT_EQ(report["hold_frames"], 20);
  EXPECT_EQ(report["window"], nlohmann::json::array({960.0, 540.0}));
  EXPECT_TRUE(report["missing"].empty());
  EXPECT_TRUE(report["views_down_before_first_still"].empty());
  EXPECT_TRUE(report["scoped_stills_without_their_shot"].empty());
  ASSERT_EQ(report["stills"].size(), stills.size());
  for (std::size_t i = 0; i < stills.size(); ++i) {
    const nlohmann::json& e = report["stills"][i];
    EXPECT_EQ(e["file"], stills[i]);
    EXPECT_EQ(e["group"], frames[i].group);
  }
  check_run::expect_window_stills(out, stills);
  // The played stills: the scope's shot fired (the bolt cycling, out of the scope), then the knife drawn.
  const nlohmann::json& shot = report["stills"][87];
  EXPECT_EQ(shot["file"], "88-scoped-f00.png");
  EXPECT_EQ(shot["weapon"]["clock"], "cycle");
  EXPECT_EQ(shot["played"]["scope"], 0);
  EXPECT_EQ(report["stills"][96]["knife_out"], true);
  // The pose shows: the rest and the reload's middle differ, as do the knife and the rest.
  int w = 0, h = 0;
  const auto rest = check_run::pixels(out / stills[0], w, h);
  EXPECT_NE(rest, check_run::pixels(out / "47-reload-2.218.png", w, h));
  EXPECT_NE(rest, check_run::pixels(out / stills.back(), w, h));
  check_run::keep_stills(out, "view-");
}

}  // namespace
