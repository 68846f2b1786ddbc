/*
 * Builds, searches, normalises and writes the JSON tree. The static builders choose which variant
 * alternative holds the data, and the other functions branch on that choice. Lookups, inserts and
 * removals use binary search, so they depend on members being sorted by key bytes: `set` inserts
 * at the sorted place, while members appended in input order need make_document first.
 * append_document walks the tree recursively and emits members as stored, without sorting them.
 */
#include "wire/value.h"

#include <algorithm>
#include <cmath>

#include "wire/text.h"

namespace wire {

Value Value::boolean(bool b) {
  Value v;
  v.data_ = b;
  return v;
}

Value Value::unsigned_integer(std::uint64_t u) {
  Value v;
  v.data_ = u;
  return v;
}

Value Value::signed_integer(std::int64_t i) {
  // A JSON integer that is not negative reads back as unsigned: store it so, and a tree compares
  // equal to its own text read back.
  if (i >= 0) return unsigned_integer(static_cast<std::uint64_t>(i));
  Value v;
  v.data_ = i;
  return v;
}

Value Value::number(double f) {
  Value v;
  // NaN and the infinities have no JSON form, so the value stays null.
  if (std::isfinite(f)) v.data_ = f;
  return v;
}

Value Value::number32(float f) {
  Value v;
  if (std::isfinite(f)) v.data_ = f;
  return v;
}

Value Value::string(std::string s) {
  Value v;
  v.data_ = std::move(s);
  return v;
}

Value Value::array(Array elements) {
  Value v;
  v.data_ = std::move(elements);
  return v;
}

Value Value::object() {
  Value v;
  v.data_ = Members{};
  return v;
}

Value::Kind Value::kind() const {
  // Indexed by the variant's alternative, so the entries must follow the order of the types in
  // `data_`. Float appears twice because double and float are separate alternatives of one kind.
  static constexpr Kind KINDS[] = {Kind::Null,  Kind::Bool,   Kind::Unsigned, Kind::Signed, Kind::Float,
                                   Kind::Float, Kind::String, Kind::Array,    Kind::Object};
  return KINDS[data_.index()];
}

double Value::as_double() const {
  // The case numbers are positions in the variant and must change along with it.
  switch (data_.index()) {
    case 2: return static_cast<double>(std::get<std::uint64_t>(data_));
    case 3: return static_cast<double>(std::get<std::int64_t>(data_));
    case 4: return std::get<double>(data_);
    case 5: return std::get<float>(data_);
    default: return 0.0;
  }
}

namespace {

bool key_less(const Member& m, std::string_view key) { return std::string_view(m.key) < key; }

// Byte order of two keys, without a library call for the short keys of the protocol.
bool bytes_less(std::string_view a, std::string_view b) {
  const std::size_t n = a.size() < b.size() ? a.size() : b.size();
  for (std::size_t i = 0; i < n; ++i) {
    // Compared as unsigned, bytes from 0x80 up sort after ASCII. That is also the order of
    // std::string comparison, which the sort and the binary searches use.
    const auto x = static_cast<unsigned char>(a[i]);
    const auto y = static_cast<unsigned char>(b[i]);
    if (x != y) return x < y;
  }
  return a.size() < b.size();
}

}  // namespace

// Gives null both for a missing key and for a value that is not an object. The pointer refers into
// the member vector, so a later `set` or `erase` on this object can invalidate it.
const Value* Value::find(std::string_view key) const {
  const Members* members = std::get_if<Members>(&data_);
  if (members == nullptr) return nullptr;
  const auto it = std::lower_bound(members->begin(), members->end(), key, key_less);
  if (it == members->end() || it->key != key) return nullptr;
  return &it->value;
}

void Value::set(std::string key, Value value) {
  // Throws std::bad_variant_access when this value is not an object.
  Members& list = members();
  const auto it = std::lower_bound(list.begin(), list.end(), std::string_view(key), key_less);
  if (it != list.end() && it->key == key) {
    it->value = std::move(value);
  } else {
    list.insert(it, Member{std::move(key), std::move(value)});
  }
}

bool Value::erase(std::string_view key) {
  Members& list = members();
  const auto it = std::lower_bound(list.begin(), list.end(), key, key_less);
  if (it == list.end() || it->key != key) return false;
  list.erase(it);
  return true;
}

void Value::make_document() {
  if (Array* elements = std::get_if<Array>(&data_)) {
    for (Value& element : *elements) element.make_document();
    return;
  }
  Members* list = std::get_if<Members>(&data_);
  if (list == nullptr) return;
  // Children are put in form before this object's own order is checked, because the early return
  // below would otherwise skip them.
  for (Member& m : *list) m.value.make_document();
  bool sorted_unique = true;
  for (std::size_t i = 1; i < list->size() && sorted_unique; ++i) {
    // The comparison is strict, so two equal neighbouring keys also count as out of form and reach
    // the merge.
    sorted_unique = bytes_less((*list)[i - 1].key, (*list)[i].key);
  }
  if (sorted_unique) return;
  // Stable sort keeps repeated keys in the order met; the last of each run wins.
  std::stable_sort(list->begin(), list->end(), [](const Member& a, const Member& b) { return a.key < b.key; });
  Members unique;
  unique.reserve(list->size());
  for (Member& m : *list) {
    // Keys b, a, b with values 1, 2, 3 sort to a:2, b:1, b:3; the second b overwrites the first,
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
  // Floats of either width compare as doubles: 0.5 is equal at both widths, but 0.1 is not, since
  // its 32-bit rounding differs. Other kinds must hold the same alternative, so unsigned 1 differs
  // from float 1.0.
  if (a.kind() == Value::Kind::Float && b.kind() == Value::Kind::Float) return a.as_double() == b.as_double();
  return a.data_ == b.data_;
}

void append_document(std::string& out, const Value& value) {
  switch (value.kind()) {
    case Value::Kind::Null: out += "null"; break;
    case Value::Kind::Bool: out += value.as_bool() ? "true" : "false"; break;
    case Value::Kind::Unsigned: append_unsigned(out, value.as_unsigned()); break;
    case Value::Kind::Signed: append_signed(out, value.as_signed()); break;
    case Value::Kind::Float:
      // A 32-bit value goes out through its own writer, because widening it first would print the
      // extra digits of the double.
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
