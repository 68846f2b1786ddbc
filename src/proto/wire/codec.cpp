/*
 * Builds the refusal texts that the header's reader templates share, and holds the conversions
 * that need no template. Each refusal helper composes one sentence and ends in refuse, which
 * stores it in the context and returns false, so a reader can hand that result straight up to its
 * caller. Nothing here clears the stored text: it means something only after a false return, and a
 * later refusal replaces an earlier one.
 */
#include "proto/wire/codec.h"

#include <charconv>
#include <cmath>

namespace wire {

namespace {

// A float as the refusal texts show it: plain decimal, always with a decimal point.
std::string describe_float(double f) {
  // Handled before formatting, since the step that adds ".0" would otherwise turn "inf" into
  // "inf.0".
  if (!std::isfinite(f)) return f != f ? "NaN" : (f > 0 ? "inf" : "-inf");
  // Fixed notation of a double is longest for tiny values: 5e-324 takes 326 characters, so 400
  // bytes always hold the result.
  char buffer[400];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, f, std::chars_format::fixed);
  std::string text(buffer, result.ptr);
  // A whole value prints without a point, so 7.0 gives "7" and becomes "7.0", which keeps it
  // distinct from an integer in the refusal.
  if (text.find('.') == std::string::npos) text += ".0";
  return text;
}

// A received text as refusals show it: escaped, so a refusal stays one line.
std::string escaped(std::string_view s) {
  std::string text;
  for (const char c : s) {
    switch (c) {
      case '"': text += "\\\""; break;
      case '\\': text += "\\\\"; break;
      case '\n': text += "\\n"; break;
      case '\r': text += "\\r"; break;
      case '\t': text += "\\t"; break;
      default:
        // The cast matters where char is signed: bytes from 0x80 up, as in UTF-8 text, would
        // compare as negative and be escaped as control characters.
        if (static_cast<unsigned char>(c) < 0x20) {
          static constexpr char HEX[] = "0123456789abcdef";
          text += "\\u{";
          if (c >= 0x10) text += HEX[c >> 4];
          text += HEX[c & 15];
          text += '}';
        } else {
          text += c;
        }
    }
  }
  return text;
}

std::string describe_string(const std::string& s) { return "string \"" + escaped(s) + "\""; }

}  // namespace

std::string describe_found(const Value& found) {
  switch (found.kind()) {
    case Value::Kind::Null: return "null";
    case Value::Kind::Bool: return found.as_bool() ? "boolean `true`" : "boolean `false`";
    case Value::Kind::Unsigned: return "integer `" + std::to_string(found.as_unsigned()) + "`";
    case Value::Kind::Signed: return "integer `" + std::to_string(found.as_signed()) + "`";
    case Value::Kind::Float: return "floating point `" + describe_float(found.as_double()) + "`";
    case Value::Kind::String: return describe_string(found.as_string());
    // Containers are named by kind alone, so the text doesn't grow with their contents.
    case Value::Kind::Array: return "sequence";
    case Value::Kind::Object: return "map";
  }
  return {};
}

bool refuse(ReadContext& ctx, std::string text) {
  ctx.error = std::move(text);
  return false;
}

bool invalid_type(ReadContext& ctx, const Value& found, std::string_view expected) {
  return refuse(ctx, "invalid type: " + describe_found(found) + ", expected " + std::string(expected));
}

bool invalid_value(ReadContext& ctx, const Value& found, std::string_view expected) {
  return refuse(ctx, "invalid value: " + describe_found(found) + ", expected " + std::string(expected));
}

bool invalid_length(ReadContext& ctx, std::size_t length, std::string_view expected) {
  return refuse(ctx, "invalid length " + std::to_string(length) + ", expected " + std::string(expected));
}

bool missing_field(ReadContext& ctx, std::string_view key) {
  return refuse(ctx, "missing field `" + std::string(key) + "`");
}

bool duplicate_field(ReadContext& ctx, std::string_view key) {
  return refuse(ctx, "duplicate field `" + std::string(key) + "`");
}

bool unknown_variant(ReadContext& ctx, std::string_view received, std::span<const std::string_view> words) {
  std::string expected;
  if (words.size() == 2) {
    expected = "`" + std::string(words[0]) + "` or `" + std::string(words[1]) + "`";
  } else {
    expected = "one of ";
    for (std::size_t i = 0; i < words.size(); ++i) {
      if (i != 0) expected += ", ";
      expected += "`" + std::string(words[i]) + "`";
    }
  }
  return refuse(ctx, "unknown variant `" + escaped(received) + "`, expected " + expected);
}

bool too_many_elements(ReadContext& ctx, std::size_t total, std::size_t expected) {
  // With five elements where three fit, a tagged read says "invalid length 5, expected 3 elements
  // in sequence"; an untagged one doesn't name the limit.
  if (!ctx.tagged) return invalid_length(ctx, total, "fewer elements in array");
  return invalid_length(ctx, total, std::to_string(expected) + (expected == 1 ? " element in sequence" : " elements in sequence"));
}

bool read_enum_index(const Value& in, std::span<const std::string_view> words, std::size_t& index, ReadContext& ctx) {
  const auto find = [&](const std::string& text) {
    for (std::size_t i = 0; i < words.size(); ++i) {
      if (words[i] == text) {
        index = i;
        return true;
      }
    }
    return unknown_variant(ctx, text, words);
  };
  if (in.is_string()) return find(in.as_string());
  if (in.is_object()) {
    const Members& members = in.members();
    if (members.size() != 1) return invalid_value(ctx, in, "map with a single key");
    // The word is checked before its content, so an unknown word is the refusal reported even when
    // the content is wrong too. A known word sets index here, so callers may use index only after
    // a true return.
    if (!find(members.front().key)) return false;
    const Value& unit = members.front().value;
    if (unit.is_null() || (ctx.tagged && unit.is_object() && unit.members().empty())) return true;
    return invalid_type(ctx, unit, "unit");
  }
  return invalid_type(ctx, in, "string or map");
}

float narrow_to_float(double value) {
  constexpr double LARGEST = std::numeric_limits<float>::max();
  // Casting a double beyond the float range is undefined, so 1e39 becomes infinity here. NaN fails
  // both comparisons and passes through the cast.
  if (value > LARGEST) return std::numeric_limits<float>::infinity();
  if (value < -LARGEST) return -std::numeric_limits<float>::infinity();
  return static_cast<float>(value);
}

float wrap_pi(float angle) {
  constexpr float PI = 3.14159265358979323846f;
  constexpr float TAU = 6.28318530717958647692f;
  float wrapped = std::fmod(angle + PI, TAU);
  // fmod keeps the sign of its first argument, so a negative remainder is moved up one turn: -4
  // gives -0.858, then 5.425, and finally 2.283, the same direction.
  if (wrapped < 0.0f) wrapped += TAU;
  return wrapped - PI;
}

}  // namespace wire
