/*
 * Pins the exact text that report_json::write produces, since both tests compare whole strings
 * down to indentation and the absence of a final newline. A table first covers single values:
 * empty containers, number formats, escapes. A nested report with keys added out of order then
 * shows how objects and arrays combine.
 */
#include "base/report_json/json.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using report_json::Array;
using report_json::Object;
using report_json::Value;

struct Case {
  const char* name;
  Value value;
  const char* text;
};

TEST(ReportJson, WritesEachValueAsTheReportsDo) {
  // The row with 0.1f shows that a float is widened before its shortest digits are chosen: the
  // float nearest 0.1 is not the double nearest 0.1, so the extra digits appear.
  const Case cases[] = {
      {"empty object", Object{}, "{}"},
      {"empty array", Array{}, "[]"},
      {"null", Value{}, "null"},
      {"booleans", Array{true, false}, "[\n  true,\n  false\n]"},
      {"integers", Array{std::uint64_t{18446744073709551615u}, std::int64_t{-9}}, "[\n  18446744073709551615,\n  -9\n]"},
      {"float widened", 0.1f, "0.10000000149011612"},
      {"double shortest", 0.1, "0.1"},
      {"whole number", 2.0, "2.0"},
      {"negative zero", -0.0, "-0.0"},
      {"exponent from 1e16", 1e16, "1e16"},
      {"below 1e16 plain", 1e15, "1000000000000000.0"},
      {"exponent below 1e-5", 1.5e-7, "1.5e-7"},
      {"1e-5 plain", 1e-5, "0.00001"},
      {"NaN", std::numeric_limits<double>::quiet_NaN(), "null"},
      {"infinity", std::numeric_limits<float>::infinity(), "null"},
      {"escapes", "q\"b\\n\nt\tr\rb\bf\f\x01\x1f", R"("q\"b\\n\nt\tr\rb\bf\f\u0001\u001f")"},
      {"UTF-8 unchanged", "\xc3\xa9\x7f", "\"\xc3\xa9\x7f\""},
  };
  for (const Case& c : cases) EXPECT_EQ(report_json::write(c.value), c.text) << c.name;
}

TEST(ReportJson, SortsKeysNestsAndKeepsTheLastValueOfAKey) {
  Object inner;
  inner["z"] = 1;
  inner["a"] = Array{};
  Object report;
  report["renderer"] = "x";
  report["all_passed"] = false;
  report["B"] = inner;
  // Assigning to a key again replaces its value, so the key appears once, as true. Keys sort by
  // character code, which puts "B" before "all_passed".
  report["all_passed"] = true;
  report["list"] = Array{Object{}, Value{inner}};
  EXPECT_EQ(report_json::write(report),
            "{\n"
            "  \"B\": {\n"
            "    \"a\": [],\n"
            "    \"z\": 1\n"
            "  },\n"
            "  \"all_passed\": true,\n"
            "  \"list\": [\n"
            "    {},\n"
            "    {\n"
            "      \"a\": [],\n"
            "      \"z\": 1\n"
            "    }\n"
            "  ],\n"
            "  \"renderer\": \"x\"\n"
            "}");
}

}  // namespace
