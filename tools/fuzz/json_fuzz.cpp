// The JSON reader held to nlohmann's: both accept and refuse the same texts and read the same values,
// outside the limits only ours has (datagram length, nesting depth) and NUL bytes, where nlohmann stops.
#include <cstring>
#include <nlohmann/json.hpp>
#include <string_view>

#include "round_trip.h"
#include "proto/wire/text.h"
#include "proto/wire/value.h"

namespace {

// Walks both trees in step, recursing into arrays and objects. Our kind picks the test, and their
// value must pass the matching type check before it is read, since nlohmann's get throws on a
// mismatched type.
bool same(const wire::Value& ours, const nlohmann::json& theirs) {
  using Kind = wire::Value::Kind;
  switch (ours.kind()) {
    case Kind::Null: return theirs.is_null();
    case Kind::Bool: return theirs.is_boolean() && theirs.get<bool>() == ours.as_bool();
    case Kind::Unsigned:
      if (theirs.is_number_unsigned()) return theirs.get<std::uint64_t>() == ours.as_unsigned();
      // nlohmann stores "-0" as a signed integer 0, so an unsigned 0 of ours may also match a
      // signed zero there.
      return theirs.is_number_integer() && ours.as_unsigned() == 0 && theirs.get<std::int64_t>() == 0;
    case Kind::Signed: return theirs.is_number_integer() && theirs.get<std::int64_t>() == ours.as_signed();
    // Exact equality, no tolerance: both readers must round a decimal to the same double.
    case Kind::Float: return theirs.is_number_float() && theirs.get<double>() == ours.as_double();
    case Kind::String: return theirs.is_string() && theirs.get_ref<const std::string&>() == ours.as_string();
    case Kind::Array: {
      // Equal lengths are settled first, so the index below stays in range on both sides.
      if (!theirs.is_array() || theirs.size() != ours.as_array().size()) return false;
      for (std::size_t i = 0; i < theirs.size(); ++i) {
        if (!same(ours.as_array()[i], theirs[i])) return false;
      }
      return true;
    }
    case Kind::Object: {
      // nlohmann keeps the last of duplicate keys: {"a":1,"a":2} counts as one member with value
      // 2, and ours must match that count and value.
      if (!theirs.is_object() || theirs.size() != ours.members().size()) return false;
      for (const wire::Member& m : ours.members()) {
        const auto it = theirs.find(m.key);
        if (it == theirs.end() || !same(m.value, *it)) return false;
      }
      return true;
    }
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto ours = wire::parse_document(text);
  fuzz::require_one_line_refusal(ours);
  // Checked ahead of the early returns below, so texts left out of the comparison still get the
  // round trip.
  if (ours) {
    const std::string written = wire::write_document(*ours);
    const auto again = wire::parse_document(written);
    fuzz::require(again.has_value() && *again == *ours, "a tree's text reads back as the tree");
  }
  if (size > wire::MAX_DATAGRAM_BYTES || std::memchr(data, 0, size) != nullptr) return 0;
  // Matched by the exact error text: if the reader's wording changes, deeply nested input goes on
  // to the comparison.
  if (!ours && ours.error() == "recursion limit exceeded") return 0;
  // With exceptions off, a refused text comes back as a discarded value instead of a throw.
  const nlohmann::json theirs = nlohmann::json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
  fuzz::require(ours.has_value() == !theirs.is_discarded(), "both readers accept the same texts");
  if (ours) fuzz::require(same(*ours, theirs), "both readers read the same values");
  return 0;
}
