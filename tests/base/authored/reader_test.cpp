// The reading rules, shown on the records of the contract and manifest documents.
#include "base/authored/reader.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>

#include "game/maps/forest_manifest.h"
#include "game/simulation/contract.h"

namespace {

using maps::forest::Manifest;
using maps::forest::MaterialRecord;
using maps::forest::MeshRecord;
using simulation::RawContract;
using simulation::RawZone;

// Reads the text as an R, expects that to fail and returns the bare description, without the line
// and column that text() appends. The expectation is not fatal, so a text that does read is
// reported and the caller's comparison still runs.
template <class R>
std::string failure(const std::string& text) {
  const auto parsed = authored::read<R>(text);
  EXPECT_FALSE(parsed) << text;
  return parsed.error.description;
}

TEST(ReadingRules, RecordLevelDescriptions) {
  struct Case {
    std::string text;
    std::string description;
  };
  // A repeated key is reported before its value is looked at: the second `slug` holding 7 gives
  // the duplicate error, not a type error. Of several possible complaints only the first met is
  // returned. A record may also be written as an array of its fields in order; after the third
  // element, a comma with nothing behind it is a trailing comma, while a further element is
  // trailing characters.
  const Case cases[] = {
      {R"({"slug":"a","slug":"b","clips":[],"zones":[]})", "duplicate field `slug`"},
      {R"({"slug":"a","clips":[],"zones":[],"slug":7})", "duplicate field `slug`"},
      {R"({"clips":[],"zones":[]})", "missing field `slug`"},
      {R"({"zones":[],"clips":[]})", "missing field `slug`"},
      {R"({"slug":"a","zones":[]})", "missing field `clips`"},
      {R"(["a",[]])", "invalid length 2, expected struct RawContract with 3 elements"},
      {R"([])", "invalid length 0, expected struct RawContract with 3 elements"},
      {R"(["a",[],[],[]])", "trailing characters"},
      {R"(["a",[],[],])", "trailing comma"},
      {R"({"slug":"a","clips":[],"zones":[]} {})", "trailing characters"},
      {R"("strider")", "invalid type: string \"strider\", expected struct RawContract"},
      {R"({"slug":null,"clips":[],"zones":[]})", "invalid type: null, expected a string"},
      {R"({"slug":"a","clips":{},"zones":[]})", "invalid type: map, expected a sequence"},
      {R"({"slug":"a","clips":[],"zones":[],})", "trailing comma"},
      {R"({"slug":"a","clips":[],"zones":[],)", "EOF while parsing an object"},
      {R"({"slug":"a","clips":[],"zones":[])", "EOF while parsing an object"},
      {R"({"slug":"a" "clips":[]})", "expected `,` or `}`"},
      {"", "EOF while parsing a value"},
  };
  for (const Case& c : cases) EXPECT_EQ(failure<RawContract>(c.text), c.description) << c.text;
}

TEST(ReadingRules, ContractFieldsAndUnknownKeys) {
  // `bone`, `start` and `end` are not fields of the record, so they are skipped, including the
  // object nested inside `end`.
  const auto zone = authored::read<RawZone>(R"({"bone":"neck_1","zone":"neck","start":0.1,"end":[1,{"x":[]}],"radius":1})");
  ASSERT_TRUE(zone) << zone.error.text();
  EXPECT_EQ(zone.value->zone, "neck");
  EXPECT_EQ(zone.value->radius, 1.0f);

  // Mixes both spellings of a record in one document: the first clip is an object, the second an
  // array whose event is again an array. Array elements are matched to fields by position, so the
  // order name, seconds, loop, speed, events is part of the format. Unknown keys ahead of `slug`
  // must not disturb the fields after them.
  const auto contract = simulation::read_contract(R"({
    "title": "x", "bones": {"a": {"parent": null, "length": 2}},
    "slug": "strider",
    "clips": [{"name": "idle", "seconds": 8, "loop": true, "speed": 0, "events": []},
              ["stomp_l", 3.0, false, 0, [["impact", 1.45, [-8.7, 0, -12.8], 7]]]],
    "zones": [["head", 0.72]]
  })");
  ASSERT_TRUE(contract) << contract.error.text();
  ASSERT_EQ(contract.value->clips.size(), 2u);
  EXPECT_TRUE(contract.value->clips[0].events.empty());
  const auto& impact = contract.value->clips[1].events.at(0);
  EXPECT_EQ(impact.name, "impact");
  // 1.45 and -12.8 have no exact binary form, so these compare within a few units in the last
  // place; 7 is exact and is compared directly.
  EXPECT_FLOAT_EQ(impact.t, 1.45f);
  EXPECT_FLOAT_EQ(impact.at[2], -12.8f);
  EXPECT_EQ(impact.radius, 7.0f);
}

