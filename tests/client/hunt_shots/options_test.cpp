/*
 * Checks how the --shots options are read and how the output folder is made. Each case goes
 * through parse(), which builds an argument list and returns one of three outcomes: nothing asked
 * for, an OptionError, or ShotOptions. error_of() flattens that result to a string so that
 * failures can be compared in one table. The last test works on the real temporary directory and
 * removes what it made.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "client/hunt_shots/options.h"

namespace {

using hunt_shots::OptionError;
using hunt_shots::ShotOptions;

constexpr const char* EVERY = "--shots-every requires seconds, from 0.1 to 60.";
constexpr const char* COUNT = "--shots-count requires a number, from 1 to 200.";
constexpr const char* DELAY = "--shots-delay requires seconds, from 0 to 120.";

// Puts a program name in front, so the parser gets a list shaped like argv while a case writes
// just its options.
hunt_shots::ParsedShots parse(std::vector<std::string> tail) {
  tail.insert(tail.begin(), "vantor");
  return hunt_shots::parse_options(tail);
}

// Both other outcomes, parsed options and no request at all, give "(no error)", so an unexpected
// success shows up as a plain string mismatch.
std::string error_of(const hunt_shots::ParsedShots& parsed) {
  const auto* error = std::get_if<OptionError>(&parsed);
  return error != nullptr ? error->message : "(no error)";
}

TEST(ShotOptions, Defaults) {
  EXPECT_TRUE(std::holds_alternative<std::monostate>(parse({})));
  // The fields are directory, count, seconds between stills and delay: 15 stills, 2 s apart, with
  // no delay.
  EXPECT_EQ(std::get<ShotOptions>(parse({"--shots", "out"})), (ShotOptions{"out", 15, 2.0f, 0.0f}));
  // A lone dash is a directory name, whereas a following option such as --shots-count is taken as
  // a missing directory in the table below.
  EXPECT_EQ(std::get<ShotOptions>(parse({"--shots", "-"})).dir, "-");
}

TEST(ShotOptions, Values) {
  EXPECT_EQ(std::get<ShotOptions>(parse({"--shots", "o", "--shots-count", "+7", "--shots-every", "60",
                                         "--shots-delay", "120"})),
            (ShotOptions{"o", 7, 60.0f, 120.0f}));
  // The lower limit itself is accepted, and the text must read to the same float as 0.1f because
  // the comparison is exact.
  EXPECT_EQ(std::get<ShotOptions>(parse({"--shots", "o", "--shots-every", "0.1", "--shots-count", "200"})),
            (ShotOptions{"o", 200, 0.1f, 0.0f}));
}

TEST(ShotOptions, Messages) {
  // A bad number and an absent one share a message. "nan" needs its own case because it compares
  // false with both limits, so a plain below-or-above test would let it through.
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"--shots-delay", "1"}, "--shots-every, --shots-count and --shots-delay need --shots <directory>."},
      {{"--shots"}, "--shots requires an output directory."},
      {{"--shots", "--shots-count", "3"}, "--shots requires an output directory."},
      {{"--shots", "o", "--shots-count", "0"}, COUNT},
      {{"--shots", "o", "--shots-count", "201"}, COUNT},
      {{"--shots", "o", "--shots-count", "-3"}, COUNT},
      {{"--shots", "o", "--shots-count", "+"}, COUNT},
      {{"--shots", "o", "--shots-count", "3.0"}, COUNT},
      {{"--shots", "o", "--shots-count", "99999999999999999999"}, COUNT},
      {{"--shots", "o", "--shots-count"}, COUNT},
      {{"--shots", "o", "--shots-every", "0.05"}, EVERY},
      {{"--shots", "o", "--shots-every", "nan"}, EVERY},
      {{"--shots", "o", "--shots-every", "2s"}, EVERY},
      {{"--shots", "o", "--shots-every", "--shots-count"}, EVERY},
      {{"--shots", "o", "--shots-delay", "-1"}, DELAY},
      {{"--shots", "o", "--shots-delay", "121"}, DELAY},
      // The first failing option in the order --shots, -every, -count, -delay wins.
      {{"--shots", "o", "--shots-delay", "-1", "--shots-every", "0"}, EVERY},
  };
  for (const auto& [args, message] : cases) EXPECT_EQ(error_of(parse(args)), message) << args.back();
}

TEST(ShotOptions, PrepareDirCreatesTheFolder) {
  // The process id keeps parallel runs apart, and two missing levels show that parent folders are
  // made as well.
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("vantor-shots-" + std::to_string(::getpid())) / "a" / "b";
  const hunt_shots::Shooting shooting = hunt_shots::prepare_dir(ShotOptions{dir.string(), 3, 1.0f, 0.0f});
  EXPECT_TRUE(std::filesystem::is_directory(dir));
  EXPECT_EQ(shooting.options.count, 3u);
  // Two steps up from a/b is the folder named after the process, so everything made here goes.
  std::filesystem::remove_all(dir.parent_path().parent_path());
}

}  // namespace
