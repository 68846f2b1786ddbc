#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "wire/result.h"

namespace wire {

class Value;
struct Member;
using Array = std::vector<Value>;
using Members = std::vector<Member>;

// A parsed JSON value: the document tree. Objects built through `set` or read by `parse_document`
// keep their members sorted by the bytes of their keys, one member per key, so writing a tree emits
// keys in ascending byte order. A number remembers whether it came from a 32-bit float, so it is
// written as the shortest text that reads back at that width.
class Value {
 public:
  enum class Kind : std::uint8_t { Null, Bool, Unsigned, Signed, Float, String, Array, Object };

  Value() = default;  // null
  static Value boolean(bool b);
  static Value unsigned_integer(std::uint64_t u);
  static Value signed_integer(std::int64_t i);  // written and read back as an unsigned integer when >= 0
  static Value number(double f);                 // null when not finite
  static Value number32(float f);                // null when not finite
  static Value string(std::string s);
  static Value array(Array elements = {});
  static Value object();

  Kind kind() const;
  bool is_null() const { return data_.index() == 0; }
  bool is_object() const { return std::holds_alternative<Members>(data_); }
  bool is_array() const { return std::holds_alternative<Array>(data_); }
  bool is_string() const { return std::holds_alternative<std::string>(data_); }

  // Accessors; each requires the matching kind.
  bool as_bool() const { return std::get<bool>(data_); }
  std::uint64_t as_unsigned() const { return std::get<std::uint64_t>(data_); }
  std::int64_t as_signed() const { return std::get<std::int64_t>(data_); }
  double as_double() const;  // any number
  bool is_float32() const { return std::holds_alternative<float>(data_); }
  float as_float32() const { return std::get<float>(data_); }
  const std::string& as_string() const { return std::get<std::string>(data_); }
  const Array& as_array() const { return std::get<Array>(data_); }
  Array& as_array() { return std::get<Array>(data_); }
  const Members& members() const { return std::get<Members>(data_); }
  Members& members() { return std::get<Members>(data_); }

  // Object access by key (objects of a document tree). `set` replaces the value of a present key.
  const Value* find(std::string_view key) const;
  void set(std::string key, Value value);
  bool erase(std::string_view key);

  // Puts every object of this tree in document form: members sorted by key bytes, the last of
  // repeated keys kept. Cheap when the objects already are.
  void make_document();

  friend bool operator==(const Value& a, const Value& b);

 private:
  friend class TextParser;  // builds trees in place
  std::variant<std::monostate, bool, std::uint64_t, std::int64_t, double, float, std::string, Array, Members> data_;
};

struct Member {
  std::string key;
  Value value;
  friend bool operator==(const Member&, const Member&) = default;
};

// The compact JSON text of a tree (no spaces or line breaks), objects in their stored member order.
std::string write_document(const Value& value);
void append_document(std::string& out, const Value& value);

// Reads one datagram into a document tree (the tree path): a repeated key keeps its last value.
Result<Value> parse_document(std::string_view text);

// Reads one datagram for the text path: objects keep every member in the order met, repeated keys
// included, so the record readers can refuse a field given twice.
Result<Value> parse_text(std::string_view text);

}  // namespace wire
