#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "proto/wire/result.h"
#include "proto/wire/text.h"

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

  Value() noexcept {}  // null
  Value(const Value& other) { copy_from(other); }
  Value(Value&& other) noexcept { move_from(std::move(other)); }
  Value& operator=(const Value& other) {
    if (this != &other) {
      destroy();
      copy_from(other);
    }
    return *this;
  }
  Value& operator=(Value&& other) noexcept {
    if (this != &other) {
      destroy();
      move_from(std::move(other));
    }
    return *this;
  }
  ~Value() {
    if (kind_ >= Kind::String) destroy_heap();
  }

  static Value boolean(bool b);
  static Value unsigned_integer(std::uint64_t u);
  static Value signed_integer(std::int64_t i);  // written and read back as an unsigned integer when >= 0
  static Value number(double f);                 // null when not finite
  static Value number32(float f);                // null when not finite
  static Value string(std::string s);
  static Value array(Array elements = {});
  static Value object();

  Kind kind() const { return kind_; }
  bool is_null() const { return kind_ == Kind::Null; }
  bool is_object() const { return kind_ == Kind::Object; }
  bool is_array() const { return kind_ == Kind::Array; }
  bool is_string() const { return kind_ == Kind::String; }

  // Accessors; each requires the matching kind.
  bool as_bool() const { return data_.b; }
  std::uint64_t as_unsigned() const { return data_.u; }
  std::int64_t as_signed() const { return data_.i; }
  double as_double() const;  // any number
  bool is_float32() const { return kind_ == Kind::Float && single_; }
  float as_float32() const { return static_cast<float>(data_.f); }
  const std::string& as_string() const { return data_.s; }
  const Array& as_array() const { return data_.a; }
  Array& as_array() {
    document_ = false;
    return data_.a;
  }
  const Members& members() const { return data_.o; }
  Members& members() {
    document_ = false;
    return data_.o;
  }

  // Object access by key. `set` keeps a document tree's members sorted and replaces the value of a
  // present key; `find` gives the last member with the key in any object.
  const Value* find(std::string_view key) const;
  void set(std::string key, Value value);
  bool erase(std::string_view key);

  // Puts every object of this tree in document form: members sorted by key bytes, the last of
  // repeated keys kept. Cheap when the objects already are.
  void make_document();
  // Scalars always are; arrays and objects once marked.
  bool in_document_form() const { return kind_ < Kind::Array || document_; }

  friend bool operator==(const Value& a, const Value& b);

 private:
  friend class TextParser;  // builds trees in place

  // A hand-made tagged union: moving and destroying trees is the reader's main cost, and a switch on
  // the kind is cheaper than std::variant's visitation tables.
  union Storage {
    bool b;
    std::uint64_t u;
    std::int64_t i;
    double f;  // a 32-bit float is held widened, with `single_` set
    std::string s;
    Array a;
    Members o;
    Storage() : u(0) {}
    ~Storage() {}
  };

  Kind kind_ = Kind::Null;
  bool single_ = false;
  // This array or object is known to be in document form, its subtree included: set by the parser and
  // by make_document, cleared by any access that could change it, so make_document skips it cheaply.
  bool document_ = false;
  Storage data_;

  // Scalars stay inline; only texts, arrays and objects take the out-of-line paths.
  void destroy() noexcept {
    if (kind_ >= Kind::String) destroy_heap();
    kind_ = Kind::Null;
    single_ = false;
    document_ = false;
  }
  void move_from(Value&& other) noexcept {
    if (other.kind_ >= Kind::String) {
      move_heap(std::move(other));
    } else {
      data_.u = other.data_.u;
    }
    kind_ = other.kind_;
    single_ = other.single_;
    document_ = other.document_;
  }
  void destroy_heap() noexcept;
  void move_heap(Value&& other) noexcept;
  void copy_from(const Value& other);
  std::string& become_string();
  Array& become_array();
  Members& become_object();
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
// Texts longer than `max_bytes` are refused; documents that are not datagrams (files, HTTP bodies)
// pass their own limit.
Result<Value> parse_document(std::string_view text, std::size_t max_bytes = MAX_DATAGRAM_BYTES);

// Reads one datagram for the text path: objects keep every member in the order met, repeated keys
// included, so the record readers can refuse a field given twice.
Result<Value> parse_text(std::string_view text, std::size_t max_bytes = MAX_DATAGRAM_BYTES);

}  // namespace wire
