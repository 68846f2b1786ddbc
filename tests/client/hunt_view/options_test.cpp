/*
 * Checks the --hunt-view options in layers: the text of the view list through parse_specs, the
 * whole command line through read_plan, and the helpers that end the program. The parsers return
 * variants, which spec_error() and option_error() turn into strings for comparison. The functions
 * that exit run as death tests in a child process, where both the exit code and the text on stderr
 * are matched.
 */
#include "client/hunt_view/options.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <variant>

namespace {

TEST(HuntViewOptionsDeathTest, AnUnreadableViewSpecEndsTheRunWithItsError) {
  // An unreadable view list ends with code 101, unlike the general fail() below, which ends with
  // 1.
  EXPECT_EXIT(hunt_view::fail_view_spec("expected three numbers"), ::testing::ExitedWithCode(101),
              "--hunt-view-at: expected three numbers");
}

}  // namespace

namespace {

using hunt_view::ViewSpec;

// Text that parses gives "(read)", so a case that should fail but does not is visible in the
// mismatch.
std::string spec_error(std::string_view text) {
  const auto parsed = hunt_view::parse_specs(text);
  const auto* error = std::get_if<hunt_view::SpecError>(&parsed);
  return error ? error->message : "(read)";
}

TEST(HuntViewSpecs, EntriesReadTrimmedWithTheScopeOptional) {
  // The numbers are x, z, target x, target z and eye height. The sixth, the scope, becomes 0 when
  // left out.
  const auto plain = hunt_view::parse_specs("a:1,2,3,4,1.7");
  ASSERT_TRUE(std::holds_alternative<std::vector<ViewSpec>>(plain));
  EXPECT_EQ(std::get<std::vector<ViewSpec>>(plain), (std::vector<ViewSpec>{{"a", 1, 2, 3, 4, 1.7f, 0}}));
  // Spaces around the name and the numbers are dropped, and one closing semicolon adds no entry,
  // whereas a doubled one between entries is an error in the next test.
  const auto spaced = hunt_view::parse_specs(" a : 1, 2, 3, 4, 1.7, 2 ;");
  ASSERT_TRUE(std::holds_alternative<std::vector<ViewSpec>>(spaced));
  EXPECT_EQ(std::get<std::vector<ViewSpec>>(spaced), (std::vector<ViewSpec>{{"a", 1, 2, 3, 4, 1.7f, 2}}));
  // Covers what a number or name may hold: a leading plus or minus, an exponent such as 3e1, and
  // digits, dashes or underscores in names.
  const auto three = hunt_view::parse_specs("a:1,2,3,4,5;b-2:0,0,1,1,2,+1;c_3:-1,-2,3e1,4,0.5");
  ASSERT_TRUE(std::holds_alternative<std::vector<ViewSpec>>(three));
  EXPECT_EQ(std::get<std::vector<ViewSpec>>(three).size(), 3u);
  EXPECT_EQ(std::get<std::vector<ViewSpec>>(three)[1].scope, 1);
}

TEST(HuntViewSpecs, TheFirstFailingEntryGivesItsMessage) {
  // An empty entry quotes the whole text, since it has nothing of its own to show; the other
  // messages quote the failing entry. "inf" is refused although common float readers accept it, so
  // a view cannot get an infinite eye height.
  const std::pair<const char*, const char*> cases[] = {
      {"a:1,2,3,4,5;;b:1,2,3,4,5", "empty entry in \"a:1,2,3,4,5;;b:1,2,3,4,5\""},
      {"", "empty entry in \"\""},
      {"1,2,3,4,5", "entry \"1,2,3,4,5\" has no name: use name:x,z,tx,tz,eye[,scope]"},
      {"a b:1,2,3,4,5", "entry \"a b:1,2,3,4,5\": name \"a b\" must be letters, digits, _ or -"},
      {":1,2,3,4,5", "entry \":1,2,3,4,5\": name \"\" must be letters, digits, _ or -"},
      {"a:1,2,3,4", "entry \"a:1,2,3,4\" needs 5 numbers x,z,tx,tz,eye and an optional scope, found 4"},
      {"a:1,2,3,4,5,6,7", "entry \"a:1,2,3,4,5,6,7\" needs 5 numbers x,z,tx,tz,eye and an optional scope, found 7"},
      {"a:1,2,3,4,5,3", "entry \"a:1,2,3,4,5,3\": scope \"3\" must be 0, 1 or 2"},
      {"a:1,2,3,4,5,-1", "entry \"a:1,2,3,4,5,-1\": scope \"-1\" must be 0, 1 or 2"},
      {"a:1,2,3,4,inf", "entry \"a:1,2,3,4,inf\": eye \"inf\" is not a number"},
      {"a:1,x,3,4,5", "entry \"a:1,x,3,4,5\": z \"x\" is not a number"},
  };
  for (const auto& [text, message] : cases) EXPECT_EQ(spec_error(text), message) << text;
}

hunt_view::ParsedPlan plan_of(std::vector<std::string> tail) {
  tail.insert(tail.begin(), "vantor");
  return hunt_view::read_plan(tail);
}

// The "spec: " prefix tells the two error types apart, so a test can see that a fault in the view
// list came through read_plan as a SpecError and was not rewritten as an option error.
std::string option_error(const hunt_view::ParsedPlan& parsed) {
  if (const auto* e = std::get_if<hunt_view::OptionError>(&parsed)) return e->message;
  if (const auto* e = std::get_if<hunt_view::SpecError>(&parsed)) return "spec: " + e->message;
  return "(no error)";
}

TEST(HuntViewPlan, TheOptionRulesInOrder) {
  // Without any view option there is no plan and no error, and --hunt by itself does not count as
  // one.
  EXPECT_TRUE(std::holds_alternative<std::monostate>(plan_of({"--hunt"})));
  // The dependent options are refused when --hunt-view is absent, even if their own values are
  // good.
  EXPECT_EQ(option_error(plan_of({"--hunt-view-at", "a:1,2,3,4,5"})), "--hunt-view-at needs --hunt-view <directory>");
  EXPECT_EQ(option_error(plan_of({"--hunt-view-rifle"})), "--hunt-view-rifle needs --hunt-view <directory>");
  // A following option is not taken as the directory name, so a forgotten directory is reported
  // instead of creating a folder called --hunt-view-at.
  EXPECT_EQ(option_error(plan_of({"--hunt-view", "--hunt-view-at", "a:1,2,3,4,5"})), "--hunt-view requires an output directory");
  EXPECT_EQ(option_error(plan_of({"--hunt-view", "out"})),
            "--hunt-view needs --hunt-view-at \"name:x,z,tx,tz,eye[,scope];...\"");
  // An option given without its value has a different message from one left out altogether, as in
  // the case before.
  EXPECT_EQ(option_error(plan_of({"--hunt-view", "out", "--hunt-view-at"})),
            "--hunt-view-at requires \"name:x,z,tx,tz,eye[,scope];...\"");
  EXPECT_EQ(option_error(plan_of({"--hunt-view", "out", "--hunt-view-at", "a:1,2"})),
            "spec: entry \"a:1,2\" needs 5 numbers x,z,tx,tz,eye and an optional scope, found 2");
  const auto plan = plan_of({"--hunt-view", "out", "--hunt-view-at", "a:1,2,3,4,5", "--hunt-view-rifle"});
  ASSERT_TRUE(std::holds_alternative<hunt_view::Plan>(plan));
  EXPECT_EQ(std::get<hunt_view::Plan>(plan).dir, "out");
  EXPECT_TRUE(std::get<hunt_view::Plan>(plan).rifle);
}

TEST(HuntViewDeathTest, FailPrintsTheTagAndEndsWithStatus1) {
  // The expected text is a regular expression, so the brackets around the file list must be
  // escaped.
  EXPECT_EXIT(hunt_view::fail("--hunt-view", "not on disk after 5 s: [\"x.png\"]"), ::testing::ExitedWithCode(1),
              "--hunt-view: not on disk after 5 s: \\[\"x.png\"\\]");
}

TEST(HuntViewDeathTest, ClearOldStillRemovesAFileAndRefusesAFolder) {
  const std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) / "hunt_view_clear";
  std::filesystem::remove_all(dir);
  // A folder bearing a still's name. It is empty, and std::filesystem::remove would delete an
  // empty folder, so the refusal below needs a check of its own.
  std::filesystem::create_directories(dir / "held.png");
  std::FILE* old = std::fopen((dir / "old.png").string().c_str(), "wb");
  ASSERT_NE(old, nullptr);
  std::fclose(old);
  // These two calls run in the test process itself, so an unwanted exit would end the whole test
  // program. A file that does not exist counts as already cleared.
  hunt_view::clear_old_still(dir / "old.png", "--hunt-view");
  hunt_view::clear_old_still(dir / "none.png", "--hunt-view");
  EXPECT_FALSE(std::filesystem::exists(dir / "old.png"));
  // The pattern skips the path with .* and stops at the colon, because the reason after it is left
  // open.
  EXPECT_EXIT(hunt_view::clear_old_still(dir / "held.png", "--hunt-view"), ::testing::ExitedWithCode(1),
              "--hunt-view: cannot clear the old .*held.png for its new still: ");
  std::filesystem::remove_all(dir);
}

}  // namespace
