/*
 * Stores a JSON tree node as a tagged union, with `kind_` telling which union member is alive. The
 * `become_` methods, `copy_from` and `move_heap` build strings and containers in raw storage, so
 * old contents must be destroyed first. Lookup trusts the document mark: marked objects are
 * searched by halving, others from the back. `make_document` sorts a tree and removes repeated
 * keys, and `append_document` then prints members in whatever order they are stored.
 */
#include "proto/wire/value.h"

#include <algorithm>
#include <cmath>

#include "proto/wire/text.h"

namespace wire {

// Ends the life of the active string or container but leaves `kind_` as it was. `destroy` resets
// the kind afterwards; without that a second call would destroy the same object twice.
void Value::destroy_heap() noexcept {
  switch (kind_) {
    case Kind::String: data_.s.~basic_string(); break;
    case Kind::Array: data_.a.~vector(); break;
    case Kind::Object: data_.o.~vector(); break;
    default: break;
  }
}

// Expects storage with no live string or container in it. `kind_` is written after the copy is
// built, so if an allocation throws during assignment the value stays null, as `destroy` left it.
void Value::copy_from(const Value& other) {
  switch (other.kind_) {
    case Kind::String: new (&data_.s) std::string(other.data_.s); break;
    case Kind::Array: new (&data_.a) Array(other.data_.a); break;
    case Kind::Object: new (&data_.o) Members(other.data_.o); break;
    default: data_.u = other.data_.u; break;
  }
  kind_ = other.kind_;
  single_ = other.single_;
  document_ = other.document_;
}

// The source keeps its kind and a moved-from container, which its own destructor still has to
// destroy. `move_from` copies the kind and flags afterwards.
void Value::move_heap(Value&& other) noexcept {
  switch (other.kind_) {
    case Kind::String: new (&data_.s) std::string(std::move(other.data_.s)); break;
    case Kind::Array: new (&data_.a) Array(std::move(other.data_.a)); break;
    case Kind::Object: new (&data_.o) Members(std::move(other.data_.o)); break;
    default: break;
  }
}

// `destroy` also clears the float and document flags, so nothing of the earlier value shows
// through. The returned reference lasts until this value is next assigned or destroyed.
std::string& Value::become_string() {
  destroy();
  new (&data_.s) std::string();
  kind_ = Kind::String;
  return data_.s;
}

Array& Value::become_array() {
  destroy();
  new (&data_.a) Array();
  kind_ = Kind::Array;
  return data_.a;
}

Members& Value::become_object() {
  destroy();
  new (&data_.o) Members();
  kind_ = Kind::Object;
  return data_.o;
}

Value Value::boolean(bool b) {
  Value v;
  v.kind_ = Kind::Bool;
  v.data_.b = b;
  return v;
}

Value Value::unsigned_integer(std::uint64_t u) {
  Value v;
  v.kind_ = Kind::Unsigned;
  v.data_.u = u;
  return v;
}

Value Value::signed_integer(std::int64_t i) {
  // A JSON integer that is not negative reads back as unsigned: store it so, and a tree compares
  // equal to its own text read back.
  if (i >= 0) return unsigned_integer(static_cast<std::uint64_t>(i));
  Value v;
  v.kind_ = Kind::Signed;
  v.data_.i = i;
  return v;
}

// JSON has no text for infinity or NaN, so those inputs leave the value null.
Value Value::number(double f) {
  Value v;
  if (std::isfinite(f)) {
    v.kind_ = Kind::Float;
    v.data_.f = f;
  }
  return v;
}

Value Value::number32(float f) {
  Value v = number(f);
  // An infinite input has already become null in `number`, and the width flag must not be set on a
  // null.
  v.single_ = v.kind_ == Kind::Float;
  return v;
}

Value Value::string(std::string s) {
  Value v;
  v.become_string() = std::move(s);
  return v;
}

Value Value::array(Array elements) {
  Value v;
  v.become_array() = std::move(elements);
  return v;
}

Value Value::object() {
  Value v;
  v.become_object();
  return v;
}

// Integers beyond 2^53 are rounded to a nearby double. Kinds that are not numbers give 0.
double Value::as_double() const {
  switch (kind_) {
    case Kind::Unsigned: return static_cast<double>(data_.u);
    case Kind::Signed: return static_cast<double>(data_.i);
    case Kind::Float: return data_.f;
    default: return 0.0;
  }
}

namespace {

bool key_less(const Member& m, std::string_view key) { return std::string_view(m.key) < key; }

// Byte order of two keys, without a library call for the short keys of the protocol.
bool bytes_less(std::string_view a, std::string_view b) {
  // Bytes are compared as unsigned, to agree with the `std::string` order used by the sort and the
  // searches: byte 0xC3 comes after 'z' (0x7A). When one key is a prefix of the other the shorter
  // is less, so "ab" precedes "abc".
  const std::size_t n = a.size() < b.size() ? a.size() : b.size();
  for (std::size_t i = 0; i < n; ++i) {
    const auto x = static_cast<unsigned char>(a[i]);
    const auto y = static_cast<unsigned char>(b[i]);
    if (x != y) return x < y;
  }
  return a.size() < b.size();
}

}  // namespace

const Value* Value::find(std::string_view key) const {
  if (kind_ != Kind::Object) return nullptr;
  const Members* members = &data_.o;
  if (!document_) {
    // Not known to be sorted (a text-path object, or one being built): the last member with the key.
    for (auto it = members->rbegin(); it != members->rend(); ++it) {
      if (it->key == key) return &it->value;
    }
    return nullptr;
  }
  // Halving the list is valid because the mark promises sorted keys without repeats.
  const auto it = std::lower_bound(members->begin(), members->end(), key, key_less);
  if (it == members->end() || it->key != key) return nullptr;
  return &it->value;
}

void Value::set(std::string key, Value value) {
  Members& list = members();  // clears the document mark: `value` may hold any tree
  // The members must already be sorted, or the search may miss a present key and insert a second
  // one. The value must also be an object, since the kind isn't checked here.
  const auto it = std::lower_bound(list.begin(), list.end(), std::string_view(key), key_less);
  if (it != list.end() && it->key == key) {
    it->value = std::move(value);
  } else {
    list.insert(it, Member{std::move(key), std::move(value)});
  }
}

bool Value::erase(std::string_view key) {
  // The mark is cleared even when the key turns out to be absent.
  Members& list = members();
  const auto it = std::lower_bound(list.begin(), list.end(), key, key_less);
  if (it == list.end() || it->key != key) return false;
  list.erase(it);
  return true;
}

void Value::make_document() {
  if (document_) return;
  if (kind_ == Kind::Array) {
    for (Value& element : data_.a) element.make_document();
    document_ = true;
    return;
  }
  if (kind_ != Kind::Object) return;
  document_ = true;
  Members* list = &data_.o;
  // Children are put in order before this object's own members are moved, and members dropped
  // later as repeats are visited too.
  for (Member& m : *list) m.value.make_document();
  bool sorted_unique = true;
  for (std::size_t i = 1; i < list->size() && sorted_unique; ++i) {
    // The comparison is strict, so two equal neighbours also count as unsorted and lead to the
    // merge below.
    sorted_unique = bytes_less((*list)[i - 1].key, (*list)[i].key);
  }
  if (sorted_unique) return;
  // Stable sort keeps repeated keys in the order met; the last of each run wins.
  std::stable_sort(list->begin(), list->end(), [](const Member& a, const Member& b) { return a.key < b.key; });
  Members unique;
  unique.reserve(list->size());
  for (Member& m : *list) {
    // For keys b:1, a:2, b:3 the sort gives a:2, b:1, b:3; the second b then overwrites the first,
    // leaving a:2, b:3.
    if (!unique.empty() && unique.back().key == m.key) {
      unique.back().value = std::move(m.value);
    } else {
      unique.push_back(std::move(m));
    }
  }
  *list = std::move(unique);
}

bool operator==(const Value& a, const Value& b) {
  // Numbers of different kinds differ even at the same amount: unsigned 1 is not float 1.0. The
  // width and document flags are ignored, but member order counts.
  if (a.kind_ != b.kind_) return false;
  switch (a.kind_) {
    case Value::Kind::Null: return true;
    case Value::Kind::Bool: return a.data_.b == b.data_.b;
    case Value::Kind::Unsigned: return a.data_.u == b.data_.u;
    case Value::Kind::Signed: return a.data_.i == b.data_.i;
    case Value::Kind::Float: return a.data_.f == b.data_.f;
    case Value::Kind::String: return a.data_.s == b.data_.s;
    case Value::Kind::Array: return a.data_.a == b.data_.a;
    case Value::Kind::Object: return a.data_.o == b.data_.o;
  }
  return false;
}

void append_document(std::string& out, const Value& value) {
  // Recurses once per nesting level and appends to the same string, so text already in `out` is
  // kept.
  switch (value.kind()) {
    case Value::Kind::Null: out += "null"; break;
    case Value::Kind::Bool: out += value.as_bool() ? "true" : "false"; break;
    case Value::Kind::Unsigned: append_unsigned(out, value.as_unsigned()); break;
    case Value::Kind::Signed: append_signed(out, value.as_signed()); break;
    case Value::Kind::Float:
      if (value.is_float32()) {
        append_float32(out, value.as_float32());
      } else {
        append_float64(out, value.as_double());
      }
      break;
    case Value::Kind::String: append_string(out, value.as_string()); break;
    case Value::Kind::Array: {
      out += '[';
      bool first = true;
      for (const Value& element : value.as_array()) {
        if (!first) out += ',';
        first = false;
        append_document(out, element);
      }
      out += ']';
      break;
    }
    case Value::Kind::Object: {
      out += '{';
      bool first = true;
      for (const Member& m : value.members()) {
        if (!first) out += ',';
        first = false;
        append_string(out, m.key);
        out += ':';
        append_document(out, m.value);
      }
      out += '}';
      break;
    }
  }
}

std::string write_document(const Value& value) {
  std::string out;
  out.reserve(128);
  append_document(out, value);
  return out;
}

}  // namespace wire
