// The common encoding rules, shown on small records of the test's own.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "proto/wire/codec.h"

namespace {

struct Pair {
  std::uint16_t a = 0;
  std::string b;
  bool c = true;
  std::optional<std::uint8_t> d;
  float e = 0.0f;
};

struct Triple {
  std::uint64_t x = 0;
  std::array<float, 2> y{};
  std::int8_t z = 0;
};

}  // namespace

template <>
struct wire::Table<Pair> {
  static constexpr Shape shape = Shape::Struct;
  static constexpr std::string_view name = "Pair";
  static constexpr std::tuple fields{
      required<&Pair::a, U16>("a"),
      defaulted<&Pair::b, Text>("b"),
      omitted_when_default<&Pair::c, Bool>("c"),
      omitted_when_default<&Pair::d, Optional<U8>>("d"),
      required<&Pair::e, Float32>("e"),
  };
};

template <>
struct wire::Table<Triple> {
  static constexpr Shape shape = Shape::TupleStruct;
  static constexpr std::string_view name = "Triple";
  static constexpr std::tuple fields{
      element<&Triple::x, U64>(),
      element<&Triple::y, FixedArray<Fixed<std::int32_t, 1000>, 2>>(),
      element<&Triple::z, I8>(),
  };
};

namespace {

using wire::Value;

Value tree(std::string_view text) {
  auto parsed = wire::parse_document(text);
  EXPECT_TRUE(parsed.has_value()) << parsed.error();
  return parsed ? *parsed : Value();
}

std::string refusal_of_pair(std::string_view text) {
  auto read = wire::read_value<wire::Record<Pair>>(tree(text));
  return read ? std::string("read") : read.error();
}

TEST(Codec, WritesDeclaredAndSortedOrderAndLeavesDefaultsOut) {
  Pair p;
  p.a = 7;
  p.b = "x\"y";
  p.e = 0.1f;
  EXPECT_EQ(wire::write_text<wire::Record<Pair>>(p), R"({"a":7,"b":"x\"y","e":0.1})");
  p.c = false;
  p.d = 3;
  EXPECT_EQ(wire::write_text<wire::Record<Pair>>(p, wire::KeyOrder::Sorted), R"({"a":7,"b":"x\"y","c":false,"d":3,"e":0.1})");
  EXPECT_EQ(wire::write_document(wire::Record<Pair>::to_value(p)),
            wire::write_text<wire::Record<Pair>>(p, wire::KeyOrder::Sorted));
}

TEST(Codec, RefusalTexts) {
  const struct {
    std::string_view text;
    std::string_view refusal;
  } cases[] = {
      {R"({"a":1,"e":2})", "read"},
      {R"({"e":2})", "missing field `a`"},
      {R"({"a":1})", "missing field `e`"},
      {R"({"a":3.0,"e":2})", "invalid type: floating point `3.0`, expected u16"},
      {R"({"a":3e0,"e":2})", "invalid type: floating point `3.0`, expected u16"},
      {R"({"a":70000,"e":2})", "invalid value: integer `70000`, expected u16"},
      {R"({"a":-1,"e":2})", "invalid value: integer `-1`, expected u16"},
      {R"({"a":1,"e":null})", "invalid type: null, expected f32"},
      {R"({"a":1,"e":1,"b":null})", "invalid type: null, expected a string"},
      {R"({"a":1,"e":1,"c":1})", "invalid type: integer `1`, expected a boolean"},
      {R"({"a":1,"e":1,"d":null})", "read"},
      {R"({"a":1,"e":1,"zz":{"q":[1,[2,{}]]}})", "read"},
      {R"([1])", "invalid length 4, expected struct Pair with 5 elements"},
      {R"([1,"",true,null,0.5])", "read"},
      {R"([1,"",true,null,0.5,6])", "invalid length 6, expected fewer elements in array"},
      {R"("x")", "invalid type: string \"x\", expected struct Pair"},
  };
  for (const auto& c : cases) EXPECT_EQ(refusal_of_pair(c.text), c.refusal) << c.text;
}

