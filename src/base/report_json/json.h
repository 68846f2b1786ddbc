#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// The values a run report holds and the one writer that turns them into its text.
namespace report_json {

struct Value;
using Array = std::vector<Value>;
// Members sorted by the bytes of their keys; inserting a key again replaces its value.
using Object = std::map<std::string, Value, std::less<>>;

struct Value {
  std::variant<std::monostate, bool, std::uint64_t, std::int64_t, double, std::string, Array, Object> v;

  Value() = default;
  Value(bool b) : v(b) {}
  Value(std::uint64_t n) : v(n) {}
  Value(std::uint32_t n) : v(std::uint64_t{n}) {}
  Value(std::int64_t n) : v(n) {}
  Value(int n) : v(std::int64_t{n}) {}
  // A 32-bit measurement is widened to 64 bits first.
  Value(float f) : v(double{f}) {}
  Value(double d) : v(d) {}
  Value(std::string s) : v(std::move(s)) {}
  Value(std::string_view s) : v(std::string(s)) {}
  Value(const char* s) : v(std::string(s)) {}
  Value(Array a) : v(std::move(a)) {}
  Value(Object o) : v(std::move(o)) {}
};

// The report's text: pretty-printed with two spaces a level, keys in ascending byte order, numbers
// that are not finite as null, no line break after the closing brace.
std::string write(const Value& value);

// A number as the report writes it: the shortest decimal that reads back as the same 64-bit value,
// ".0" after a whole number, an exponent at magnitudes of 1e16 and above or below 1e-5.
std::string number_text(double d);

}  // namespace report_json