TEST(ReadingRules, FieldKinds) {
  struct Case {
    std::string text;
    std::string description;  // empty: reads
  };
  const std::string rest = R"(,"clips":[],"zones":[])";
  // The argument is pasted in as raw JSON, so a case that wants a string has to bring its own
  // quotes, as "\"7\"" does.
  auto zone = [](const std::string& radius) { return R"({"slug":"s","clips":[],"zones":[{"zone":"z","radius":)" + radius + "}]}"; };
  auto event = [](const std::string& at) {
    return R"({"slug":"s","clips":[{"name":"c","seconds":1,"loop":)" + std::string("false") +
           R"(,"speed":0,"events":[{"name":"e","t":0,"at":)" + at + R"(,"radius":0}]}],"zones":[]})";
  };
  // Same document as for events, but with the clip's `loop` value left open and no events.
  auto loop = [](const std::string& value) {
    return R"({"slug":"s","clips":[{"name":"c","seconds":1,"loop":)" + value + R"(,"speed":0,"events":[]}],"zones":[]})";
  };
  // Text that cannot start a value, such as +1 or NaN, gives "expected value"; text that starts as
  // a number and then breaks the grammar, such as 01 or 1., gives "invalid number". Range is
  // judged on the whole number, not on the exponent alone: 0.001e400 is 1e397 and still too large,
  // while 1000e-400 is 1e-397 and reads, because a number too small to represent is not an error.
  const Case cases[] = {
      {zone("7"), ""},
      {zone("-0.0"), ""},
      {zone("1e2"), ""},
      {zone("null"), "invalid type: null, expected f32"},
      {zone("\"7\""), "invalid type: string \"7\", expected f32"},
      {zone("true"), "invalid type: boolean `true`, expected f32"},
      {zone("+1"), "expected value"},
      {zone("01"), "invalid number"},
      {zone("1."), "invalid number"},
      {zone("NaN"), "expected value"},
      {zone("1e400"), "number out of range"},
      {zone("-12345e400"), "number out of range"},
      {zone("1e-400"), ""},
      {zone("0.0000000001e-400"), ""},
      {zone("0.001e400"), "number out of range"},
      {zone("1000e-400"), ""},
      {event("[1,2,3]"), ""},
      {event("[1,2]"), "invalid length 2, expected an array of length 3"},
      {event("[1,2,3,4]"), "trailing characters"},
      {event("{}"), "invalid type: map, expected an array of length 3"},
      {loop("true"), ""},
      {loop("0"), "invalid type: integer `0`, expected a boolean"},
      {loop("\"true\""), "invalid type: string \"true\", expected a boolean"},
  };
  for (const Case& c : cases) {
    const auto parsed = simulation::read_contract(c.text);
    // Only the success cases print the full error text with its position; the others compare the
    // description alone, so they do not depend on where in the built document the value lies.
    if (c.description.empty()) {
      EXPECT_TRUE(parsed) << c.text << ": " << parsed.error.text();
    } else {
      EXPECT_EQ(parsed.error.description, c.description) << c.text;
    }
  }
}