TEST(Codec, TupleRecordsNeedTheirExactLength) {
  const auto read = [](std::string_view text, bool tagged) {
    auto r = wire::read_value<wire::Record<Triple>>(tree(text), tagged);
    return r ? std::string("read") : r.error();
  };
  EXPECT_EQ(read("[1,[1,2],-1]", false), "read");
  EXPECT_EQ(read("[1,[1,2]]", false), "invalid length 2, expected tuple struct Triple with 3 elements");
  EXPECT_EQ(read("[1,[1,2],3,4]", false), "invalid length 4, expected fewer elements in array");
  EXPECT_EQ(read("[1,[1,2],3,4]", true), "invalid length 4, expected 3 elements in sequence");
  EXPECT_EQ(read("[1,[1],3]", false), "invalid length 1, expected an array of length 2");
  EXPECT_EQ(read("[1,[1,2,3],3]", true), "invalid length 3, expected 2 elements in sequence");
  EXPECT_EQ(read("{}", false), "invalid type: map, expected tuple struct Triple");
  Triple t{9, {0.0625f, -0.0625f}, -1};
  EXPECT_EQ(wire::write_text<wire::Record<Triple>>(t), "[9,[63,-63],-1]");
}

TEST(Codec, DocumentParsingKeepsTheLastOfRepeatedKeysAndSortsThem) {
  EXPECT_EQ(wire::write_document(tree(R"({"b":1,"a":2,"b":3})")), R"({"a":2,"b":3})");
  auto text = wire::parse_text(R"({"b":1,"a":2,"b":3})");
  ASSERT_TRUE(text);
  EXPECT_EQ(text->members().size(), 3u);
  EXPECT_EQ(text->find("b")->as_unsigned(), 3u);
  EXPECT_EQ(text->find("a")->as_unsigned(), 2u);
  EXPECT_EQ(text->find("c"), nullptr);
  EXPECT_EQ(refusal_of_pair(R"({"a":1,"e":1,"a":2})"), "read");  // the tree keeps one "a"
  auto dup = wire::read_text<wire::Record<Pair>>(R"({"a":1,"e":1,"a":2})");
  EXPECT_EQ(dup.error(), "duplicate field `a`");
}

TEST(Codec, TextLimits) {
  EXPECT_TRUE(wire::parse_text("{} \t\r\n"));
  EXPECT_EQ(wire::parse_text("{} x").error(), "trailing characters");
  EXPECT_FALSE(wire::parse_text(std::string_view("{}\0x", 4)));
  EXPECT_FALSE(wire::parse_text(std::string_view("\0", 1)));
  EXPECT_FALSE(wire::parse_text(""));
  EXPECT_FALSE(wire::parse_text("\"\xC3\x28\""));
  EXPECT_TRUE(wire::parse_text(std::string(127, '[') + std::string(127, ']')));
  EXPECT_EQ(wire::parse_text(std::string(128, '[') + std::string(128, ']')).error(), "recursion limit exceeded");
  EXPECT_FALSE(wire::parse_text("\"" + std::string(wire::MAX_DATAGRAM_BYTES, 'a') + "\""));
  EXPECT_TRUE(wire::parse_document("\"" + std::string(wire::MAX_DATAGRAM_BYTES, 'a') + "\"", 1 << 20));
}

