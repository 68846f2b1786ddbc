/*
 * Checks that a still's entry is found by its exact file name, with malformed entries and near
 * misses placed ahead of the real ones and a tag on each candidate to tell which was returned.
 */
#include "client/knife_check/script.h"

#include <gtest/gtest.h>

namespace {

using report_json::Object;
using report_json::Value;

Value entry(Value file, int tag) { return Object{{"file", std::move(file)}, {"tag", tag}}; }

TEST(FindStillEntry, FindsTheFirstEntryWhoseFileIsTheNameAndPng) {
  const std::vector<Value> entries = {
      Value("01-a.png"),                 // not an object
      Value(Object{{"tag", 0}}),         // no file
      entry(Value(1), 1),                // a file that is no text
      entry("01-a", 2),                  // without ".png"
      entry("01-a.png.png", 3),          // more after it
      entry("x01-a.png", 4),             // more before it
      entry("01-a.png", 5),
      entry("01-a.png", 6),
      entry("02-b.png", 7),
  };
  const struct {
    const char* name;
    int tag;  // -1: none
  } cases[] = {{"01-a", 5}, {"02-b", 7}, {"03-c", -1}, {"01-a.png", 3}, {"", -1}};
  // The name gets ".png" added as it stands: "01-a.png" therefore finds "01-a.png.png", tag 3, and
  // "" finds nothing. Of the duplicates 5 and 6 the earlier wins.
  for (const auto& c : cases) {
    const Value* found = knife_check::find_still_entry(entries, c.name);
    if (c.tag < 0) {
      EXPECT_EQ(found, nullptr) << c.name;
      continue;
    }
    ASSERT_NE(found, nullptr) << c.name;
    // The tag goes in as an int but is held as a 64-bit integer.
    EXPECT_EQ(std::get<std::int64_t>(std::get<Object>(found->v).at("tag").v), c.tag) << c.name;
  }
  EXPECT_EQ(knife_check::find_still_entry({}, "01-a"), nullptr);
}

}  // namespace