TEST(ReadingRules, UnsignedFields) {
  // Leaves `vertices` open as raw JSON text, so that signs, fractions and exponents reach the
  // reader unchanged.
  auto mesh = [](const std::string& vertices) {
    return R"({"material":0,"offset":0,"vertices":)" + vertices + R"(,"index_offset":0,"indices":0})";
  };
  // The largest 64-bit value must survive exactly; a detour through a double would round it up to
  // 2^64.
  EXPECT_EQ(authored::read<MeshRecord>(mesh("18446744073709551615")).value->vertices, UINT64_MAX);
  // A negative integer has the right type but a bad value, whereas a fraction or an exponent makes
  // the number floating point, and so the wrong type. That holds even for a whole result: 2e3 is
  // refused and printed as 2000.0.
  EXPECT_EQ(failure<MeshRecord>(mesh("-1")), "invalid value: integer `-1`, expected u64");
  EXPECT_EQ(failure<MeshRecord>(mesh("1.5")), "invalid type: floating point `1.5`, expected u64");
  EXPECT_EQ(failure<MeshRecord>(mesh("2e3")), "invalid type: floating point `2000.0`, expected u64");

  // The rest of a complete manifest. It starts with a comma and ends with the closing brace, so
  // each case puts only the opening and its version in front.
  const std::string lists = R"(,"materials":[],"meshes":[],"objects":[],"obstacles":[],"grass_points":1,"source_tree_count":2,"source_nest_count":3})";
  EXPECT_EQ(authored::read<Manifest>(R"({"version":2)" + lists).value->version, 2u);
  EXPECT_EQ(failure<Manifest>(R"({"version":1.0)" + lists), "invalid type: floating point `1.0`, expected u32");
  // 2^32 is one past the largest u32 and must be refused rather than wrapped to 0; 4294967295
  // below is the last value that fits.
  EXPECT_EQ(failure<Manifest>(R"({"version":4294967296)" + lists), "invalid value: integer `4294967296`, expected u32");
  EXPECT_EQ(authored::read<Manifest>(R"({"version":4294967295)" + lists).value->version, 4294967295u);
}

TEST(ReadingRules, DefaultedNames) {
  // `name` is left out here and must read as an empty string, while the other fields stay
  // required.
  const auto material = authored::read<MaterialRecord>(
      R"({"color":[1,1,1,1],"roughness":0.7,"emissive":[0,0,0],"terrain":true,"foliage":false,"water":false})");
  ASSERT_TRUE(material);
  EXPECT_EQ(material.value->name, "");
  // An empty array reports length 1, not 0: the absent first element, `name`, takes its default,
  // so the first element found missing is `color` at index 1.
  EXPECT_EQ(failure<MaterialRecord>("[]"), "invalid length 1, expected struct MaterialRecord with 7 elements");
  EXPECT_EQ(failure<MaterialRecord>(R"({"name":"x","roughness":0.7})"), "missing field `color`");
  const auto mesh = authored::read<MeshRecord>(R"({"material":1,"offset":2,"vertices":3,"index_offset":4,"indices":6})");
  ASSERT_TRUE(mesh);
  EXPECT_EQ(mesh.value->name, "");
  EXPECT_EQ(mesh.value->indices, 6u);
}

TEST(ReadingRules, WhiteSpaceNestingAndPositions) {
  // Newline, carriage return, tab and space are the only white space JSON knows, so all four may
  // follow the record, while a form feed counts as trailing text.
  const std::string ok = R"({"slug":"a","clips":[],"zones":[]})";
  EXPECT_TRUE(simulation::read_contract(ok + "\n\r\t "));
  EXPECT_EQ(simulation::read_contract(ok + "\f").error.description, "trailing characters");
  // A NUL byte does not end the input.
  EXPECT_EQ(simulation::read_contract(ok + std::string("\0garbage", 8)).error.description, "trailing characters");

  // Unknown keys are skipped however deep they nest; the records' own nesting spends the budget.
  const std::string deep = std::string(200, '[') + std::string(200, ']');
  // 200 levels lie well past the limit of 128 tested below, yet the text reads because the value
  // belongs to an unknown key.
  EXPECT_TRUE(simulation::read_contract(R"({"deep":)" + deep + R"(,"slug":"a","clips":[],"zones":[]})"));
  // The generic reader has to keep what it reads, so the limit applies to it: 128 nested arrays
  // pass with an empty description, and the 129th is refused.
  EXPECT_EQ(authored::read_value(std::string(128, '[') + std::string(128, ']')).error.description, "");
  EXPECT_EQ(authored::read_value(std::string(129, '[') + std::string(129, ']')).error.description,
            "recursion limit exceeded");

  const auto failed = simulation::read_contract("{\n  \"slug\": 5,\n}");
  EXPECT_EQ(failed.error.line, 2u);
  EXPECT_EQ(failed.error.column, 11u);
  EXPECT_EQ(failed.error.text(), "invalid type: integer `5`, expected a string at line 2 column 11");
}