// Long strings are scanned several bytes at a time: a special byte at any place of a 24-byte text, with
// plain text around it, must read exactly as it does alone.
TEST(Codec, StringSpecialsAtEveryOffset) {
  struct Special {
    std::string raw;      // as written in the JSON text
    std::string decoded;  // empty: the text is refused
  };
  const Special specials[] = {{"\\\"", "\""}, {"\\\\", "\\"}, {"\\n", "\n"},
                              {"\xC3\xA9", "\xC3\xA9"}, {"\x01", ""}, {"\x1F", ""}, {"\"", ""}};
  for (const Special& special : specials) {
    for (std::size_t at = 0; at <= 24; ++at) {
      const std::string text = "\"" + std::string(at, ' ') + special.raw + std::string(24 - at, '~') + "\"";
      const auto parsed = wire::parse_text(text);
      if (special.decoded.empty()) {
        EXPECT_FALSE(parsed) << at << " " << text;
      } else {
        ASSERT_TRUE(parsed) << at << " " << text;
        EXPECT_EQ(parsed->as_string(), std::string(at, ' ') + special.decoded + std::string(24 - at, '~')) << at;
      }
    }
  }
}

TEST(Codec, FloatsAreShortestAtTheirWidthAndNonFiniteIsNull) {
  std::string out;
  wire::append_float32(out, 0.1f);
  out += ',';
  wire::append_float32(out, std::numeric_limits<float>::quiet_NaN());
  out += ',';
  wire::append_float32(out, -std::numeric_limits<float>::infinity());
  out += ',';
  wire::append_float64(out, 0.1);
  out += ',';
  wire::append_float32(out, -3.0f);
  out += ',';
  wire::append_float64(out, 1e21);
  EXPECT_EQ(out, "0.1,null,null,0.1,-3.0,1e+21");
  // A whole float keeps its decimal point, so a tree's text reads back with the same kinds.
  const Value floats = tree("[1e5,-0.0,2.5e-8]");
  EXPECT_EQ(wire::write_document(floats), "[1e+05,-0.0,2.5e-08]");
  EXPECT_EQ(tree(wire::write_document(floats)), floats);
  Pair p;
  p.e = std::numeric_limits<float>::infinity();
  const std::string text = wire::write_text<wire::Record<Pair>>(p);
  EXPECT_EQ(text, R"({"a":0,"b":"","e":null})");
  EXPECT_EQ(refusal_of_pair(text), "invalid type: null, expected f32");
}

TEST(Codec, FixedPointRoundsHalvesAwaySaturatesAndZeroesNaN) {
  EXPECT_EQ(wire::to_fixed<std::int32_t>(0.0625f, 1000), 63);
  EXPECT_EQ(wire::to_fixed<std::int32_t>(-0.0625f, 1000), -63);
  EXPECT_EQ(wire::to_fixed<std::int32_t>(std::nanf(""), 1000), 0);
  EXPECT_EQ(wire::to_fixed<std::int32_t>(3000000.0f, 1000), 2147483647);
  EXPECT_EQ(wire::to_fixed<std::int32_t>(-3000000.0f, 1000), -2147483647 - 1);
  EXPECT_EQ(wire::to_fixed<std::int32_t>(1.5708f, 10000), 15708);
  EXPECT_EQ(wire::to_fixed<std::int32_t>(12.3456f, 1000), 12346);
  EXPECT_EQ(wire::to_fixed<std::int32_t>(-0.0005f, 1000), -1);
  EXPECT_EQ(wire::to_fixed<std::uint16_t>(70.0f, 1000), 65535);
  EXPECT_EQ(wire::to_fixed<std::uint16_t>(-1.0f, 1000), 0);
  EXPECT_EQ(wire::to_fixed<std::uint16_t>(1.7f, 1000, 0, 1000), 1000);
  EXPECT_EQ(wire::to_fixed<std::int16_t>(400.0f, 100), 32767);
  EXPECT_EQ(wire::to_fixed<std::int16_t>(-0.004f, 100), 0);
  EXPECT_EQ(wire::to_fixed<std::uint32_t>(1e12f, 1000), 4294967295u);
  EXPECT_EQ(wire::to_fixed<std::int32_t>(std::numeric_limits<float>::infinity(), 1000), 2147483647);
  EXPECT_FLOAT_EQ(wire::from_fixed(12346, 1000), 12.346f);
}

