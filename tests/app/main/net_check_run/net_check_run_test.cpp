// The executable end to end: a real headless `vantor --net-check` at 960 x 540 stages the net, takes its
// seventeen stills and passes; a still whose path a folder holds ends the run with status 1.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/main/check_run.h"

namespace {

const std::vector<std::string> STILLS = {
    "01-flight-folded.png",      "02-flight-opening.png",     "03-flight-open.png",     "04-caught-landing.png",
    "05-caught-front.png",       "06-caught-side.png",        "07-caught-crouched.png", "08-cut-falling.png",
    "09-cut-slumped.png",        "10-cut-fading.png",         "11-caught-through-scope.png", "12-local-netted-hip.png",
    "13-local-netted-scoped.png", "14-local-netted-knife.png", "15-local-netted-easing-in.png", "16-clear-again.png",
    "17-flight-closeup.png",
};
// Halved stills that were looked at: the net open in flight, the rival caught in it, and the local
// fighter's scoped view through the net.
const std::vector<std::string> LOOKED_AT = {"03-flight-open.png", "05-caught-front.png", "13-local-netted-scoped.png"};

TEST(NetCheckRun, StagesTheNetTakesEveryStillAndPasses) {
  check_run::Folder folder("net-check");
  const std::filesystem::path out = folder.root / "out";
  const child::Result r = folder.run({"--net-check", out.string()});
  ASSERT_EQ(r.status, 0) << child::ending(r);
  check_run::expect_no_warning(r, "--net-check");

  EXPECT_EQ(check_run::stills_in(out), STILLS);
  check_run::expect_window_stills(out, STILLS);

  const std::string report = check_run::read_text(out / "report.json");
  for (const char* key : {"\"caught\": true", "\"clear\": true", "\"falling\": true", "\"flying\": true", "\"knife\": true",
                          "\"overlaid\": true", "\"scoped\": true", "\"passed\": true", "\"visual_review_required\": \"Open every PNG"})
    EXPECT_NE(report.find(key), std::string::npos) << key << " in " << report;
  EXPECT_EQ(report.find("null"), std::string::npos) << report;
  ASSERT_NO_FATAL_FAILURE(check_run::expect_like_references(out, LOOKED_AT, "net_check_run", folder.root / "looked-at"));
  check_run::keep_stills(out, "net-");
}

TEST(NetCheckRun, AStillWhosePathAFolderHoldsEndsTheRunWithStatusOne) {
  check_run::Folder folder("net-check-held");
  const std::filesystem::path out = folder.root / "out";
  std::filesystem::create_directories(out / STILLS.front());
  check_run::expect_held_still_fails(folder.run({"--net-check", out.string()}), "--net-check", out);
}

}  // namespace
