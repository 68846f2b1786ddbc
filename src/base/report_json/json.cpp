/*
 * Turns a tree of values into indented JSON text. Everything is appended to one string: write
 * starts write_value at level 0, and arrays and objects recurse through write_list with the level
 * raised by one. A value is written at the current position, so whoever calls for it has already
 * put down the indentation or the key.
 */
#include "base/report_json/json.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>

namespace report_json {

namespace {

constexpr double EXPONENT_FROM = 1e16;
constexpr double EXPONENT_BELOW = 1e-5;
constexpr std::size_t INDENT = 2;
constexpr std::string_view HEX = "0123456789abcdef";

void write_string(std::string& out, std::string_view s) {
  out += '"';
  for (const char c : s) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          out += "\\u00";
          out += HEX[static_cast<unsigned char>(c) >> 4];
          out += HEX[static_cast<unsigned char>(c) & 0xf];
        } else {
          out += c;
        }
    }
  }
  out += '"';
}

void write_value(std::string& out, const Value& value, std::size_t level);

// Shared by arrays and objects; write_item adds one element without indentation or comma. At level
// 1 the elements are indented by four spaces and the closing bracket by two.
template <class Items, class WriteItem>
void write_list(std::string& out, const Items& items, char open, char close, std::size_t level, WriteItem write_item) {
  out += open;
  // An empty list stays on one line, as [] or {}.
  if (items.empty()) {
    out += close;
    return;
  }
  out += '\n';
  bool first = true;
  for (const auto& item : items) {
    if (!first) out += ",\n";
    first = false;
    out.append((level + 1) * INDENT, ' ');
    write_item(item);
  }
  out += '\n';
  out.append(level * INDENT, ' ');
  out += close;
}

void write_value(std::string& out, const Value& value, std::size_t level) {
  if (std::holds_alternative<std::monostate>(value.v)) {
    out += "null";
  } else if (const bool* b = std::get_if<bool>(&value.v)) {
    out += *b ? "true" : "false";
  } else if (const std::uint64_t* u = std::get_if<std::uint64_t>(&value.v)) {
    out += std::to_string(*u);
  } else if (const std::int64_t* i = std::get_if<std::int64_t>(&value.v)) {
    out += std::to_string(*i);
  } else if (const double* d = std::get_if<double>(&value.v)) {
    // JSON has no notation for infinity or NaN.
    out += std::isfinite(*d) ? number_text(*d) : "null";
  } else if (const std::string* s = std::get_if<std::string>(&value.v)) {
    write_string(out, *s);
  } else if (const Array* a = std::get_if<Array>(&value.v)) {
    write_list(out, *a, '[', ']', level, [&](const Value& item) { write_value(out, item, level + 1); });
  } else {
    // Object is the one alternative not tested above.
    write_list(out, std::get<Object>(value.v), '{', '}', level, [&](const auto& member) {
      write_string(out, member.first);
      out += ": ";
      write_value(out, member.second, level + 1);
    });
  }
}

}  // namespace

std::string number_text(double d) {
  // Ample for a finite number: fixed form is used just between the two limits, where up to 17
  // significant digits, a sign, a point and a few zeros fit, so the to_chars error code is not
  // consulted.
  std::array<char, 64> buffer{};
  const double magnitude = std::fabs(d);
  // Zero lies below the lower limit too, so it is excluded by name and comes out as "0.0".
  if (magnitude != 0.0 && (magnitude >= EXPONENT_FROM || magnitude < EXPONENT_BELOW)) {
    // Shortest digits in scientific form ("1.5e-07"), the exponent then written bare ("1.5e-7").
    const auto end = std::to_chars(buffer.data(), buffer.data() + buffer.size(), d, std::chars_format::scientific).ptr;
    const std::string_view text(buffer.data(), static_cast<std::size_t>(end - buffer.data()));
    const std::size_t e = text.find('e');
    // atoi reads the sign and drops the padding: "+16" gives 16, so 1e16 is written "1e16".
    const int exponent = std::atoi(std::string(text.substr(e + 1)).c_str());
    return std::string(text.substr(0, e)) + "e" + std::to_string(exponent);
  }
  const auto end = std::to_chars(buffer.data(), buffer.data() + buffer.size(), d, std::chars_format::fixed).ptr;
  std::string text(buffer.data(), static_cast<std::size_t>(end - buffer.data()));
  // Keeps a whole double distinct from an integer: 3.0 prints as "3.0", the integer 3 as "3".
  if (text.find('.') == std::string::npos) text += ".0";
  return text;
}

std::string write(const Value& value) {
  std::string out;
  write_value(out, value, 0);
  return out;
}

}  // namespace report_json