TEST(Codec, RefusalsStayOnOneLine) {
  auto read = wire::read_value<wire::Enum<wire::SeatAction>>(tree(R"("a\nb")"));
  EXPECT_EQ(read.error(), "unknown variant `a\\nb`, expected `k` or `l`");
  EXPECT_EQ(refusal_of_pair(R"({"a":"x\ny","e":1})"), "invalid type: string \"x\\ny\", expected u16");
}

TEST(Codec, StringsEscapeControlsAndRepairBrokenUtf8) {
  std::string out;
  wire::append_string(out, std::string("a\x01\n\\\"\xC3\xA9\xFF", 8));
  EXPECT_EQ(out, "\"a\\u0001\\n\\\\\\\"\xC3\xA9\xEF\xBF\xBD\"");
  EXPECT_TRUE(wire::parse_text(out));
}

TEST(Codec, EnumerationWords) {
  const auto read = [](std::string_view text, bool tagged) {
    auto r = wire::read_value<wire::Enum<wire::DroneOrder>>(tree(text), tagged);
    return r ? std::string(wire::word(*r)) : r.error();
  };
  EXPECT_EQ(read(R"("scout")", false), "scout");
  EXPECT_EQ(read(R"("gu\u0061rd")", false), "guard");
  EXPECT_EQ(read(R"({"haul":null})", false), "haul");
  EXPECT_EQ(read(R"({"haul":{}})", true), "haul");
  EXPECT_EQ(read(R"({"haul":{}})", false), "invalid type: map, expected unit");
  EXPECT_EQ(read(R"({"haul":1})", true), "invalid type: integer `1`, expected unit");
  EXPECT_EQ(read(R"({})", true), "invalid value: map, expected map with a single key");
  EXPECT_EQ(read(R"({"guard":null,"haul":null})", true), "invalid value: map, expected map with a single key");
  EXPECT_EQ(read(R"(1)", true), "invalid type: integer `1`, expected string or map");
  EXPECT_EQ(read(R"("Guard")", true),
            "unknown variant `Guard`, expected one of `guard`, `scout`, `retreat`, `haul`");
  EXPECT_EQ(wire::read_value<wire::Enum<wire::SeatAction>>(tree(R"("K")")).error(),
            "unknown variant `K`, expected `k` or `l`");
  EXPECT_EQ(wire::read_value<wire::Enum<MapId>>(tree(R"("night_shuttle")")).value(), MapId::NightShuttle);
  EXPECT_EQ(wire::read_value<wire::Enum<MapId>>(tree(R"("Night_shuttle")")).error(),
            "unknown variant `Night_shuttle`, expected one of `courtyard`, `switchyard`, `sunken_observatory`, "
            "`breakwater`, `night_shuttle`, `cable_span`, `clerestory`, `the_lock`, `well_court`, `light_well`, "
            "`gallery`, `grand_courtyard`, `valley`, `lantern_wilds`");
}

template <class E>
void expect_every_word_round_trips() {
  for (std::size_t i = 0; i < wire::words<E>().size(); ++i) {
    const E value = static_cast<E>(i);
    const std::string text = wire::write_text<wire::Enum<E>>(value);
    EXPECT_EQ(text, "\"" + std::string(wire::word(value)) + "\"");
    EXPECT_EQ(wire::read_value<wire::Enum<E>>(tree(text)).value(), value);
  }
}

TEST(Codec, EveryEnumerationValueRoundTrips) {
  expect_every_word_round_trips<MapId>();
  expect_every_word_round_trips<wire::LobbyMode>();
  expect_every_word_round_trips<wire::Phase>();
  expect_every_word_round_trips<wire::DroneOrder>();
  expect_every_word_round_trips<wire::DroneAbility>();
  expect_every_word_round_trips<wire::DroneStance>();
  expect_every_word_round_trips<wire::SeatAction>();
  expect_every_word_round_trips<wire::MonsterKind>();
  EXPECT_EQ(wire::words<MapId>().size(), 14u);
}

}  // namespace
