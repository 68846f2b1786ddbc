// Surface sizes, the look document's readers, the colour tables and the switches.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include <nlohmann/json.hpp>

#include "base/assets/embedded.h"
#include "base/authored/reader.h"
#include "base/authored/switches.h"
#include "engine/render/srgb_tables.h"
#include "game/maps/surfaces.h"
#include "client/post_style/hero_look.h"

namespace {

using nlohmann::json;

TEST(SurfaceSizes, Lookups) {
  EXPECT_EQ(maps::surfaces::surface_sizes().size(), 42u);
  const auto switchyard = maps::surfaces::concept_number("switchyard-floor");
  EXPECT_EQ(switchyard.u, 6.0f);
  EXPECT_EQ(switchyard.v, 4.0f);
  const auto lock = maps::surfaces::concept_number("the_lock-deck");
  EXPECT_EQ(lock.u, 1.75f);
  EXPECT_EQ(lock.v, 1.984f);
  // size_in looks a key up in any document given to it, and the two array elements become u and v
  // in that order.
  EXPECT_EQ(maps::surfaces::size_in(json::parse(R"({"k": [2, 3]})"), "k").v, 3.0f);
}

using SurfaceSizesDeathTest = ::testing::Test;
TEST(SurfaceSizesDeathTest, MissingKeysEndTheProgram) {
  // Near misses: keys are matched exactly, so a capital letter or a trailing space is enough to
  // miss.
  for (const char* key : {"courtyard-deck", "Breakwater-deck", "breakwater-deck ", "valley-floor"}) {
    // The lookup ends the process, so it runs in a child process; the pattern is matched against
    // what that child writes to stderr.
    EXPECT_EXIT(maps::surfaces::concept_number(key), ::testing::ExitedWithCode(101),
                std::string("^surfaces.json has no size for ") + key + "\n") << key;
  }
  // A value that is not an array, a document that is not an object and an array with one element
  // instead of two all end the program as well.
  EXPECT_EXIT(maps::surfaces::size_in(json::parse(R"({"k": 5})"), "k"), ::testing::ExitedWithCode(101), "no size for k");
  EXPECT_EXIT(maps::surfaces::size_in(json::array(), "k"), ::testing::ExitedWithCode(101), "no size for k");
  EXPECT_EXIT(maps::surfaces::size_in(json::parse(R"({"k": [1]})"), "k"), ::testing::ExitedWithCode(101), "surfaces.json");
}

TEST(LookDocument, NumbersAndColours) {
  using post_style::read_colour;
  using post_style::read_number;
  // A number outside its range is pulled to the nearest limit, so 9 becomes 4 and -1 becomes 0.5.
  // A value of the wrong type is not converted: the string "2.5" gives the default, 2.2.
  EXPECT_EQ(read_number(json::parse(R"({"gain": 9})"), "gain"), 4.0f);
  EXPECT_EQ(read_number(json::parse(R"({"gain": -1})"), "gain"), 0.5f);
  EXPECT_EQ(read_number(json::parse(R"({"gain": "2.5"})"), "gain"), 2.2f);
  EXPECT_EQ(read_number(json::parse(R"({"radius": 30})"), "radius"), 40.0f);
  EXPECT_EQ(read_number(json::parse(R"({"dither": 2})"), "dither"), 2.0f);
  EXPECT_EQ(read_number(json::parse(R"({"halfLife": 1.5})"), "halfLife"), 1.5f);
  // The default for `mid` and also what #2B9F9C spells: 2B is 43, 9F is 159 and 9C is 156, each
  // over 255, with alpha 1. Upper-case digits are accepted.
  const std::array<float, 4> mid{43 / 255.0f, 159 / 255.0f, 156 / 255.0f, 1.0f};
  EXPECT_EQ(read_colour(json::parse(R"({"mid": "#2B9F9C"})"), "mid"), mid);
  EXPECT_EQ(read_colour(json::object(), "mid"), mid);
  const std::array<float, 4> low = read_colour(json::object(), "low");
  // Five digits, seven digits, no hash, a letter that is no hex digit, and a number. The third has
  // the right total length of seven characters, so a length check alone would let it through.
  for (const char* bad : {"\"#0d2a3\"", "\"#0d2a3e0\"", "\"00d2a3e\"", "\"#0d2g3e\"", "7"}) {
    EXPECT_EQ(read_colour(json::parse(std::string(R"({"low": )") + bad + "}"), "low"), low) << bad;
  }
  for (const json& document : {json::array(), json(nullptr)}) {
    EXPECT_EQ(read_number(document, "focusY"), 0.4f);
    EXPECT_EQ(read_colour(document, "warm"), (std::array<float, 4>{242 / 255.0f, 181 / 255.0f, 68 / 255.0f, 1.0f}));
  }
  // The embedded document holds the defaults.
  const auto shipped = authored::read_value(assets::text(assets::hero_look()));
  ASSERT_TRUE(shipped);
  // Reading from a null document yields the built-in default, which makes it the reference for the
  // embedded values.
  for (const char* key : {"gain", "contrast", "noiseScale", "radius", "focusX"}) {
    EXPECT_EQ(read_number(*shipped.value, key), read_number(json(nullptr), key)) << key;
  }
}

using LookDocumentDeathTest = ::testing::Test;
TEST(LookDocumentDeathTest, KeysOutsideTheTables) {
  // A key missing from the document falls back to a default, but a key the reader's own table
  // lacks ends the program. The tables are separate: `gain` is a number and so no colour.
  EXPECT_EXIT(post_style::read_number(json::object(), "Gain"), ::testing::ExitedWithCode(101), "^a hero.js number");
  EXPECT_EXIT(post_style::read_colour(json::object(), "gain"), ::testing::ExitedWithCode(101), "^a hero.js colour");
}

TEST(ColourTables, DecodeAndThresholds) {
  const auto& t = render::srgb_tables();
  // Repeated calls must return the same object, not a fresh table.
  EXPECT_EQ(&t, &render::srgb_tables());
  EXPECT_EQ(t.srgb_decode[0], 0.0f);
  EXPECT_EQ(t.srgb_decode[255], 1.0f);
  // The sRGB curve changes from its linear part to its power part at about 0.04045. 10/255 is
  // 0.0392 and is divided by 12.92; 11/255 is 0.0431 and takes the power.
  EXPECT_EQ(t.srgb_decode[10], (10.0f / 255.0f) / 12.92f);
  EXPECT_EQ(t.srgb_decode[11], std::pow((11.0f / 255.0f + 0.055f) / 1.055f, 2.4f));
  EXPECT_EQ(t.linear_decode[51], 51.0f / 255.0f);
  // 256 codes have 255 boundaries between them, so the loop stops before 255 and i + 1 stays
  // inside the decode table.
  for (int i = 0; i < 255; ++i) {
    EXPECT_GT(t.encode_thresholds[i], t.srgb_decode[i]) << i;
    EXPECT_LT(t.encode_thresholds[i], t.srgb_decode[i + 1]) << i;
    if (i > 0) {
      EXPECT_GT(t.encode_thresholds[i], t.encode_thresholds[i - 1]);
    }
    // The exact boundary: the float just below encodes to i.
    EXPECT_EQ(render::srgb_encode_direct(t.encode_thresholds[i]), i + 1);
    EXPECT_EQ(render::srgb_encode_direct(std::nextafter(t.encode_thresholds[i], 0.0f)), i);
  }
  for (int i = 0; i < 256; ++i) EXPECT_EQ(render::srgb_encode(t, t.srgb_decode[i]), i);
  EXPECT_EQ(render::srgb_encode(t, 0.0f), 0);
  EXPECT_EQ(render::srgb_encode(t, 1.0f), 255);
  // Input outside 0 to 1 is clamped to the end codes, and NaN, which fails every ordered
  // comparison, must come out as 0 in both encoders.
  EXPECT_EQ(render::srgb_encode(t, -3.0f), 0);
  EXPECT_EQ(render::srgb_encode(t, 7.0f), 255);
  EXPECT_EQ(render::srgb_encode(t, std::nanf("")), 0);
  EXPECT_EQ(render::srgb_encode_direct(std::nanf("")), 0);
  // About 1368 evenly spaced inputs, to show that the table search agrees with the direct formula
  // between the boundaries too.
  for (float x = 0.0f; x <= 1.0f; x += 0.000731f) {
    EXPECT_EQ(render::srgb_encode(t, x), render::srgb_encode_direct(x)) << x;
  }
}

TEST(Switches, ShowStats) {
  using Args = std::vector<std::string>;
  // The switch must equal a whole argument, so a form with =1 does not count; it is found at any
  // position tried here, the first included.
  EXPECT_TRUE(has_show_stats(Args{"vantor", "--show-stats"}));
  EXPECT_TRUE(has_show_stats(Args{"--show-stats"}));
  EXPECT_FALSE(has_show_stats(Args{"vantor", "--show-stats=1"}));
  EXPECT_FALSE(show_stats());  // the test runner was not given it
  EXPECT_EQ(authored::process_arguments().size() >= 1, true);
}

}  // namespace