TEST(ReadingRules, StringEscapes) {
  const auto zone = authored::read<RawZone>(R"({"zone":"a\"b\\c\/\n\u00e9\ud83d\ude00","radius":0})");
  ASSERT_TRUE(zone) << zone.error.text();
  EXPECT_EQ(zone.value->zone, "a\"b\\c/\n\xC3\xA9\xF0\x9F\x98\x80");
  // Three refusals: an escape JSON does not define, an unescaped control byte inside a string, and
  // a high surrogate with no low one after it.
  EXPECT_FALSE(authored::read<RawZone>(R"({"zone":"a\q","radius":0})"));
  EXPECT_FALSE(authored::read<RawZone>("{\"zone\":\"a\x01\",\"radius\":0}"));
  EXPECT_FALSE(authored::read<RawZone>(R"({"zone":"\ud83d","radius":0})"));
}

TEST(ReadingRules, GenericValues) {
  // Generic values follow looser rules than records, where a repeated key is an error. Here the
  // array under the first `a` gives way to the object under the second.
  const auto value = authored::read_value(R"( {"a": [1, -2, 2.5, "x", true, null], "a": {"b": 18446744073709551615}} )");
  ASSERT_TRUE(value) << value.error.text();
  EXPECT_EQ((*value.value)["a"]["b"].get<std::uint64_t>(), UINT64_MAX);  // a repeated key keeps the last value
  EXPECT_EQ(authored::read_value("[1] 2").error.description, "trailing characters");
  EXPECT_EQ(authored::read_value("[1,]").error.description, "trailing comma");
  // The length is passed explicitly because a plain C string would end at the NUL and hide the x
  // behind it.
  EXPECT_EQ(authored::read_value(std::string("{}\0x", 4)).error.description, "trailing characters");
}

TEST(MonsterKinds, NamesSlugsAndJson) {
  EXPECT_EQ(simulation::monster_name(MonsterKind::Strider), "Strider");
  EXPECT_EQ(simulation::monster_slug(MonsterKind::Matriarch), "matriarch");
  EXPECT_EQ(simulation::monster_title(MonsterKind::Strider), "RIRAZOD ORAZOZI");
  EXPECT_EQ(simulation::monster_title(MonsterKind::Matriarch), "ZIZAVUVOZA MATRIARCH");
  // A kind is read from its exact variant name or from its index, counted from 0. The lower-case
  // slug is a separate spelling and is refused below, as is index 2, one past the last variant.
  EXPECT_EQ(*simulation::monster_kind_from_json("Strider").value, MonsterKind::Strider);
  EXPECT_EQ(*simulation::monster_kind_from_json(1).value, MonsterKind::Matriarch);
  EXPECT_EQ(simulation::monster_kind_from_json("strider").error.description,
            "unknown variant `strider`, expected `Strider` or `Matriarch`");
  EXPECT_EQ(simulation::monster_kind_from_json(2).error.description,
            "invalid value: integer `2`, expected variant index 0 <= i < 2");
  EXPECT_EQ(simulation::monster_kind_from_json(nullptr).error.description,
            "invalid type: null, expected variant identifier");
}

}  // namespace
